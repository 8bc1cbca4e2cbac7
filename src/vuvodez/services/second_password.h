// `vuvodez_second_password`: the client of the service that keeps a second password on the player's
// account and a lock tied to it. The service decides everything; this client enciphers every password before
// it leaves the device and, when an automatic appeal fails, opens the page for a manual one.
//
// Every call answers as the server-API base does, unless told otherwise: cb(true, body),
// cb(false, code, message, body) or cb(false, status, "HTTP error"). A call with a password sends nothing and
// answers cb(false, -1, "password encipher failed") when the host cannot encipher it.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class SecondPassword final : public Module {
 public:
  // Sent as `type` wherever a request carries one.
  static constexpr int kPasswordType = 1;
  // An automatic appeal failed; the reply may name the page of a manual one.
  static constexpr int kAppealFailed = 10410;

  using Module::Module;
  void load() override;

  // cb(true, lock_info).
  void get_status(Callback cb);
  void set_password(const Value& password, Callback cb);
  void close(const Value& password, Callback cb);
  void open(Callback cb);
  // Has the service send the player a removal code, and removes the lock with it.
  void apply_remove(Callback cb);
  void remove(const Value& message_code, Callback cb);
  void remove_by_password(const Value& password, Callback cb);
  void change_password(const Value& old_password, const Value& new_password, Callback cb);
  // Opens the lock until the login state is refreshed.
  void verify(const Value& password, Callback cb);
  // cb(true, security_mobile).
  void get_security_mobile(Callback cb);
  void password_appeal(Callback cb);
  void password_cancel_appeal(Callback cb);

  void describe(Exports& exports) override;

 private:
  // Each password from the start of the key stream; nothing when the host cannot encipher. An Error without
  // a password.
  std::optional<std::string> encipher(const Value& password);
  void post(std::string_view api, const Value& body, Callback cb);
  // Enciphers the named fields of `body` in place and posts it; cb(false, -1, ...) and no request when the
  // host cannot encipher one of them.
  void post_enciphered(std::string_view api, const Value& body,
                       std::initializer_list<std::string_view> password_fields, Callback cb);
  Value device_id();
  Value account_field(std::string_view name);

  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
