#include "vuvodez/vendors/push/firebase.h"

#include <optional>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/push/push.h"
#include "vuvodez/push/push_event.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"
#include "vuvodez/vendors/push/firebase_bindings.h"
#include "vuvodez/vendors/push/firebase_contacts.h"
#include "vuvodez/vendors/push/firebase_events.h"
#include "vuvodez/vendors/push/firebase_topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kFirebaseLogTag;
constexpr std::string_view kOpenAction = "firebase_open_notification";
// From this API level on, Android shows no notification without the player's consent.
constexpr int kFirstLevelWithConsent = 33;
// The gateway and the push front.
constexpr int kAwaitedComponents = 2;

void log_step(ApiLog& log, std::string_view step, const Value& params = {}) {
  log.info({}, kTag, step, step, params);
}

void log_refusal(ApiLog& log, std::string_view step, const Value& code, const Value& body) {
  log.warn({}, kTag, step, map({{"code", code}, {"msg", body["msg"]}}));
}

}  // namespace

Firebase::Firebase(Sdk& sdk)
    : Vendor(sdk, std::string(CHANNEL), operations_of<Firebase>(), {Ability::kPush, Ability::kStats}) {}

// --- Start-up ---

void Firebase::init(const VendorOptions& opt, const Callback& cb) {
  restore_ldu(sdk());
  use<Log>().tips(kTag, "If you get a push or firebase report error");
  use<ApiLog>().call_api({}, kTag, "init", LOG_LEVEL::HIGH);
  started_components_ = 0;
  for (const auto& [name, handler] : subscriptions_) use<Topics>().subscribe(name, handler);
  ask_notification_permission();
  start_native(table_or_empty(opt["config"]));
  use<OverseaApplog>().register_applog_events(CHANNEL, *this);
  cb(true);
}

Firebase::Subscriptions Firebase::followed_topics() {
  const Callback on_region = [this](const Value& region) {
    use<FirebaseTopics>().refresh_region();
    use<FirebaseBindings>().rebind(config_key::REGION, region);
  };
  const Callback on_language = [this](const Value& language) {
    use<FirebaseTopics>().refresh_language();
    use<FirebaseBindings>().rebind(config_key::LANG, language);
  };
  const Callback on_role = [this](const Value& role) {
    use<FirebaseBindings>().forget_unless_bound_to(role["player_id"]);
    use<FirebaseTopics>().bind_frequently_events_topic(LifecycleStage::kPlayerCreated);
  };
  const Callback on_acquire = [this] {
    if (on_ios()) report_firebase_contacts(sdk());
    bind_account(use<Session>().USER_INFO.get("uid"));
  };
  return {
      {config_changed_topic(config_key::REGION), on_region},
      {config_changed_topic(config_key::LANG), on_language},
      {std::string(topic::quarvel::SET_PLAYER_INFO), on_role},
      {std::string(topic::quarvel::ACQUIRE), on_acquire},
      {std::string(topic::tesh::GET_PLAYER_TOKEN), [this] { on_player_token(); }},
      {std::string(topic::quarvel::INITED), [this] { on_component_started(); }},
      {std::string(topic::push::INITED), [this] { on_component_started(); }},
      {std::string(topic::analytics::REGISTER), [this](const Value& user) { on_register(user); }},
  };
}

void Firebase::ask_notification_permission() {
  if (!on_android() || to_number(use<Sysinfo>().os_version()).number_or(0) < kFirstLevelWithConsent) return;
  use<Permission>().check_permission_v2("android.permission.POST_NOTIFICATIONS", [this](bool granted) {
    use<Log>().debug(kTag, "notification permission granted: ", granted);
  });
}

void Firebase::start_native(const Value& config) {
  config.set("enable_ldu", enable_ldu);
  use<Zuvoze>().cast(native_vendor_, "CAST_INIT", config);

  ask_native("ASYNC_GET_TOKEN", {}, [this](bool succ, const Value& result, const Value& failure) {
    if (!succ) return log_refusal(use<ApiLog>(), "push_async_get_token_fail", result, failure);
    log_step(use<ApiLog>(), "push_async_get_token_succ", map({{"token", result["token"]}}));
    use<FirebaseTopics>().subscribe_device_topics();
  });
  ask_native("ASYNC_GET_INSTANCE_ID", {}, [this](bool succ, const Value& result, const Value& failure) {
    if (!succ) return log_refusal(use<ApiLog>(), "push_get_instance_id_fail", result, failure);
    app_instance_id_ = result["app_instance_id"].text();
    log_step(use<ApiLog>(), "push_get_instance_id_succ", map({{"instance_id", app_instance_id_}}));
  });
}

