#include "vuvodez/vendors/push/firebase_bindings.h"

#include <string>
#include <utility>

#include "vuvodez/gateway/session.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/vendors/push/firebase.h"
#include "vuvodez/vendors/push/push_service.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

struct FirebaseBindings::Level {
  // In the binding record: "account_id", "player_lang", ...
  std::string key(std::string_view field) const { return concat(name, '_', field); }
  std::string log_type() const { return concat("bind_", name); }
  std::string log_entry(std::string_view step) const { return concat("push_bind_", name, '_', step); }

  std::string_view name, type, last_id_param, no_token_cause;
};

namespace {

constexpr std::string_view kTag = kFirebaseLogTag;
constexpr std::string_view kGetToken = "ASYNC_GET_TOKEN";
constexpr FirebaseBindings::Level kAccount{"account", COLLECT_TYPE_ACCOUNT, "last_account", "get_token_fail"};
constexpr FirebaseBindings::Level kPlayer{"player", COLLECT_TYPE_PLAYERID, "last_player_id",
                                          "async_get_token_fail"};
constexpr std::string_view kBoundSettings[] = {config_key::REGION, config_key::LANG,
                                               config_key::PUBLISH_AREA};

}  // namespace

void FirebaseBindings::bind_account(const Value& account_id) { bind(kAccount, account_id); }

void FirebaseBindings::bind_player_id(const Value& player_id) { bind(kPlayer, player_id); }

void FirebaseBindings::bind(const Level& level, const Value& id) {
  if (!is_bindable_id(id)) return use<Log>().warn(kTag, level.log_type(), ": the id is not valid");
  const Value last_id = recall(level.key("id"));
  const Value request = map({{"type", level.type}, {"value", id}});
  const Value facts = map({{level.key("id"), id}, {level.last_id_param, last_id}});
  bool is_bound = id == last_id;
  for (std::string_view setting : kBoundSettings) {
    const Value current = use<Config>().get_config(setting);
    const Value last = recall(level.key(setting));
    request.set(setting, current);
    facts.update(map({{setting, current}, {concat("last_", setting), last}}));
    is_bound = is_bound && current == last;
  }
  use<ApiLog>().info({}, kTag, level.log_entry("start"), level.log_type(), facts);
  if (is_bound) return use<ApiLog>().info({}, kTag, level.log_entry("succ_already"), level.log_type(), facts);

  use<Firebase>().ask_native(
      kGetToken, {}, [this, &level, request](bool succ, const Value& result, const Value& failure) {
        if (!succ) {
          return use<ApiLog>().warn(
              {}, kTag, level.log_entry("fail"),
              map({{"code", result}, {"msg", failure["msg"]}, {"cause", level.no_token_cause}}));
        }
        request.set("token", result["token"]);
        send_binding(level, request);
      });
}

void FirebaseBindings::send_binding(const Level& level, const Value& request) {
  post(request, [this, &level, request](bool succ) {
    const Value facts = map({{"token", request["token"]}, {level.key("id"), request["value"]}});
    if (!succ) {
      facts.set("cause", "bind_token_fail");
      return use<ApiLog>().warn({}, kTag, level.log_entry("fail"), facts);
    }
    use<ApiLog>().info({}, kTag, level.log_entry("succ"), level.log_type(), facts);
    const Value record = table_or_empty(record_.get());
    record.set(level.key("id"), request["value"]);
    for (std::string_view setting : kBoundSettings) record.set(level.key(setting), request[setting]);
    record_.set(record);
  });
}

void FirebaseBindings::rebind(std::string_view setting, const Value& value) {
  const Session& session = use<Session>();
  if (const Value role = session.PLAYER_INFO.get(); !role.is_nil())
    rebind_level(kPlayer, role["player_id"], setting, value);
  rebind_level(kAccount, session.USER_INFO.get("uid"), setting, value);
}

void FirebaseBindings::rebind_level(const Level& level, const Value& id, std::string_view setting,
                                    const Value& value) {
  const std::string key = level.key(setting);
  if (recall(key) == value) return;
  const Value request = map({{"type", level.type}, {"value", id}, {setting, value}});
  use<Firebase>().ask_native(kGetToken, {}, [this, request, key, value](bool has_token, const Value& body) {
    if (!has_token) return;
    request.set("token", body["token"]);
    post(request, [this, key, value](bool succ) {
      if (succ) remember(key, value);
    });
  });
}

void FirebaseBindings::post(const Value& request, Callback cb) {
  if (sender_id_.is_nil())
    sender_id_ = use<Zuvoze>().sync_call(Firebase::CHANNEL, "SYNC_GET_SENDER_ID")["sender_id"];
  request.set("sender_id", sender_id_);
  use<PushService>().bind(request, std::move(cb));
}

void FirebaseBindings::forget_unless_bound_to(const Value& player_id) {
  if (recall(kPlayer.key("id")) == player_id) return;
  using namespace topic_memory;  // NOLINT: all that stays.
  record_.set(map({{kServer, recall(kServer)}, {kLanguage, recall(kLanguage)}, {kRegion, recall(kRegion)}}));
}

void FirebaseBindings::remember(std::string_view key, const Value& value) {
  const Value record = table_or_empty(record_.get());
  record.set(key, value);
  record_.set(record);
}

}  // namespace vuvodez
