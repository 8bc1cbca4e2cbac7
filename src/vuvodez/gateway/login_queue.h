// Holds a role's place in a full server's queue and polls until it is admitted. One ticket is held at a time.
// A place belongs to the session scope of the login that queued: when that scope ends, its caller hears
// (false, 7000002, "login cut off by logout", {code, message}) at a later tick, the place is left with
// ("end") at its next poll, and no admission counts for it.
#pragma once

#include <optional>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/gateway/session_scope.h"

namespace vuvodez {

class LoginKey;
struct GatewayReply;

class LoginQueue final : public Module {
 public:
  using Module::Module;

  // Whether a login reply asks the role to wait.
  static bool is_invitation(const GatewayReply& reply);

  // Polls with the invitation's ticket, in place of any earlier one, while the scope lasts and for as long
  // as `login` is the newest login; a legacy login has no such mark. on_result(true, game_token, secret,
  // pid) or (false, status, message); nothing for a place that was cancelled or overtaken.
  void enter(const Value& invitation, const LoginKey& key, Callback on_result, SessionScope::Mark scope,
             std::optional<Generation::Mark> login = {});

  // Gives up the place. Does nothing when no login is queued.
  void cancel_queue();
  // Nil keeps the rules in force; an empty table restores the defaults.
  void set_queue_interval_rules(const Value& rules);

 private:
  struct Place;
  struct Rule {
    double cnt;
    Seconds interval;
  };

  Seconds get_interval(double count) const;
  void poll_later(const Place& place, const Value& count);
  bool is_still_waiting(const Place& place);
  void on_reply(const Place& place, const GatewayReply& reply);
  void hold_ticket(const Value& ticket, int64_t held = 0);

  Value ticket_;
  int64_t held_ = 0;  // The caller of the ticket's place, in the session scope.
  Generation tickets_;
  std::vector<Rule> rules_;  // From the highest count down.
};

}  // namespace vuvodez
