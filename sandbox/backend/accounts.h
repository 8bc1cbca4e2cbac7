// The accounts that the backend knows and the account tokens it has issued. It has no routes: the gateway
// creates both, and every service checks tokens here.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

struct Account {
  bool is_guest() const { return platform.empty(); }

  std::string uid;
  std::string platform;  // Empty for a guest.
  std::string pid;
  // Further fields of the `pinfo` that the gateway reports, such as `attach_info`.
  Value pinfo = map();
};

class Accounts final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override {}

  // Accounts are numbered from "10001" and never move in memory.
  Account& create(std::string platform = {}, std::string pid = {});
  // Null when there is none.
  Account* find(std::string_view uid);
  Account* find(std::string_view platform, std::string_view pid);
  size_t count() const { return accounts_.size(); }

  std::string issue_token(const Account& account);
  void revoke_token(std::string_view token);
  // Null for a token that was never issued or is revoked.
  Account* owner_of(std::string_view token);
  // The owner of the request's "Mivo-Token" header.
  Account* sender_of(const Request& request) { return owner_of(request.header("mivo-token")); }

  // Tells the gateway whom a platform token stands for. Any other platform token is believed: it stands for
  // the `pid` that comes with it, or else for itself.
  void vouch_for(std::string ptoken, std::string pid);
  std::string pid_of(std::string_view ptoken, std::string_view claimed_pid) const;

 private:
  std::deque<Account> accounts_;
  std::map<std::string, std::string, std::less<>> uid_by_token_;
  std::map<std::string, std::string, std::less<>> pid_by_ptoken_;
  int64_t tokens_issued_ = 0;
};

}  // namespace vuvodez::sandbox
