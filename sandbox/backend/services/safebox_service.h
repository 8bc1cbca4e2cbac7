// The second-password service: one password and one lock per account, reached with the account token. It
// deciphers each password with the key that it shares with the SDK.
#pragma once

#include <map>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class SafeboxService final : public BackendService {
 public:
  // An automatic appeal that fails, and names the page of a manual one.
  static constexpr int kAppealFailed = 10410;
  static constexpr int kWrongPassword = 10401;

  using BackendService::BackendService;
  void install() override;

  // The password of an account in the clear, or "" when it has none.
  std::string password_of(const std::string& uid) const;

  // Where the appeal page lies.
  std::string appeal_page = "https://appeal.platform.example.com/case";

 private:
  struct Lock {
    std::string password;
    std::string state = "no_password";  // "locked", "unlocked" or "closed" once a password is set.
  };

  using LockRoute = std::function<Response(Lock&, const Value& body)>;
  void route(std::string_view path, LockRoute handler);
  std::string decipher(const Value& field) const;

  std::map<std::string, Lock, std::less<>> locks_;
};

}  // namespace vuvodez::sandbox
