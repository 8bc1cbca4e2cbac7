/*
 * Replaces a set of the SDK's exported functions with hooks, so that a call the game makes on the
 * cloud side is carried to the player's device through CloudMsg, refused here as not supported, or
 * run locally and repeated on the device. load() must come first, since it creates the channel
 * that forwarding uses; init_message() then registers that channel as the sender, installs the
 * hooks and asks for the device's information. Login and payment replies end in the gateway's
 * listeners. Player and device information are sent again by timer after a failure, guarded by the
 * current player id, a retry count and a sync flag.
 */
#include "vuvodez/cloud_game/cloud_remote_logic.h"

#include "vuvodez/cloud_game/base_logic.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_remote_logic";
constexpr std::string_view kNotSupported = "云游戏暂时不支持该功能，请在游戏下载完资源后重试";
constexpr int kNotSupport = CLOUD_GAME_ERROR_CODES::NOT_SUPPORT;

// The exported functions that only pass to the device: (module, path, keep callbacks for repeated calls).
struct Forward {
  std::string_view module;
  std::string_view path;
  bool save_func = false;
};
// A hook built from this table returns no results to the caller and passes the arguments on
// unchanged. A function whose caller reads a result, or whose optional arguments need filling,
// takes a hook of its own in install_hooks instead.
constexpr Forward kForwards[] = {
    {"vuvodez_quarvel", "qrcode_scan"},
    {"vuvodez_quarvel", "grant_login_uuid"},
    {"vuvodez_quarvel", "cancel_query_qrcode_login"},
    {"vuvodez_quarvel", "exit"},
    {"vuvodez_quarvel", "get_ip_location_async"},
    {"vuvodez", "Sysinfo.cutout_async"},
    {"vuvodez", "Sysinfo.open_url"},
    {"vuvodez", "WebView.close"},
    {"vuvodez", "Permission.setting_dialog"},
    {"vuvodez", "Sensor.register_shake", true},
    {"vuvodez", "Sensor.unregister_shake"},
    {"vuvodez", "Sensor.is_shake_support"},
    {"vuvodez", "Toast.show"},
    {"vuvodez", "Toast.hide"},
    {"vuvodez", "get_brightness"},
    {"vuvodez", "set_brightness"},
    {"vuvodez", "reset_brightness"},
    {"vuvodez", "vibrate"},
    {"vuvodez", "is_vibrate_support"},
    {"vendors.lbs", "detect_location_permission"},
    {"vuvodez_community", "open"},
    {"vuvodez_community", "open_with_option"},
    {"vuvodez_community", "is_support_shortcut"},
    {"vuvodez_community", "add_shortcut"},
    {"vuvodez_community", "register", true},
    {"qrcode.vuvodez_qrcode", "qrcode_scan"},
    {"qrcode.vuvodez_qrcode", "grant_qrcode"},
};

}  // namespace

// Defined here because the header only declares CloudMsg, and the unique_ptr needs the complete
// type to delete it.
CloudRemoteLogic::~CloudRemoteLogic() = default;

// Until this has run msg_ is null, and forward() and the request methods dereference it without a
// check.
void CloudRemoteLogic::load() { msg_ = std::make_unique<CloudMsg>(sdk()); }

// Sends without an error handle, so a failed call is not reported back to this class. Calls that
// must react to a failure go to msg_ directly with a handle, as forward_player_info and
// request_pay do.
void CloudRemoteLogic::forward(std::string_view module, std::string_view func, Args args, bool save_func) {
  msg_->invoke_remote(std::nullopt, module, func, args, save_func);
}

void CloudRemoteLogic::invoke_stat_action(const Value& action, const Value& type, const Value& result,
                                          const Value& params) {
  const Value record = table_or_empty(params);
  if (on_windows()) record.set("stat_invoke_src", "windows");
  // Like every statistic of cloud play, it goes out with high priority.
  record.set("is_priority_high", true);
  // Off Windows the statistic stays on this side. A nil result counts as success, while an
  // explicit false is kept.
  if (!on_windows()) {
    use<Stat>().stat_action(action, type, result.or_if_nil(true), record);
    return;
  }
  // A nil type is sent as an empty text because the argument list would otherwise end there:
  // (action, nil, nil, params) travels as (action, "", true, record), and the record still
  // arrives.
  forward("vuvodez_stat", "stat_action", Values{action, type.or_if_nil(""), result.or_if_nil(true), record});
}

