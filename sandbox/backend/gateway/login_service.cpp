#include "sandbox/backend/gateway/login_service.h"

#include <utility>

#include "sandbox/backend/gateway/replies.h"
#include "sandbox/backend/gateway/sign_in_service.h"
#include "sandbox/backend/key_exchange.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kBadRequest = 400;
constexpr int kUnknownTicket = 404;
constexpr int kQueued = 413;

}  // namespace

void LoginService::install() {
  for (const std::string_view path : {"/v2/login", "/v2/scene_login"}) {
    backend_.route(path, [this](const Request& request) { return login(request.json()); });
  }
  backend_.route("/v2/queue",
                 [this](const Request& request) { return poll(request.json()["ticket"].text()); });
  backend_.route("/v2/queue_dropout", [this](const Request& request) {
    waiting_.erase(request.json()["ticket"].text());
    return gateway_success();
  });
}

std::string LoginService::secret_of(std::string_view game_token) const {
  const auto found = secrets_.find(game_token);
  return found == secrets_.end() ? std::string() : found->second;
}

// Only the legacy form names a region; it signs the account in as well.
Value LoginService::session_of(const Value& request) {
  if (request.has("region")) return backend_.service<SignInService>().sign_in(request);
  const Account* account = backend_.service<Accounts>().owner_of(request["token"].text());
  return account ? map({{"uid", account->uid}, {"pinfo", platform_info(*account, request)}}) : Value();
}

Response LoginService::login(const Value& request) {
  const std::optional<KeyExchange> exchange = answer_key_exchange(request["secret"].text());
  if (!exchange || !request["server"].has_text()) return gateway_reply(kBadRequest, "bad request");
  const Value session = session_of(request);
  if (session.is_nil()) return token_refusal();

  const std::string number = std::to_string(secrets_.size() + 1);
  const std::string game_token = "game-token-" + number;
  secrets_[game_token] = exchange->secret;
  const std::string ticket = "ticket-" + number;
  waiting_[ticket] = {std::exchange(next_queue_, {}),
                      map({{"game_token", game_token}, {"server_secret", exchange->server_public}})};
  return poll(ticket, session);
}

Response LoginService::poll(const std::string& ticket, const Value& session) {
  const auto found = waiting_.find(ticket);
  if (found == waiting_.end()) return gateway_reply(kUnknownTicket, "unknown ticket");
  std::deque<int>& counts = found->second.counts;
  const Value fields = table_or_empty(session);
  if (counts.empty()) {
    fields.update(found->second.admission);
    waiting_.erase(found);
    return gateway_reply(0, "ok", fields);
  }
  fields.update(map({{"queue", counts.front()}, {"ticket", ticket}}));
  counts.pop_front();
  return gateway_reply(kQueued, "server is full", fields);
}

}  // namespace vuvodez::sandbox
