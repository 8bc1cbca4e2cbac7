// The account login from the game's call to its acquire listener: through a vendor, or as the guest with the
// stored guest token. One vendor login is pending at a time; a later start replaces it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

struct SignIn;

class Acquire final : public Module {
 public:
  using Module::Module;

  // See Gateway::_acquire_token_global.
  void acquire(const Value& vendor_name, const Value& region, const Value& ext);

  // The vendor's report on the pending login (a LOGIN_INFO record).
  void on_authorised(const Value& pending, const Value& outsource, const Value& info);
  void on_not_authorised(const Value& pending, const Value& code, const Value& failure);

  // A global build acquires once to list the account's roles and again for the chosen role's region. The
  // token of the first is held so that the second needs no request when the regions agree.
  void hold_region_token(const Value& region, const Value& token);
  void drop_region_tokens() { region_tokens_.clear(); }

 private:
  void acquire_in_configured_region(const Value& vendor_name, const Value& ext, const Callback& listener);
  void start(const Value& vendor_name, const Value& region, const Value& ext, const Callback& listener);
  void start_vendor_login(const Value& vendor_name, const Value& region, const Value& ext);
  void send(const SignIn& sign_in, const Value& token);
  void succeed(const SignIn& sign_in, const Value& token, const Value& reply);
  void refuse(const SignIn& sign_in, const Value& status, const Value& reply);
  void record_listener_states(const Callback& listener);
  Callback pending_listener() const;

  std::optional<Callback> pending_listener_;
  std::map<std::string, Value, std::less<>> region_tokens_;
};

}  // namespace vuvodez