void CloudRemoteLogic::invoke_stat_action_fail(const Value& action, const Value& type, const Value& code,
                                               const Value& msg) {
  const Value record = map({{"code", code}, {"msg", msg}});
  if (!on_windows()) {
    record.set("is_priority_high", true);
    use<Stat>().stat_action_fail(action, type, record);
    return;
  }
  record.set("stat_invoke_src", "windows");
  forward("vuvodez_stat", "stat_action_fail", Values{action, type.or_if_nil(""), record});
}

// The toast is shown on the device, and the cloud side also has to take it down, which the timer
// does after three seconds. The method returns at once, so a hook can go on to queue its answer.
void CloudRemoteLogic::show_not_supported() {
  forward("vuvodez", "Toast.show", Values{kNotSupported});
  use<Timer>().once(Seconds(3), [this] { forward("vuvodez", "Toast.hide", {}); });
}

void CloudRemoteLogic::answer_later(const Value& cb, Values answer) {
  use<HostCalls>().answer_later(cb.callback(), std::move(answer));
}

void CloudRemoteLogic::init_message() {
  // A second call would subscribe to the topics again and wrap the hooked functions a second time,
  // sending each forwarded call twice.
  if (initialised_) return;
  initialised_ = true;
  use<CloudMessages>().set_sender(msg_.get());
  const CloudConfig& config = use<CloudConfig>();
  // Hooks are left out only when TestRunCloudSingle is set and TestSendMessageFailed is not; with
  // both set they are installed.
  if (!config.DEBUG_OPTIONS.TestRunCloudSingle || config.DEBUG_OPTIONS.TestSendMessageFailed) install_hooks();
  sync_device_info();
  Topics& topics = use<Topics>();
  // The device gets the user information the gateway holds when the topic fires, not the arguments
  // published with it. request_login stores that information before it calls the acquire listener.
  topics.subscribe("login", [this](Args) {
    forward("vuvodez_topic", "publish", Values{"login", use<Gateway>().user_info()});
  });
  // Clearing the id ends the pending retries of forward_player_info: the id they captured no
  // longer equals the current one.
  topics.subscribe("player_offline", [this](Args) { current_set_player_id_ = {}; });
}

