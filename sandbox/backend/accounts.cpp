#include "sandbox/backend/accounts.h"

#include <utility>

namespace vuvodez::sandbox {
namespace {

constexpr size_t kFirstUid = 10001;

}  // namespace

Account& Accounts::create(std::string platform, std::string pid) {
  std::string uid = std::to_string(kFirstUid + accounts_.size());
  if (pid.empty()) pid = "guest-" + uid;
  accounts_.push_back({.uid = std::move(uid), .platform = std::move(platform), .pid = std::move(pid)});
  return accounts_.back();
}

Account* Accounts::find(std::string_view uid) {
  for (Account& account : accounts_) {
    if (account.uid == uid) return &account;
  }
  return nullptr;
}

Account* Accounts::find(std::string_view platform, std::string_view pid) {
  for (Account& account : accounts_) {
    if (account.platform == platform && account.pid == pid) return &account;
  }
  return nullptr;
}

std::string Accounts::issue_token(const Account& account) {
  std::string token = "account-token-" + std::to_string(++tokens_issued_);
  uid_by_token_[token] = account.uid;
  return token;
}

void Accounts::revoke_token(std::string_view token) { uid_by_token_.erase(std::string(token)); }

Account* Accounts::owner_of(std::string_view token) {
  const auto found = uid_by_token_.find(token);
  return found == uid_by_token_.end() ? nullptr : find(found->second);
}

void Accounts::vouch_for(std::string ptoken, std::string pid) {
  pid_by_ptoken_[std::move(ptoken)] = std::move(pid);
}

std::string Accounts::pid_of(std::string_view ptoken, std::string_view claimed_pid) const {
  if (const auto found = pid_by_ptoken_.find(ptoken); found != pid_by_ptoken_.end()) return found->second;
  return std::string(claimed_pid.empty() ? ptoken : claimed_pid);
}

}  // namespace vuvodez::sandbox
