#include "vuvodez/cloud_game/cloud_local_logic.h"

#include "vuvodez/cloud_game/base_logic.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_local_logic";
constexpr int kStopState = QUARVEL_ERROR_CODE::QUARVEL_ACQ_FAIL_WITH_STOP_STATE;
constexpr std::string_view kAcquireListener = "acquire_listener";
constexpr std::string_view kPayListener = "pay_listener";

// Like every statistic of cloud play, those sent straight to the statistics go out with high priority.
Value high_priority(Value params = map()) {
  params.set("is_priority_high", true);
  return params;
}

// Installs the device's own listener again in place of a one-time one.
void put_back(Gateway& gateway, std::string_view key, const Callback& own) {
  const Value table = table_or_empty(gateway.get_listener());
  table.set(key, own);
  gateway.set_listener(table);
}

// Runs the device's own call for a request of the cloud. When the call refuses the request's values, the
// one-time listener would answer the device's next call: the own one goes back before the refusal answers.
template <class Call>
void run_with_one_time_listener(Gateway& gateway, std::string_view key, const Callback& own, Call call) {
  try {
    call();
  } catch (...) {
    put_back(gateway, key, own);
    throw;
  }
}

}  // namespace

CloudLocalLogic::~CloudLocalLogic() = default;

void CloudLocalLogic::load() { msg_ = std::make_unique<CloudMsg>(sdk()); }

void CloudLocalLogic::init_message() {
  active_ = true;
  use<CloudMessages>().set_sender(msg_.get());
  // Installing twice would wrap each function twice: a logout would reach the cloud twice.
  if (installed_) return;
  installed_ = true;
  install_hooks();
  Gateway& gateway = use<Gateway>();
  const Value listeners = table_or_empty(gateway.get_listener());
  listeners.set("exit_listener", Callback([this](Args results) {
                  if (!results[0].truthy()) {
                    use<Log>().info(kTag, "the player stayed");
                    return;
                  }
                  msg_->invoke_remote(std::nullopt, "vuvodez_topic", "publish", Values{"exit"});
                  use<CloudAdapter>().exit_app();
                }));
  gateway.set_listener(listeners);
  register_handlers();
  Topics& topics = use<Topics>();
  topics.subscribe("login",
                   [this](Args) { use<Topics>().publish("analytics_login", use<Gateway>().user_info()); });
  topics.subscribe(CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED_INNER, [this](const Value& payload) {
    activity_foreground_state_ = payload["state"].or_if_nil("");
    msg_->invoke_remote(std::nullopt, "vuvodez_topic", "publish",
                        Values{CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED, activity_foreground_state_});
  });
  topics.subscribe(config_changed_topic(config_key::LANG),
                   [this](const Value& lang) { use<Lang>().set(lang); });
}

void CloudLocalLogic::install_hooks() {
  const auto stat_page = [this](Args args) {
    Values results = args[0].callback().apply(args.from(1));
    use<Stat>().stat_action("cloud_request_mini_client_usercenter_page_success", {}, {}, high_priority());
    return results;
  };
  inject_methods(sdk(), {
                            {"vuvodez_quarvel", "logout",
                             [this](Args args) {
                               Values results = args[0].callback().apply(args.from(1));
                               msg_->invoke_remote(std::nullopt, "vuvodez_quarvel", "logout", args.from(1));
                               return results;
                             }},
                            {"vuvodez_quarvel", "open_user_center", stat_page},
                            {"vendors.kesgames", "show_user_center", stat_page},
                            {"user_info_manager", "get_device_info_async",
                             [this](Args args) {
                               Values results = args[0].callback().apply(args.from(1));
                               on_remote_init_succ();
                               return results;
                             }},
                        });
}

