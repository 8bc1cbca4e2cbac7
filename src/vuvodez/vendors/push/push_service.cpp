#include "vuvodez/vendors/push/push_service.h"

#include <string>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/signature.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {
namespace {

constexpr int kHttpOk = 200;
constexpr int kNoStatus = -1;

Value binding_params(const Value& account_token, const Value& player_token) {
  return map({{"headers", map({{kAccountTokenHeader, account_token}, {kPlayerTokenHeader, player_token}})},
              {"_log_config", map({{"log_level", LOG_LEVEL::HIGH}})}});
}

}  // namespace

void PushService::bind(const Value& request, Callback cb) {
  const Value params =
      binding_params(use<Session>().USER_INFO.get("token"), use<Profile>().get_player_token());
  push_post("manage/bind", params, request, within_scope(request["type"].text_or(""), std::move(cb)));
}

void PushService::server_collect(std::string_view type, const Value& value, const Value& app_key,
                                 Callback cb) {
  require(type == COLLECT_TYPE_ACCOUNT || type == COLLECT_TYPE_PLAYERID, "server collect type wrong");
  // The service goes by the player token whenever there is one, so an account's request leaves it out.
  const Value player_token = type == COLLECT_TYPE_PLAYERID ? use<Profile>().get_player_token() : Value();
  push_post("manage/ky/collect", binding_params(use<Session>().USER_INFO.get("token"), player_token),
            map({{"type", type}, {"value", value}, {"appKey", app_key}}),
            within_scope(type, [value, cb](bool succ, const Value& reply) {
              if (!succ) return cb(false);
              return cb(true, reply["bind_value"].or_else(value));  // An older service names none.
            }));
}

Callback PushService::within_scope(std::string_view type, Callback cb) {
  SessionScope& scope = use<SessionScope>();
  const SessionScope::Bound bound =
      type == COLLECT_TYPE_PLAYERID ? SessionScope::Bound::kRole : SessionScope::Bound::kAccount;
  return scope.guard(scope.mark(), std::move(cb), bound);
}

void PushService::check_tags(std::string_view type, std::string_view tag, Callback cb) {
  const Value params = map({{"headers", map({{kPlayerTokenHeader, use<Profile>().get_player_token()}})}});
  const Value body = map({{"tag_list", list({map({{"key", type}, {"value", tag}})})}});
  push_post("api/check_tags", params, body, std::move(cb));
}

void PushService::push_post(std::string_view path, const Value& params, const Value& body, Callback cb) {
  const std::string url =
      concat(use<Config>().get_config("pusher").text(), "/pusher/", use<Profile>().product_code(), '/', path);
  params.set("acceptable", CT_JSON);
  use<HttpClient>().post(url, params, CT_JSON, body, [cb](const Value& response) {
    const Value reply = response["body"];
    if (response["status"] != kHttpOk || !reply.has("code")) {
      return cb(false, response["status"].or_else(kNoStatus), "request error");
    }
    return reply["code"] == 0 ? cb(true, reply) : cb(false, reply["code"], reply["message"]);
  });
}

}  // namespace vuvodez
