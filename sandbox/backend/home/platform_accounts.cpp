#include "sandbox/backend/home/platform_accounts.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

bool is_sound_client(const Value& client) {
  for (const std::string_view field : {"si", "ve", "os", "gameId", "pkgInfo", "fr", "ex"}) {
    if (!client.has(field)) return false;
  }
  return client["ex"].is_map() && client["pkgInfo"].is_map();
}

}  // namespace

void route_platform_api(Backend& backend, std::string_view path,
                        std::function<Response(const Value& data, const Value& client)> handler) {
  backend.route(path, [handler](const Request& request) {
    const Value body = request.json(), query = request.query();
    const bool is_sound = request.method == "POST" && query["ver"] == "1.0" && query["df"] == "json" &&
                          query["cver"].has_text() && query["os"].has_text() && !query.has("gt") &&
                          body["id"].is_number() && is_sound_client(body["client"]);
    return is_sound ? handler(body["data"], body["client"]) : Response::failure(400);
  });
}

void PlatformAccounts::install() {
  route_platform_api(backend_, kLogin, [this](const Value& data, const Value&) { return login(data); });
  route_platform_api(backend_, kCommunity, [this](const Value& data, const Value&) {
    return center_success(map({{"sceneCode", data["sceneCode"]}, {"url", community_url}}));
  });
}

std::string PlatformAccounts::issue_token(const std::string& user) {
  std::string token = concat("qk-token-", ++issued_, "-", user);
  owner_by_token_[token] = user;
  return token;
}

std::string PlatformAccounts::owner_of(const std::string& token) const {
  const auto found = owner_by_token_.find(token);
  return found == owner_by_token_.end() ? "" : found->second;
}

Response PlatformAccounts::login(const Value& data) {
  const Value ex = data["ex"];
  if (!data.has("channelId") || !ex.is_map()) return center_refusal(kBadRequest, "bad request");
  if (ex["loginType"] == "chim") return login_with_app(ex);
  const std::string account = backend_.service<SkyrelAccounts>().owner_of(ex["token"].text());
  if (account.empty()) return center_refusal(kTokenInvalid, "token invalid");
  return center_success(map({{"token", issue_token(account)}, {"ex", "{}"}}));
}

Response PlatformAccounts::login_with_app(const Value& ex) {
  if (ex["accessToken"].has_text()) {
    const auto found = access_tokens_.find(ex["accessToken"].text());
    if (found == access_tokens_.end()) return center_refusal(kAccessTokenInvalid, "access token invalid");
    return center_success(map({{"token", issue_token(found->second)}, {"ex", "{}"}}));
  }
  const std::string code = ex["authCode"].text();
  if (code.empty()) return center_refusal(kTokenInvalid, "auth code invalid");
  const std::string user = "one-" + code;
  const std::string access_token = concat("one-access-", ++issued_);
  access_tokens_[access_token] = user;
  const auto expiry = static_cast<int64_t>((backend_.clock().wall_time() + access_token_lifetime).count());
  const Value extension = map({{"accessToken", access_token}, {"expireTime", expiry}});
  return center_success(map({{"token", issue_token(user)}, {"ex", json::encode(extension).value_or("")}}));
}

}  // namespace vuvodez::sandbox
