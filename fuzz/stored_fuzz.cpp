// What an earlier run left in the key stores, as the next start reads it back: the first byte after the OS
// chooses the key, the rest is the stored text. Records stored as JSON (the namespace cache, the vendor's
// login record and their kin) may come back torn or spoilt.
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez {
namespace {

constexpr std::string_view kKeys[] = {
    "VENDOR_LOGIN",    "NAMESPACE_INFOS", "LOGIN_INFO",           "LAST_LOGIN",           "SYSTEM_CONFIG",
    "LAST_WV_STORAGE", "PREF_CLOUD_INFO", "MIVO_PRE_ORDER_ITEMS", "LOCAL_PUSH_NOTIFYIDS", "MIVO_TOKEN"};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, std::size(kKeys));
  if (!choice) return 0;
  const std::string_view key = kKeys[choice->index];
  const std::string stored(choice->text);
  sandbox::Device& device = fuzz::device(input.os);
  device.sdk().use<KeyStore>().set(key, stored);
  unrecoverable_key_store(device.sdk()).set(key, stored);
  device.restart();
  Init& init = device.sdk().use<Init>();
  init.config("P1", map());
  init.quarvel(map(), map());
  init.init();
  fuzz::settle(device);
  return 0;
}