void Firebase::ask_native(std::string_view command, const Value& params, Callback cb) {
  use<Zuvoze>().answered_async_call(native_vendor_, command, params, {}, std::move(cb));
}

// The push front may have started before this vendor could hear of it.
void Firebase::on_component_started() {
  if (++started_components_ >= kAwaitedComponents || use<Push>().inited()) attach();
}

void Firebase::attach() {
  if (std::exchange(is_attached_, true)) return log_step(use<ApiLog>(), "push_has_inited");
  log_step(use<ApiLog>(), "push_init_finish");
  use<Push>().set_push_vendor(*this);
  use<Zuvoze>().register_event_cb(
      native_vendor_, [this](std::string_view event, const Value& body) { on_event(event, body); });
  use<Zuvoze>().cast(native_vendor_, host_names::CAST_LAYER_INIT_FINISH);
}

// --- Bindings ---

void Firebase::bind_account(const Value& account_id) { use<FirebaseBindings>().bind_account(account_id); }

void Firebase::bind_player_id(const Value& player_id) { use<FirebaseBindings>().bind_player_id(player_id); }

void Firebase::bind_server_id(const Value& server_id) { use<FirebaseTopics>().bind_server_id(server_id); }

void Firebase::on_player_token() {
  log_step(use<ApiLog>(), "get_player_token_handler");
  const Value role = use<Session>().PLAYER_INFO.get();
  bind_player_id(role["player_id"]);
  bind_server_id(role["server_id"]);
  use<FirebaseTopics>().refresh_language();
  use<FirebaseTopics>().refresh_region();
}

// --- Notifications ---

void Firebase::on_event(std::string_view event, const Value& body) {
  const std::optional<std::string_view> handler = push_event::server_handler_for(event);
  if (!handler || !handlers_.truthy()) return;
  if (handler == push_event::ON_SERVER_NOTIFICATION_OPEN) return on_opened(body);
  push_event::call_handler(sdk(), handlers_, *handler, body);
}

void Firebase::on_opened(const Value& notification) {
  if (const Value payload = json::decode(notification["ext"]["platform_payload"].text()); payload.is_map()) {
    payload.set(STAT_KEY::IS_PRIORITY_HIGH, true);
    use<Stat>().stat_push(kOpenAction, {}, {}, map({{"platform_payload", payload}}));
  }
  push_event::call_handler(sdk(), handlers_, push_event::ON_SERVER_NOTIFICATION_OPEN, notification);
  push_event::publish_opened(sdk(), notification);
  use<Stat>().stat_action(kOpenAction, {}, {}, shallow_copy(table_or_empty(notification)));
}

// --- Analytics ---

void Firebase::commit_event(const Value& event_name, const Value& params, const Value& /*options*/) {
  if (enable_ldu) return use<Log>().debug(kTag, "firebase commit_event disabled with LDU setting");
  use<Zuvoze>().cast(CHANNEL, "CAST_COMMIT_EVENT", map({{"event_name", event_name}, {"params", params}}));
}

void Firebase::on_register(const Value& user) {
  const Crypt& crypt = use<Crypt>();
  const std::string digest = crypt.hexencode(crypt.sha1(to_text(user["uid"].or_else(""))));
  commit_event(firebase_event::EVENT_SIGN_UP, map({{"uid", digest}}));
  use<FirebaseTopics>().bind_frequently_events_topic(LifecycleStage::kAccountRegistered);
}

void Firebase::describe(Exports& exports) {
  Vendor::describe(exports);
  describe_ldu(exports);
  firebase_event::describe(exports);
  exports.function("set_native_vendor", &Firebase::set_native_vendor);
  exports.function("app_instance_id", &Firebase::app_instance_id);
  exports.include(use<FirebaseTopics>());
}

}  // namespace vuvodez
