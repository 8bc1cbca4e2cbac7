// The older login, in which one request carries the vendor result and is answered with both the account
// token and the game token. Account switches that a vendor reports take this road too. A login is a sign-in
// attempt of the session scope until its caller is answered, the challenge and agreement pages and their
// repeat included, and its place in a queue belongs to the session it made. A logout cuts it off: its
// caller hears (false, 7000002, {code, message "login cut off by logout"}, private key), and the listener
// (false, 7000002, that message, that record); what comes afterwards changes nothing.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class LoginKey;
struct GatewayReply;
struct SignIn;

class LegacyLogin final : public Module {
 public:
  using Module::Module;

  // The vendor is "guest", a key, or "auto" for the package's first account vendor; it is asked directly,
  // never through the account centre. The result goes to the auth listener.
  void login(const Value& vendor_name, const Value& server, const Value& region = {});

  // The request alone. cb(true, account token, game_token, secret, pinfo) or cb(false, status, reply,
  // private key).
  void login_base(const Value& server, const Value& region, const Value& outsource, const Value& token,
                  const Value& cb);

  // The request with what follows it: the stored entries, the queue, the topics and the listener.
  void sign_in(const SignIn& sign_in, const Value& token);

  void describe(Exports& exports) override;

 private:
  struct Exchange;

  void post(const Exchange& exchange);
  void on_reply(const Exchange& exchange, const GatewayReply& reply);
  bool offer_to_compliance(const Exchange& exchange, const GatewayReply& reply, const Callback& resolve);
  void admit(const SignIn& sign_in, Args result);
  void refuse(const SignIn& sign_in, const GatewayReply& reply, const LoginKey& key);
};

}  // namespace vuvodez
