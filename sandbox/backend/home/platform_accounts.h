// The home-market platform's account service: "account.login" and the game community, behind the
// platform's envelope. It issues the platform tokens that its sibling services check.
//
// A login brings the label's account token, or the messaging app's authorisation code, or an access token
// that an earlier code earned.
#pragma once

#include <map>
#include <set>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class PlatformAccounts final : public BackendService {
 public:
  static constexpr std::string_view kLogin = "/client/account.login";
  static constexpr std::string_view kCommunity = "/mivoclient/game.community.info";
  static constexpr int kAccessTokenInvalid = 4001002, kTokenInvalid = 4001101, kBadRequest = 4000001;

  using BackendService::BackendService;
  void install() override;

  // A new platform token of the user.
  std::string issue_token(const std::string& user);
  // Empty for a token that was never issued.
  std::string owner_of(const std::string& token) const;

  // How long an access token of the messaging app lasts; a test may shorten it.
  Seconds access_token_lifetime{30 * 24 * 3600};
  void revoke_access_token(const std::string& token) { access_tokens_.erase(token); }
  // The community page that every scene gets.
  std::string community_url = "https://community.platform.example.com/";

 private:
  Response login(const Value& data);
  Response login_with_app(const Value& ex);

  std::map<std::string, std::string> owner_by_token_;
  std::map<std::string, std::string> access_tokens_;  // To the ONE user.
  int64_t issued_ = 0;
};

// The platform's envelope {id (a number), client {si, ve, os, gameId, channelId, pkgInfo, fr, ex}, data}
// with the query "ver=1.0&df=json&cver=..&os=..", and no "gt": the handler sees only sound requests.
void route_platform_api(Backend& backend, std::string_view path,
                        std::function<Response(const Value& data, const Value& client)> handler);

}  // namespace vuvodez::sandbox
