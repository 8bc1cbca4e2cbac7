#include "vuvodez/gateway/game_login.h"

#include <utility>

#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/core/error.h"
#include "vuvodez/gateway/acquire_request.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/login_key.h"
#include "vuvodez/gateway/login_queue.h"
#include "vuvodez/gateway/logout_cut_off.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

struct GameLogin::Attempt {
  std::string api;
  Value server;
  Value token;
  Generation::Mark mark;
};

void GameLogin::login(std::string_view api, const Value& server, const Value& token) {
  require(server.has_text(), "server should be string");
  require(token.is_nil() || token.is_text(), "token should be string");
  logins_.advance();
  is_awaited_ = true;
  send({std::string(api), server, token, logins_.mark()});
}

void GameLogin::load() {
  use<Topics>().subscribe(topic::quarvel::LOGOUT, [this] { cut_off(); });
}

void GameLogin::answer(Args result) {
  is_awaited_ = false;
  use<GatewayListeners>().login.apply(result);
}

void GameLogin::cut_off() {
  logins_.advance();
  if (!std::exchange(is_awaited_, false)) return;
  const Value failure = LogoutCutOff::body_for("login");
  use<HostCalls>().answer_later(use<GatewayListeners>().login,
                                {false, failure["code"], failure["message"], failure});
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
    if (attempt.mark.is_current()) on_reply(attempt, key, reply);
  });
}

void GameLogin::on_reply(const Attempt& attempt, const LoginKey& key, const GatewayReply& reply) {
  const std::optional<std::string> secret = key.secret_from(reply.body);
  const GatewayReply verdict = reply.requiring(secret.has_value());
  if (!verdict.ok() && !LoginQueue::is_invitation(verdict)) return on_refusal(attempt, verdict);

  use<Session>().USER_INFO.update(USER_UPDATE_TYPE::LOGIN, attempt.server, reply.body);
  if (!verdict.ok()) {
    return use<LoginQueue>().enter(
        reply.body, key, [this](Args result) { answer(result); }, attempt.mark);
  }
  announce_login();
  answer({true, reply.body["game_token"], detail::to_value(secret), reply.body["pinfo"]["pid"]});
}

void GameLogin::on_refusal(const Attempt& attempt, const GatewayReply& reply) {
  const Callback resolve = [this, attempt, reply](bool has_agreed) {
    if (!attempt.mark.is_current()) return;
    if (has_agreed) return send(attempt);
    use<Session>().VENDOR_LOGIN.remove();
    answer({false, reply.status, reply.message(), reply.body});
  };
  if (!use<Agreement>().handle_login_reject_error(reply.status, reply.body["token"], resolve)) resolve(false);
}

}  // namespace vuvodez
