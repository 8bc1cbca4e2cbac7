#include "sandbox/backend/push_server.h"

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kNotSignedIn = 40101;
constexpr int kBadParameters = 40001;
constexpr int kUnknownTag = 40404;

Response success(const Value& fields = map()) {
  fields.set("code", 0);
  return Response::json(fields);
}

Response refusal(int code, std::string_view message) {
  return Response::json(map({{"code", code}, {"message", message}}));
}

}  // namespace

void PushServer::install() {
  backend_.route("/manage/bind", [this](const Request& request) { return bind(request); });
  backend_.route("/manage/ky/collect", [this](const Request& request) { return collect(request); });
  backend_.route("/api/check_tags", [this](const Request& request) { return check_tags(request); });
}

bool PushServer::has_account(const Request& request) {
  return backend_.service<Accounts>().sender_of(request) != nullptr;
}

bool PushServer::has_role(const Request& request) {
  return backend_.service<UserInfoService>().sender_of(request) != nullptr;
}

Response PushServer::bind(const Request& request) {
  const Value body = request.json();
  const bool for_role = body["type"] == "player_id";
  if (!has_account(request) || (for_role && !has_role(request)))
    return refusal(kNotSignedIn, "not signed in");
  if (!body["token"].has_text() || !body["sender_id"].has_text()) return refusal(kBadParameters, "no token");
  return success();
}

Response PushServer::collect(const Request& request) {
  const Value body = request.json();
  const Value type = body["type"];
  if (type != "account" && type != "player_id") return refusal(kBadParameters, "unknown type");
  if (!has_account(request) || (type == "player_id" && !has_role(request))) {
    return refusal(kNotSignedIn, "not signed in");
  }
  if (type == "account" && !request.header("tiklo-token").empty())
    return refusal(kBadParameters, "a role's token on an account");
  if (!names_bind_value) return success();
  return success(map({{"bind_value", concat(bind_prefix, body["value"])}}));
}

Response PushServer::check_tags(const Request& request) {
  if (!has_role(request)) return refusal(kNotSignedIn, "not signed in");
  const Value tag = request.json()["tag_list"].at(0);
  if (!custom_tags.contains(concat(tag["key"], ':', tag["value"])))
    return refusal(kUnknownTag, "tag not configured");
  return success();
}

}  // namespace vuvodez::sandbox
