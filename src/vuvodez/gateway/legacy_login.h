// The older login, in which one request carries the vendor result and is answered with both the account
// token and the game token. Account switches that a vendor reports take this road too.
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
  void on_reply(const Value& request, const LoginKey& key, const GatewayReply& reply, const Callback& cb);
  bool offer_to_compliance(const Value& request, const GatewayReply& reply, const Callback& resolve);
  void admit(const SignIn& sign_in, Args result);
  void refuse(const SignIn& sign_in, const GatewayReply& reply, const LoginKey& key);
};

}  // namespace vuvodez