void CloudLocalLogic::register_handlers() {
  msg_->rpc_register_handle("acquire_token", [this](Args args) {
    const Callback error_response = args[0].callback(), response = args[1].callback();
    Gateway& gateway = use<Gateway>();
    const Value listeners = table_or_empty(gateway.get_listener());
    const Callback own = listeners[kAcquireListener].callback();
    const auto refuse = [&](std::string_view message) {
      own(false, kStopState, message, map());
      response(Value(), false, kStopState, message, map());
    };
    if (use<CloudConnectStateMachine>().is_connect_pause())
      return refuse("acquire not complete in pause state");
    if (activity_foreground_state_ == ACTIVITY_STATE::ON_STOP)
      return refuse("acquire not complete in stop state");
    listeners.set(kAcquireListener, Callback([this, response, own](Args results) {
                    Values reply{use<Gateway>().user_info()};
                    for (const Value& value : results) reply.push(value);
                    response.apply(reply);
                    if (results[0].truthy()) {
                      use<Stat>().stat_action("mini_client_orvani_login_complete_request_cloud", {}, true,
                                              high_priority());
                    } else {
                      use<Stat>().stat_action_fail(
                          "mini_client_orvani_login_complete_request_cloud", {},
                          high_priority(map({{"code", results[1]}, {"msg", results[2]}})));
                    }
                    put_back(use<Gateway>(), kAcquireListener, own);
                  }));
    gateway.set_listener(listeners);
    run_with_one_time_listener(gateway, kAcquireListener, own,
                               [&gateway, &args] { gateway.acquire_token(args[2], args[3]); });
    use<CloudStat>().stat_action("mini_client_recieve_login_frequency");
  });
  msg_->rpc_register_handle("pay", [this](Args args) {
    const Callback response = args[1].callback();
    if (use<CloudConnectStateMachine>().is_connect_pause()) {
      // The cloud side's request has no time-out: it hears the refusal rather than waiting for ever.
      response(false, "", kStopState, "pay not complete in pause state", map());
      return;
    }
    Gateway& gateway = use<Gateway>();
    const Value listeners = table_or_empty(gateway.get_listener());
    const Callback own = listeners[kPayListener].callback();
    listeners.set(kPayListener, Callback([this, response, own](Args results) {
                    response.apply(results);
                    put_back(use<Gateway>(), kPayListener, own);
                  }));
    gateway.set_listener(listeners);
    run_with_one_time_listener(gateway, kPayListener, own,
                               [&gateway, &args] { gateway.pay(args[2], args[3], args[4], args[5]); });
  });
}

void CloudLocalLogic::notify_remote_local_device_info() {
  use<PackageInfo>().get_device_info_async([this](const Value& content) {
    const auto handle = CloudMsg::rpc_create_error_handle([this](const Value& code, const Value& msg) {
      use<Log>().warn(kTag, "device information not sent: ", code, " ", msg);
    });
    msg_->invoke_remote(handle, "cloud_game.cloud_remote_logic", "receive_message",
                        Values{map({{"type", "device_info"}, {"content", content}})});
  });
}

void CloudLocalLogic::on_remote_init_succ() { init_remote_modules(); }

void CloudLocalLogic::init_remote_modules() {
  const Value meta = table_or_empty(use<Zuvoze>().get_sdk_info("APPLOG")["meta"]);
  msg_->invoke_remote(std::nullopt, "vendors.applog", "init",
                      Values{meta, Callback([this](Args results) {
                               use<Log>().info(kTag, "the cloud's attribution started: ", results[0]);
                             })});
}

void CloudLocalLogic::describe(Exports& exports) {
  exports.function("init_message", &CloudLocalLogic::init_message);
  exports.function("notify_remote_local_device_info", &CloudLocalLogic::notify_remote_local_device_info);
  exports.function("on_remote_init_succ", &CloudLocalLogic::on_remote_init_succ);
  exports.function("init_remote_modules", &CloudLocalLogic::init_remote_modules);
  exports.function("init_sdk", &CloudLocalLogic::init_sdk);
}

}  // namespace vuvodez
