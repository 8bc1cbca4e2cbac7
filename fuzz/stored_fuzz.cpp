// What an earlier run left in the key stores, as the next run reads it back: the first byte after the OS
// chooses the key, the rest is the stored text. Records stored as JSON (the namespace cache, the vendor's
// login record and their kin) may come back torn or spoilt. A new bare app stores the text through the
// platform store, which caches nothing, and then reads the key through the code that takes it in, without the
// rest of a start: that code finds the text in the host's store as an earlier run would have left it.
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/namespace_cache.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/push/notification_ids.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/webview/shortcut/saved_startup_data.h"

namespace vuvodez {
namespace {

// Each key with the store that holds it and the code that reads it back.
struct StoredKey {
  std::string_view key;
  bool permanent;
  std::function<void(Sdk&)> read;
};

const StoredKey kKeys[] = {
    {"VENDOR_LOGIN", true, [](Sdk& sdk) { sdk.use<Gateway>().get_vendor_auth_info(); }},
    {"NAMESPACE_INFOS", false,
     [](Sdk& sdk) {
       NamespaceCache& cache = sdk.use<NamespaceCache>();
       cache.find("vuvodez_biz");
       cache.product();
       cache.merge(map({{"vuvodez_biz", map({{"version", 1}, {"config", map()}})}}));
     }},
    {"LOGIN_INFO", true, [](Sdk& sdk) { sdk.use<Session>().LOGIN_INFO.get(); }},
    {"LAST_LOGIN", false, [](Sdk& sdk) { sdk.use<Gateway>().get_last_login(); }},
    {"SYSTEM_CONFIG", false,
     [](Sdk& sdk) {
       SystemConfig& config = sdk.use<SystemConfig>();
       config.init(LazyKeyStore(sdk, "SYSTEM_CONFIG", {.is_json = true, .permanent = false}).get());
       config.get("open_guest");
     }},
    {"LAST_WV_STORAGE", false, [](Sdk& sdk) { sdk.use<SavedStartupData>().working_copy(); }},
    {"PREF_CLOUD_INFO", false, [](Sdk& sdk) { sdk.use<PackageInfo>().get_cloud_game_info(); }},
    {"MIVO_PRE_ORDER_ITEMS", false,
     [](Sdk& sdk) { sdk.use<FacadeServices>().get_pre_order_status([](Args) {}); }},
    {"LOCAL_PUSH_NOTIFYIDS", false,
     [](Sdk& sdk) {
       NotificationIds ids(sdk);
       ids.entries();
       ids.remove_due_before(static_cast<double>(sdk.wall_time()));
     }},
    {"MIVO_TOKEN", true, [](Sdk& sdk) { sdk.use<Session>().begin_guest_login(); }},
};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, std::size(kKeys));
  if (!choice) return 0;
  const StoredKey& key = kKeys[choice->index];
  const std::string stored(choice->text);
  sandbox::Device& device = fuzz::fresh(input.os);
  const std::unique_ptr<Sdk> app = fuzz::bare_app(device);
  KeyValueStore& store = key.permanent ? app->use<KeyStore>() : unrecoverable_key_store(*app);
  store.set(key.key, stored);
  key.read(*app);
  fuzz::settle(device, *app, fuzz::kReplyTime);
  return 0;
}