// Each hook receives the replaced function as args[0] and the caller's own arguments from args[1]
// on, hence the many args.from(1). What a hook returns is what the caller gets, and Values{} means
// no result. The hooks are collected first and injected together at the end.
void CloudRemoteLogic::install_hooks() {
  std::vector<InjectMethod> hooks;
  for (const Forward& entry : kForwards) {
    // The entry is captured by value, and its text views point at literals, so the hook stays
    // valid after the loop and this function have ended.
    hooks.push_back({entry.module, entry.path, [this, entry](Args args) {
                       forward(entry.module, entry.path, args.from(1), entry.save_func);
                       return Values{};
                     }});
  }
  const auto hook = [&hooks](std::string_view module, std::string_view path, Callback body) {
    hooks.push_back({module, path, std::move(body)});
  };
  hook("vuvodez_quarvel", "acquire_token", [this](Args args) {
    request_login(Values(args.from(1)));
    return Values{};
  });
  hook("vuvodez_quarvel", "pay", [this](Args args) {
    request_pay(Values(args.from(1)));
    return Values{};
  });
  hook("vuvodez_quarvel", "set_player_info", [this](Args args) {
    // The cloud side's own function runs first, so the player is set here even if the device
    // cannot be reached.
    args[0].callback().apply(args.from(1));
    // Either spelling of the key is accepted: {"playerId": 7} and {"player_id": 7} both give 7,
    // and playerId wins when both are present.
    current_set_player_id_ = args[1]["playerId"].or_if_nil(args[1]["player_id"]);
    // Each new call starts with a fresh retry count, whatever an earlier player used up.
    set_player_retry_times_ = 0;
    forward_player_info(current_set_player_id_, Values(args.from(1)));
    return Values{};
  });
  hook("vuvodez_quarvel", "open_user_center", [this](Args args) {
    forward("vuvodez_quarvel", "open_user_center", args.from(1));
    // Counted as soon as the call is handed over; the device's outcome is not awaited.
    invoke_stat_action("cloud_request_mini_client_usercenter", {}, true, {});
    return Values{};
  });
  // The arguments of a forward end at the first one missing: these fill an optional first one, so that the
  // callback after it still travels. The device reads an empty channel as none.
  hook("vuvodez_quarvel", "get_product_list", [this](Args args) {
    const Callback cb = args[2].callback();
    // The wrapper is itself a callback, so the list sent ends in one even if the caller passed
    // none.
    forward("vuvodez_quarvel", "get_product_list",
            Values{args[1].or_if_nil(""), Callback([cb](Args results) { cb.apply(results); })});
    return Values{};
  });
  hook("vuvodez_quarvel", "get_recommend_servers", [this](Args args) {
    forward("vuvodez_quarvel", "get_recommend_servers", Values{table_or_empty(args[1]), args[2]});
    return Values{};
  });
  // Both support queries are answered by return value, so they refuse at once instead of through
  // answer_later.
  const auto refuse_share = [this](Args) {
    invoke_stat_action_fail("cloud_request_mini_client_share", {}, kNotSupport, {});
    return Values{false};
  };
  hook("vuvodez_social", "is_support", refuse_share);
  hook("vuvodez_social", "is_support_v2", refuse_share);
  hook("vuvodez_social", "share", [this](Args args) {
    invoke_stat_action_fail("cloud_request_mini_client_share", {}, kNotSupport, {});
    show_not_supported();
    // The callback is the caller's third argument, at index 3 because index 0 holds the replaced
    // function. It gets one record with code and msg.
    answer_later(args[3], {map({{"code", kNotSupport}, {"msg", kNotSupported}})});
    return Values{};
  });
  hook("vendors.kesgames", "can_show_user_center", [this](Args) {
    // Read at each call, not when the hook is installed, because apply_device_info can replace the
    // package information later; the channel that counts is then the device's.
    const Value channel = use<PackageInfo>().get_pkg_info()["channel_id"];
    return Values{channel == "998233" || channel == "998236"};
  });
  hook("vendors.kesgames", "show_user_center", [this](Args args) {
    forward("vendors.kesgames", "show_user_center", args.from(1));
    invoke_stat_action("cloud_request_mini_client_usercenter", {}, true, {});
    return Values{};
  });
  hook("vendors.kesgames", "show_custom_service", [this](Args args) {
    invoke_stat_action_fail("cloud_request_mini_client_customer_service", {}, kNotSupport, {});
    show_not_supported();
    answer_later(args[2], {false});
    return Values{};
  });
  hook("vendors.kesgames", "custom_service", [this](Args args) {
    invoke_stat_action_fail("cloud_request_mini_client_customer_service", {}, kNotSupport, {});
    forward("vendors.kesgames", "custom_service", args.from(1));
    return Values{};
  });
  hook("vuvodez", "Media.start_record", [this](Args args) {
    invoke_stat_action_fail("cloud_request_mini_client_record", {}, kNotSupport, {});
    show_not_supported();
    // This callback gets succ and message, where the refusals of share and save_to_album carry
    // code and msg. The two shapes are not interchangeable for the game.
    answer_later(args[2], {map({{"succ", false}, {"message", kNotSupported}})});
    return Values{};
  });
  // Agrees with the hook below, which refuses the saving itself.
  hook("vuvodez", "support_save_to_album", [](Args) { return Values{false}; });
  hook("vuvodez", "save_to_album", [this](Args args) {
    show_not_supported();
    answer_later(args[3], {map({{"code", kNotSupport}, {"msg", kNotSupported}})});
    return Values{};
  });
  hook("vuvodez", "Permission.openSetting", [this](Args) {
    show_not_supported();
    return Values{};
  });
  for (const std::string_view name :
       {"add_local_notification", "remove_local_notification", "remove_all_local_notification"}) {
    hook("push.vuvodez_push", name, [this, name](Args args) {
      invoke_stat_action(concat("cloud_request_mini_client_", name), {}, true, {});
      // A notification's extra record is optional, and its configuration comes after it.
      const bool adds = name == "add_local_notification";
      // For adding, a missing extra record becomes an empty one: (a, b, c, nil, conf) travels as
      // (a, b, c, {}, conf). The two removing functions pass their arguments unchanged.
      forward(
          "push.vuvodez_push", name,
          adds ? Values{args[1], args[2], args[3], args[4].or_if_nil(map()), args[5]} : Values(args.from(1)));
      return Values{};
    });
  }
  hook("vendors.zuvoze", "cast", [this](Args args) {
    // Only this one event goes to the device, and then the local function is not called. Any other
    // cast runs locally and its results go back to the caller.
    if (args[1] == "APPLOG" && args[2] == "CAST_SERVER_PURCHASE_SUCC") {
      forward("vendors.zuvoze", "cast", args.from(1));
      return Values{};
    }
    return args[0].callback().apply(args.from(1));
  });
  // The page calls its script callback at every message.
  hook("vuvodez", "WebView.open", [this](Args args) {
    forward("vuvodez", "WebView.open",
            Values{args[1], args[2].or_if_nil(map()), args[3].or_if_nil(map()), args[4], args[5]}, true);
    return Values{};
  });
  hook("vendors.lbs", "get_location", [this](Args args) {
    forward("vendors.lbs", "get_location", Values{args[1].or_if_nil(map()), args[2]});
    return Values{};
  });
  hook("custom.vuvodez_custom_service", "show_custom_service", [this](Args args) {
    const Callback cb = args[2].callback();
    forward("custom.vuvodez_custom_service", "show_custom_service",
            Values{args[1].or_if_nil(map()), Callback([cb](Args results) { cb.apply(results); })});
    return Values{};
  });
  for (const std::string_view name : {"set_lang_list", "set"}) {
    hook("vuvodez_lang", name, [this, name](Args args) {
      // The local call comes first and its results are returned, so the caller sees the same
      // outcome as without the hook; the device is told afterwards.
      Values results = args[0].callback().apply(args.from(1));
      forward("vuvodez_lang", name, args.from(1));
      return results;
    });
  }
  // The device follows the game's language: that topic alone is published there too.
  hook("vuvodez_topic", "publish",
       [this, lang_topic = Value(config_changed_topic(config_key::LANG))](Args args) {
         // Local subscribers are served for every topic, whether or not it is also sent to the
         // device.
         Values results = args[0].callback().apply(args.from(1));
         if (args[1] == lang_topic) forward("vuvodez_topic", "publish", args.from(1));
         return results;
       });
  hook("vuvodez_web", "open_webview", [this](Args args) {
    const Callback nothing = [] {};
    // A second or third argument that is not a table, a text for instance, is replaced by an empty
    // record, and missing callbacks by one that does nothing. The list therefore has no gap at
    // which it would be cut short. The final true keeps the callbacks for repeated calls.
    forward("vuvodez_web", "open_webview",
            Values{args[1], args[2].is_table() ? args[2] : map(), args[3].is_table() ? args[3] : map(),
                   args[4].or_if_nil("landscape"), args[5].or_if_nil(nothing), args[6].or_if_nil(nothing)},
            true);
    return Values{};
  });
  inject_methods(sdk(), hooks);
}

