/*
 * Starts the SDK for a native game in a fixed order: configuration, vendor options, the
 * subscription for the result, gateway registration, optional components, then the start itself.
 * The vendor table is built anew by each init, and its disabled vendors are dropped only after the
 * start. The game's module listeners are kept aside and handed to the components that the feature
 * bits choose. Once chat is chosen, a chain of one-shot timers drives the chat server.
 */
#include "vuvodez/native/native_init.h"

#include <array>

#include "vuvodez/badge/badge_manager.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/app_update.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "native#core.init";
constexpr std::chrono::seconds kChatTick = 1s;
// Only these names are copied from the game's listeners to the gateway; a new gateway listener has
// to be added here to get through.
constexpr std::array<std::string_view, 7> kGatewayListeners = {
    "auth_listener", "acquire_listener", "pay_listener",  "logout_listener",
    "exit_listener", "bind_listener",    "queue_listener"};
constexpr std::string_view kAutoVendors = "auto";
constexpr int64_t kSucceeded = 200, kFailed = -1;

// Anything but a plain false under the key disables the vendor: true or the text "no" does, while
// false or an absent key does not.
bool is_disabled(const Value& options) { return options.has("_disable") && !options["_disable"].is_false(); }

}  // namespace

void NativeInit::load() {
  // These are called for the loading alone; the returned modules are not used here.
  use<Facade>();
  use<VendorRegistry>();
  use<Zuvoze>();
  use<Init>();
  use<Gateway>();
}

void NativeInit::init(const Value& params, const Value& listeners, Callback cb) {
  // Both checks come before the first side effect, so a refused call changes nothing.
  require(params.is_table(), "native init needs its parameters");
  require(listeners.is_table(), "native init needs its listeners");
  if (on_windows()) configure_windows_alert(params, listeners);
  use<Log>().set_native(true);

  // Overrides whatever the game gave under this key, and has to precede config, which is handed
  // params.
  params.set("open_app_version_update_check", true);
  Init& chain = use<Init>();
  chain.config({}, params);

  // May be a map of options, the text "auto", or absent, which counts as an empty map.
  const Value sdk_list = params["sdk_list"].or_else(map());
  module_listeners_ = params["module_listeners"].is_table() ? params["module_listeners"] : map();
  vendor_options_ = complete_vendor_options(sdk_list);

  // Subscribed before the gateway is registered and started, so that a result published during the
  // start is not missed.
  use<Topics>().subscribe(topic::quarvel::INITED, [this, cb](const Value& ok) {
    if (ok.truthy()) {
      cb(true, kSucceeded);
      return;
    }
    use<Log>().warn(kTag, "the SDK failed to initialise");
    cb(false, kFailed, "初始化失败");
  });

  const Value gateway_listeners = map();
  for (std::string_view name : kGatewayListeners) gateway_listeners.set(name, listeners[name]);
  // For "auto" the gateway gets the word itself, and vendor_options_ serves only get_opts.
  // Otherwise it gets the completed table, not the game's bare list.
  chain.quarvel(sdk_list == kAutoVendors ? Value(kAutoVendors) : vendor_options_, gateway_listeners);
  // Absent or non-integer features count as 0, which switches on no component. This has to run
  // before init, so that the chosen components are part of the start.
  register_features(params["features"].integer_or(0));
  chain.init();
  // The gateway shares a given table and drops its disabled vendors itself, remembering them so that it does
  // not add them again from the package; dropping them before it looked would have it initialise them.
  drop_disabled_vendors();
}

void NativeInit::configure_windows_alert(const Value& params, const Value& listeners) {
  const Value text = params["windows_alert_param"];
  if (text.is_nil()) return;
  // Only JSON text is accepted: a table given directly becomes nil here and is refused by the
  // check below.
  const Value record = text.is_text() ? json::decode(text.text()) : Value();
  require(record.is_map(), "windows_alert_param is not a JSON record");
  // The flag decides, not the listener's presence: without a true flag, a listener in the table is
  // not used.
  const Value listener = params["windows_alert_listener_exist"].is_true()
                             ? listeners["app_version_update_alert_listener"]
                             : Value();
  use<AppUpdate>().set_windows_alert_callback(record, listener.callback());
}

