#include "vuvodez/gateway/login_queue.h"

#include <algorithm>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/gateway/game_login.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/login_key.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr int kLongQueue = 50;
constexpr int kShortQueue = 5;

// Stands for a rule's interval that is not a duration.
constexpr Seconds kNoInterval = Seconds(-1);

Seconds default_interval(double count) {
  if (count > kLongQueue) return 5s;
  return count > kShortQueue ? 3s : 1s;
}

}  // namespace

struct LoginQueue::Place {
  Generation::Mark ticket;
  std::optional<Generation::Mark> login;
  SessionScope::Mark scope;
  int64_t held;
  LoginKey key;
  Callback on_result;
};

bool LoginQueue::is_invitation(const GatewayReply& reply) {
  return reply.status == gateway_status::kQueued && reply.body["ticket"].truthy();
}

void LoginQueue::enter(const Value& invitation, const LoginKey& key, Callback on_result,
                       SessionScope::Mark scope, std::optional<Generation::Mark> login) {
  const Value cut_off = SessionScope::cut_off_body("login");
  const int64_t held =
      use<SessionScope>().hold(scope, on_result, {false, cut_off["code"], cut_off["message"], cut_off});
  hold_ticket(invitation["ticket"], held);
  const Place place{tickets_.mark(), std::move(login), scope, held, key, std::move(on_result)};
  use<GatewayListeners>().queue("start", invitation["queue"]);
  poll_later(place, invitation["queue"]);
}

void LoginQueue::cancel_queue() {
  if (ticket_.is_nil()) return;
  use<GatewayRequests>().post("queue_dropout", map({{"ticket", ticket_}}));
  hold_ticket({});
  use<GatewayListeners>().queue("end");
}

void LoginQueue::set_queue_interval_rules(const Value& rules) {
  if (rules.is_nil()) return use<Log>().warn(kGatewayTag, "set_queue_interval_rules, rules is nil");
  require(rules.is_table(), "rules should be table");
  std::vector<Rule> parsed;
  for (const auto& [key, value] : rules.entries()) {
    const std::optional<double> count = to_number(key).number();
    const Seconds interval = read_duration(value, kNoInterval);
    require(count && interval != kNoInterval, "rules should map queue counts to seconds");
    parsed.push_back({*count, interval});
  }
  std::sort(parsed.begin(), parsed.end(), [](const Rule& a, const Rule& b) { return a.cnt > b.cnt; });
  rules_ = std::move(parsed);
}

Seconds LoginQueue::get_interval(double count) const {
  for (const Rule& rule : rules_) {
    if (rule.cnt <= count) return rule.interval;
  }
  if (!rules_.empty()) use<Log>().warn(kGatewayTag, "get_interval not find in rules data, now use default");
  return default_interval(count);
}

void LoginQueue::poll_later(const Place& place, const Value& count) {
  use<Timer>().once(get_interval(to_number(count).number_or(0)), [this, place] {
    if (!is_still_waiting(place)) return;
    use<GatewayRequests>().post("queue", map({{"ticket", ticket_}}),
                                [this, place](const GatewayReply& reply) {
                                  if (is_still_waiting(place)) on_reply(place, reply);
                                });
  });
}

// A place that a newer login has overtaken, or whose scope has ended, ends here, and the game is told.
bool LoginQueue::is_still_waiting(const Place& place) {
  if (!place.ticket.is_current()) return false;
  const bool lasts = use<SessionScope>().lasts(place.scope);
  if (lasts && (!place.login || place.login->is_current())) return true;
  if (lasts) {
    use<SessionScope>().release(place.held);  // The game hears nothing of an overtaken login.
  } else {
    hold_ticket({});  // Its caller has heard the cut-off already.
  }
  use<GatewayListeners>().queue("end");
  return false;
}

void LoginQueue::on_reply(const Place& place, const GatewayReply& reply) {
  GatewayListeners& listeners = use<GatewayListeners>();
  if (reply.status == gateway_status::kQueued) {
    listeners.queue("loop", reply.body["queue"], reply.body);
    return poll_later(place, reply.body["queue"]);
  }

  use<SessionScope>().release(place.held);
  hold_ticket({});
  const std::optional<std::string> secret = place.key.secret_from(reply.body);
  const GatewayReply verdict = reply.requiring(secret.has_value());
  if (verdict.ok()) {
    place.on_result(true, reply.body["game_token"], secret, use<Session>().USER_INFO.get("pid"));
    listeners.queue("end");
    use<GameLogin>().announce_login();
  } else {
    listeners.queue("end");
    place.on_result(false, verdict.status, verdict.message());
    use<Session>().USER_INFO.clear();
  }
}

void LoginQueue::hold_ticket(const Value& ticket, int64_t held) {
  tickets_.advance();  // Timers cannot be cancelled; those of the old ticket will find themselves stale.
  ticket_ = ticket;
  use<SessionScope>().release(std::exchange(held_, held));  // A place given up is answered no more.
}

}  // namespace vuvodez