// The device's answer is a sign-in of this end: a logout here before it comes cuts it off, and the game's
// acquire listener hears (false, 7000002, "acquire cut off by logout", body) in its place.
void CloudRemoteLogic::request_login(Values args) {
  SessionScope& scope = use<SessionScope>();
  // Looks the listener up when the answer arrives, so a listener registered after the request was
  // sent is the one that hears it.
  const Callback to_listener = [this](Args results) {
    use<Gateway>().get_listener()["acquire_listener"].callback().apply(results);
  };
  const Value cut_off = SessionScope::cut_off_body("acquire");
  const Callback on_reply = scope.holding(
      scope.mark(), to_listener, {false, cut_off["code"], cut_off["message"], cut_off},
      SessionScope::Bound::kSignIn, [this, to_listener](Args reply) {
        // The reply is (user, succeeded, ...). The user is stored first, so the listener already
        // finds it in the gateway, and the listener gets the rest: (user, true, token) reaches it
        // as (true, token).
        use<Gateway>().set_user_info(table_or_empty(reply[0]));
        to_listener.apply(reply.from(1));
        if (reply[1].truthy()) {
          invoke_stat_action("cloud_recieve_login_token_frequency", {}, true, {});
        } else {
          invoke_stat_action_fail("cloud_recieve_login_token_frequency", {}, reply[2], reply[3]);
        }
      });
  // A failed request is put into the shape of a reply with an empty user, so it takes the same
  // path as an answer: the listener hears (false, code, msg) and the failure is counted.
  const auto handle = CloudMsg::rpc_create_error_handle(
      [on_reply](const Value& code, const Value& msg) { on_reply(map(), false, code, msg); });
  msg_->rpc_request(handle, on_reply, "acquire_token", args);
  // Counts the request; the handler above counts its outcome under a different action.
  invoke_stat_action("cloud_request_mini_client_login", {}, true, {});
}