// Fills gaps without merging: for {a: {x: 1}} and known vendors a and b with meta {y: 2}, the
// result is {a: {x: 1}, b: {y: 2}}. Under "auto", the registry's account and pay vendors start
// with empty options, which count as given, so their meta is not applied either. Any other text
// gives an empty start.
Value NativeInit::complete_vendor_options(const Value& sdk_list) {
  Value options = sdk_list.is_map() ? sdk_list : map();
  if (sdk_list == kAutoVendors) {
    options = map();
    VendorRegistry& registry = use<VendorRegistry>();
    for (Ability ability : {Ability::kAccount, Ability::kPay}) {
      for (const std::string& key : registry.get_native_vendors(ability)) {
        if (!options.has(key)) options.set(key, map());
      }
    }
  }
  for (const auto& [key, info] : use<Zuvoze>().get_sdk_infos().entries()) {
    if (options.get(key).is_nil()) options.put(key, info["meta"].is_table() ? info["meta"] : map());
  }
  // Checks the completed table, so the game's entries are covered too. Sorted order keeps the key
  // named in the error the same from run to run.
  for (const auto& [key, vendor_options] : options.sorted_entries()) {
    require(vendor_options.is_table(), concat("the options of ", to_text(key), " are not a record"));
  }
  return options;
}

void NativeInit::drop_disabled_vendors() {
  for (const auto& [key, vendor_options] : vendor_options_.sorted_entries()) {
    if (is_disabled(vendor_options)) vendor_options_.put(key, {});
  }
}

void NativeInit::register_features(int64_t features) {
  Init& chain = use<Init>();
  // Each bit is tested on its own: 65 is 64 + 1, which starts the age component and the platform
  // login and nothing else.
  const auto wanted = [features](Features feature) { return (features & feature) != 0; };
  if (wanted(SUPPORT_LOGIN_TO_PLATFORM)) chain.tesh();
  if (wanted(SUPPORT_ANNOUNCEMENT)) chain.launcher();
  if (wanted(SUPPORT_SENSITIVE)) chain.block();
  if (wanted(SUPPORT_PUSH)) chain.push(module_listeners_["push"]);
  if (wanted(SUPPORT_AGE)) chain.age();
  if (wanted(SUPPORT_FAVOR)) chain.favor();
  if (wanted(SUPPORT_BADGE)) use<BadgeManager>().init();

  // The game names these two tables differently on Windows, so both lookups depend on the
  // platform.
  const Value friend_table = module_listeners_[on_windows() ? "friend_listener" : "friend"];
  const Value chat_table = module_listeners_[on_windows() ? "chat_listener" : "chat"];
  const bool friends = wanted(SUPPORT_FRIEND), chat = wanted(SUPPORT_CHAT);
  if (friends && chat) {
    chain.friends();
    const bool both = chat_table.is_map() && friend_table.is_map();
    // Chat takes a single handler table, so the friend handlers are merged into the chat table.
    // With only one of the two given, that one is used alone.
    if (both) deep_merge(chat_table, friend_table);
    start_chat(both || chat_table.is_map() ? chat_table : friend_table);
  } else if (friends) {
    chain.friends();  // The friend component takes no handlers: they act only through chat.
  } else if (chat) {
    start_chat(chat_table);
  }
}

void NativeInit::start_chat(const Value& handlers) {
  use<Init>().chat(handlers);
  use<Timer>().once(kChatTick, [this] { tick_chat(); });
}

// The next tick is set after the work and outside the try, so a failed tick is logged without
// ending the chain, and a slow one delays its successor instead of overlapping it.
void NativeInit::tick_chat() {
  try {
    use<ChatServer>().tick();
  } catch (const std::exception& error) {
    use<Log>().warn(kTag, "chat tick failed: ", map({{"error_msg", error.what()}}));
  }
  use<Timer>().once(kChatTick, [this] { tick_chat(); });
}

Value NativeInit::get_opts() const { return deep_copy(vendor_options_); }

void NativeInit::describe(Exports& exports) {
  exports.function("init", &NativeInit::init);
  exports.function("get_opts", &NativeInit::get_opts);
  // There is no method behind this name: the call goes straight to the gateway.
  exports.function("exit", [this] { use<Gateway>().exit({}); });
}

}  // namespace vuvodez
