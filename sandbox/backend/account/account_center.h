// The overseas account centre: its client configuration, and users with their bound sign-ins.
//
// A guest is known by the pid in its device token, and a service ticket is one of the centre's own tokens.
// Any other sign-in token is believed, and stands for itself unless `identify` says otherwise. The gateway
// takes the centre's tokens for the user's open id.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sandbox/backend/account/center_reply.h"

namespace vuvodez::sandbox {

struct GuestTokenParts {
  int version = 0;
  std::string pid;
  uint32_t time = 0;
  std::string ext;
};

// Nothing for a malformed token.
std::optional<GuestTokenParts> decode_guest_token(std::string_view token);

struct CenterUser {
  std::string open_id;
  std::map<std::string, std::string> uid_by_type;  // The bound sign-ins, "guest" among them.
};

class AccountCenter final : public BackendService {
 public:
  static constexpr std::string_view kConfigCheck = "/system.config.check";
  static constexpr std::string_view kLogin = "/account.thirdParty.login";
  static constexpr std::string_view kBind = "/account.thirdParty.bind";
  static constexpr std::string_view kBindList = "/account.thirdParty.list";
  // Refusals on which no client acts.
  static constexpr int kNotRegistered = 4002001, kBoundElsewhere = 4002002;

  using BackendService::BackendService;
  void install() override;

  // Live: {guest_persist 1, login [], autoLogin []} at first. A client that has it gets an empty one.
  const Value& client_config() const { return client_config_; }
  // Live: further fields of every user record, such as `frontParam` and `limitDataUsage`.
  const Value& user_fields() const { return user_fields_; }

  // Every sign-in token that holds the text stands for that outside user.
  void identify(std::string text, std::string uid) { uid_by_text_[std::move(text)] = std::move(uid); }
  // The next login without an answer is refused with 5000014 and this data.
  void demand_challenge(Value data) { challenge_ = std::move(data); }
  void expire_token(std::string token) { expired_tokens_.insert(std::move(token)); }

  const std::deque<CenterUser>& users() const { return users_; }
  // Null for a token that was never issued or has expired.
  CenterUser* owner_of(const std::string& token);

 private:
  Response check_config(const Value& data, const Value& client);
  Response login(const Value& data);
  Response login_outside(const std::string& type, const std::string& token, const Value& data);
  Response bind(const Value& data);
  Response list_binds(const Value& data);
  Response refuse_token(const std::string& token) const;
  Response admit(CenterUser& user);

  std::string uid_of(const std::string& token) const;
  CenterUser* find(const std::string& type, const std::string& uid);
  CenterUser& find_or_create(const std::string& type, const std::string& uid);

  Value client_config_ = map({{"guest_persist", 1}, {"login", list()}, {"autoLogin", list()}});
  Value checked_config_;
  int64_t config_time_ = 0;
  int64_t sis_issued_ = 0;

  Value user_fields_ = map();
  Value challenge_;
  std::deque<CenterUser> users_;
  std::map<std::string, CenterUser*> user_by_token_;
  std::set<std::string> expired_tokens_;
  std::map<std::string, std::string> uid_by_text_;
};

}  // namespace vuvodez::sandbox