void CloudRemoteLogic::request_pay(Values args) {
  const Callback pay_listener = [this](Args results) {
    use<Gateway>().get_listener()["pay_listener"].callback().apply(results);
  };
  // The listener gets five values when the request fails: (false, "", code, msg, {}). A real reply
  // is passed to it untouched.
  const auto handle = CloudMsg::rpc_create_error_handle(
      [pay_listener](const Value& code, const Value& msg) { pay_listener(false, "", code, msg, map()); });
  msg_->rpc_request(handle, pay_listener, "pay", args);
  invoke_stat_action("cloud_request_mini_client_pay", {}, true, {});
}

void CloudRemoteLogic::forward_player_info(const Value& player_id, Values args) {
  // The handle runs only on failure and carries the player id and arguments along, so the retry
  // sends the same call with a new handle.
  const auto handle = CloudMsg::rpc_create_error_handle([this, player_id, args](const Value&, const Value&) {
    use<Timer>().once(Seconds(SYNC_DEVICE_DATA_CONFIG::RETRY_INTERVAL), [this, player_id, args] {
      // Checked when the timer fires, since the player may have changed during the wait. Counts 0
      // to 10 pass, so a first send can be followed by eleven retries before the chain stops; a
      // different current id stops it at once.
      if (set_player_retry_times_ > MAX_RETRY_TIMES || !(current_set_player_id_ == player_id)) {
        use<Log>().warn(kTag, "set_player_info retry skipped");
        return;
      }
      ++set_player_retry_times_;
      forward_player_info(player_id, args);
    });
  });
  msg_->invoke_remote(handle, "vuvodez_quarvel", "set_player_info", args);
}

void CloudRemoteLogic::sync_device_info() {
  // Ends the retry chain, also when the device delivered its information through receive_message
  // in the meantime. There is no retry limit here: each failure schedules another attempt after
  // RETRY_INTERVAL.
  if (is_device_info_sync_) return;
  const auto handle = CloudMsg::rpc_create_error_handle([this](const Value&, const Value&) {
    use<Timer>().once(Seconds(SYNC_DEVICE_DATA_CONFIG::RETRY_INTERVAL), [this] { sync_device_info(); });
  });
  msg_->invoke_remote(handle, "user_info_manager", "get_device_info_async",
                      Values{Callback([this](const Value& content) { apply_device_info(content); })});
}

void CloudRemoteLogic::apply_device_info(const Value& content) {
  // Nil leaves the flag unset, so a later retry or message can still complete the sync. An empty
  // or non-table answer does count as one and ends the retries, though nothing is taken from it.
  if (content.is_nil()) return;
  is_device_info_sync_ = true;
  if (!content.is_table() || content.empty()) {
    use<Log>().warn(kTag, "the device sent empty device information");
    return;
  }
  PackageInfo& info = use<PackageInfo>();
  // Only a record takes the place of the cloud's own package information.
  if (content["pkg_info"].is_map()) {
    info.set_pkg_info(content["pkg_info"]);
  } else {
    use<Log>().warn(kTag, "the device's package information is no record");
  }
  // Applied independently of the package information: a usable trace id is taken even when
  // pkg_info was rejected, and a missing one leaves the present id in place.
  if (content["trace_id"].has_text()) info.set_trace_id(content["trace_id"]);
}

void CloudRemoteLogic::receive_message(const Value& message) {
  // Other message types are ignored. The sync flag is not consulted, so the device can send newer
  // information after the first sync.
  if (message["type"] == "device_info") apply_device_info(message["content"]);
}

void CloudRemoteLogic::on_remote_client_init() { use<Log>().info(kTag, "the remote client started"); }

void CloudRemoteLogic::describe(Exports& exports) {
  exports.constant("SYNC_DEVICE_DATA_CONFIG",
                   map({{"RETRY_INTERVAL", SYNC_DEVICE_DATA_CONFIG::RETRY_INTERVAL}}));
  exports.constant("MAX_RETRY_TIMES", MAX_RETRY_TIMES);
  // The same topic that the publish hook compares with; the two have to change together.
  exports.constant("TOPICS_NEED_NOTIFY_LOCAL_LOGIC", list({config_changed_topic(config_key::LANG)}));
  exports.function("init_message", &CloudRemoteLogic::init_message);
  exports.function("receive_message", &CloudRemoteLogic::receive_message);
  exports.function("on_remote_client_init", &CloudRemoteLogic::on_remote_client_init);
  exports.function("invoke_stat_action", &CloudRemoteLogic::invoke_stat_action);
  exports.function("invoke_stat_action_fail", &CloudRemoteLogic::invoke_stat_action_fail);
}

}  // namespace vuvodez
