#include "vuvodez/gateway/game_login.h"

#include <utility>

#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/core/error.h"
#include "vuvodez/gateway/acquire_request.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/login_key.h"
#include "vuvodez/gateway/login_queue.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

// The auth listener as it stands when the answer comes.
Callback auth_listener(Sdk& sdk) {
  return [&sdk](Args result) { sdk.use<GatewayListeners>().login.apply(result); };
}

}  // namespace

struct GameLogin::Attempt {
  std::string api;
  Value server;
  Value token;
  Generation::Mark mark;
  SessionScope::Mark scope;
};

void GameLogin::login(std::string_view api, const Value& server, const Value& token) {
  require(server.has_text(), "server should be string");
  require(token.is_nil() || token.is_text(), "token should be string");
  logins_.advance();
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body("login");
  scope.release(awaited_);
  awaited_ =
      scope.hold(scope.mark(), auth_listener(sdk()), {false, cut_off["code"], cut_off["message"], cut_off});
  send({std::string(api), server, token, logins_.mark(), scope.mark()});
}

bool GameLogin::is_awaited(const Attempt& attempt) const {
  return attempt.mark.is_current() && use<SessionScope>().lasts(attempt.scope);
}

void GameLogin::answer(Args result) {
  if (use<SessionScope>().release(std::exchange(awaited_, 0))) auth_listener(sdk()).apply(result);
}

void GameLogin::announce_login() {
  use<Topics>().publish(topic::quarvel::LOGIN, use<Session>().USER_INFO.get());
  use<Topics>().publish(topic::analytics::LOGIN, use<Session>().USER_INFO.get());
}

void GameLogin::send(const Attempt& attempt) {
  use<QualityLog>().log_login_invoke();
  const LoginKey key(sdk());
  const Value request = map({{"secret", key.public_value()},
                             {"game", use<GatewayRequests>().product()},
                             {"server", attempt.server},
                             {"token", attempt.token},
                             {"pkg_info", use<PackageInfo>().get_pkg_info()}});
  request.update(use<AcquireRequest>().origin_of(attempt.token.text()));
  use<GatewayRequests>().post(attempt.api, request, [this, attempt, key](const GatewayReply& reply) {
    if (is_awaited(attempt)) on_reply(attempt, key, reply);
  });
}

void GameLogin::on_reply(const Attempt& attempt, const LoginKey& key, const GatewayReply& reply) {
  const std::optional<std::string> secret = key.secret_from(reply.body);
  const GatewayReply verdict = reply.requiring(secret.has_value());
  if (!verdict.ok() && !LoginQueue::is_invitation(verdict)) return on_refusal(attempt, verdict);

  use<Session>().USER_INFO.update(USER_UPDATE_TYPE::LOGIN, attempt.server, reply.body);
  if (!verdict.ok()) {
    // The queue holds the game's wait from now on.
    use<SessionScope>().release(std::exchange(awaited_, 0));
    return use<LoginQueue>().enter(reply.body, key, auth_listener(sdk()), attempt.scope, attempt.mark);
  }
  announce_login();
  answer({true, reply.body["game_token"], detail::to_value(secret), reply.body["pinfo"]["pid"]});
}

void GameLogin::on_refusal(const Attempt& attempt, const GatewayReply& reply) {
  const Callback resolve = [this, attempt, reply](bool has_agreed) {
    if (!is_awaited(attempt)) return;
    if (has_agreed) return send(attempt);
    use<Session>().VENDOR_LOGIN.remove();
    answer({false, reply.status, reply.message(), reply.body});
  };
  if (!use<Agreement>().handle_login_reject_error(reply.status, reply.body["token"], resolve)) resolve(false);
}

}  // namespace vuvodez
