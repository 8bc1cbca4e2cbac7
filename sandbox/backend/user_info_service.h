// The user-info service: player tokens, the roles of each account, punishments and labels. It comes to know a
// role when a token is first asked for it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

struct Account;

struct Role {
  std::string uid;
  std::string player_id;
  Value punishments = list();
  // The server of the role, and when it last had a token issued, which stands for its last login.
  Value server_id;
  Value last_login_time;
};

class UserInfoService final : public BackendService {
 public:
  static constexpr std::string_view kTokenRoute = "/client_api/get_player_token";

  using BackendService::BackendService;
  void install() override;

  // Made at first use; roles never move in memory.
  Role& role(std::string_view uid, std::string_view player_id);
  // Every role known so far, in the order they became known.
  std::vector<const Role*> roles() const;
  // The role of the request's player token, or null.
  Role* sender_of(const Request& request);
  // The chat key that came with a player token, and the one of the player's latest token; nothing when
  // unknown.
  std::optional<std::string> chat_key_of_token(std::string_view token) const;
  std::optional<std::string> chat_key_of_player(std::string_view player_id) const;
  // The last request that set the label, with the `ext_oper` of later changes; nil when it is not set.
  Value label(std::string_view uid, std::string_view label_id, std::string_view player_id = {}) const;

 private:
  using AccountRoute = Response (UserInfoService::*)(const Account&, const Request&);

  void route(std::string_view path, AccountRoute handler);
  Response issue_token(const Account& account, const Request& request);
  Response list_roles(const Account& account, const Request& request);
  Response list_punishments(const Account& account, const Request& request);
  Response set_label(const Account& account, const Request& request);
  Response extend_label(const Account& account, const Request& request);

  std::deque<Role> roles_;
  std::map<std::string, Role*, std::less<>> role_by_token_;
  std::map<std::string, std::string, std::less<>> chat_key_by_token_;
  std::map<std::string, std::string, std::less<>> chat_key_by_player_;
  Value labels_ = map();
};

}  // namespace vuvodez::sandbox
