// Logs an account into a game server, and agrees on the secret that the game then shares with it. Only the
// newest login counts: the game hears nothing of one that a later call has overtaken. A logout cuts off the
// login that the game still waits for: it hears (false, 7000002, "login cut off by logout") at the next
// tick, and nothing of the late reply.
#pragma once

#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class LoginKey;
struct GatewayReply;

class GameLogin final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Through the API "login" or "scene_login". The result goes to the auth listener.
  void login(std::string_view api, const Value& server, const Value& token);

  // Publishes the topics of an admitted login.
  void announce_login();

 private:
  struct Attempt;

  void send(const Attempt& attempt);
  void on_reply(const Attempt& attempt, const LoginKey& key, const GatewayReply& reply);
  void on_refusal(const Attempt& attempt, const GatewayReply& reply);
  void answer(Args result);
  void cut_off();

  Generation logins_;
  bool is_awaited_ = false;  // Whether the game waits for the answer of the newest login.
};

}  // namespace vuvodez
