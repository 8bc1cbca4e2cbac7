// Logs an account into a game server, and agrees on the secret that the game then shares with it. Only the
// newest login counts: the game hears nothing of one that a later call has overtaken. A login is work of the
// session scope of its start, its agreement page and its place in the queue included: when that scope ends,
// the game hears (false, 7000002, "login cut off by logout", {code, message}) at a later tick, and nothing
// of what comes afterwards.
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

  // Through the API "login" or "scene_login". The result goes to the auth listener.
  void login(std::string_view api, const Value& server, const Value& token);

  // Publishes the topics of an admitted login.
  void announce_login();

 private:
  struct Attempt;

  void send(const Attempt& attempt);
  void on_reply(const Attempt& attempt, const LoginKey& key, const GatewayReply& reply);
  void on_refusal(const Attempt& attempt, const GatewayReply& reply);
  bool is_awaited(const Attempt& attempt) const;
  void answer(Args result);

  Generation logins_;
  int64_t awaited_ = 0;  // The game's wait for the newest login, held in the session scope.
};

}  // namespace vuvodez
