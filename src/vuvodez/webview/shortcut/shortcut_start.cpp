#include "vuvodez/webview/shortcut/shortcut_start.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/answer_once.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/community.h"
#include "vuvodez/webview/shortcut/shortcut_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kShortcutWebViewTag;
constexpr Seconds kReopenDelay = 2s;

// The keys of the start parameters.
constexpr std::string_view SC_ENV = "sdk_server_env";
constexpr std::string_view GAME_PRODUCT_ID = "game_product_id";
constexpr std::string_view DEBUGGABLE = "debuggable";

// Older hosts call the release environment "product".
Value environment_of(const Value& name) {
  return name == "product" ? ENV::RELEASE : name.or_else(ENV::RELEASE);
}

}  // namespace

void ShortcutStart::init_vm(const Value& params, Callback cb) {
  if (!cb) cb = [this](const Value& reply) { use<Log>().debug(kTag, "init_vm ended: ", reply); };

  is_debuggable_ = params[DEBUGGABLE].truthy();
  if (is_debuggable_) follow_debug_flag();
  env_ = environment_of(params[SC_ENV]);
  product_id_ = params[GAME_PRODUCT_ID];
  biz_type_ = params["biz_type"].text_or(Community::Type::Community);
  biz_data_ = params["biz_data"].text();

  ShortcutConfig& config = use<ShortcutConfig>();
  const bool opens_fast = on_android() && !config.item(biz_type_)["disable_fast_open"].truthy();
  config.disable_fast_open = !opens_fast;

  Init& init = use<Init>();
  init.config(product_id_, map({{"open_log", is_debuggable_}, {"env", env_}}));
  // On Android the page that opens early starts the native SDKs again, and the gateway hears both starts:
  // the host hears of the first.
  const Callback answer = AnswerOnce(sdk(), "init_vm", std::move(cb)).callback();
  use<Topics>().subscribe(topic::quarvel::INITED,
                          [this, answer](Args result) { on_gateway_inited(result, answer); });
  if (opens_fast) use<Topics>().subscribe(topic::brisla::INITED, [this] { open_first_page(); });

  const Callback auth_listener = [this](bool ok) { use<Log>().debug(kTag, "auth_listener, succ: ", ok); };
  init.quarvel(table_or_empty(params["sdk_list"]), map({{"auth_listener", auth_listener}})).init();
}

void ShortcutStart::follow_debug_flag() {
  const bool is_debug = use<DeviceFeatures>().get_mv_debugable().truthy();
  use<Log>().setup_mv_debugable(is_debug);
  if (is_debug) use<Log>().open_log(true);
}

void ShortcutStart::on_gateway_inited(Args result, const Callback& cb) {
  if (result[0].truthy()) {
    native_reply::notify(cb, native_reply::SUCC, "init succ", map({{"vm", "shortcut"}}));
    return open_first_page();
  }
  const Value code = result[1].or_else(native_reply::FAIL), message = result[2].or_else("init failed");
  native_reply::notify(cb, native_reply::FAIL, message, map({{"code", code}, {"vm", "shortcut"}}));
  use<Log>().warn(kTag, "init failed, code: ", code, ", msg: ", message);
}

void ShortcutStart::open_first_page() {
  if (!std::exchange(has_opened_, true)) open_page();
}

// The page has no close button and its back key exits, so a close is the host's doing, as after a failed
// load.
void ShortcutStart::open_page() {
  const Value params = map({{"local_params", map({{"from_source", kFromShortcut}})}});
  if (const Value biz_data = json::decode(biz_data_); !biz_data.is_nil()) {
    params.set("from_source_data", map({{"biz_data", biz_data}}));
  }

  Community& community = use<Community>();
  const Value callbacks = shallow_copy(table_or_empty(community.registered_callbacks(biz_type_)));
  callbacks.set("on_close_callback",
                Callback([this] { use<Timer>().once(kReopenDelay, [this] { open_page(); }); }));
  community.open_shortcut_webview(biz_type_, params, {}, callbacks);
}

void ShortcutStart::describe(Exports& exports) {
  exports.function("init_vm", &ShortcutStart::init_vm);
  exports.constant("CONFIG_KEYS", map({VUVODEZ_NAMED(SC_ENV),
                                       VUVODEZ_NAMED(GAME_PRODUCT_ID),
                                       VUVODEZ_NAMED(DEBUGGABLE),
                                       {"Type", "type"}}));
  exports.variable("DEBUG_OPTIONS", [this] { return map({{"Debug", is_debuggable_}}); });
  exports.variable("ShortcutEnv", [this] { return env_; });
  exports.variable("ProductId", [this] { return product_id_; });
  exports.variable("disable_fast_open", [this] { return use<ShortcutConfig>().disable_fast_open; });
}

}  // namespace vuvodez
