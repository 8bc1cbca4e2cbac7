#include "vuvodez/gateway/acquire_request.h"

#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/account/challenge/challenge.h"
#include "vuvodez/account/realname/popup_handler.h"
#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/error.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/gateway/substitute_notice.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/kesgames_config.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

namespace {

constexpr std::string_view kOperation = "acquire";

}  // namespace

// `held` keeps the caller in the session scope until it is answered; whatever finds it gone does nothing.
struct AcquireRequest::Exchange {
  Value outsource;
  Value request;
  Callback cb;
  int64_t held;
};

void AcquireRequest::send(const Value& region, const Value& outsource, const Value& token, const Value& cb) {
  const Value request = account_request(sdk(), region, outsource, token);
  require(cb.is_callback(), "cb should be function");
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body(kOperation);
  const int64_t held = scope.hold(scope.mark(), cb.callback(), {false, cut_off["code"], cut_off},
                                  SessionScope::Bound::kSignIn);
  post({outsource, request, cb.callback(), held});
}

bool AcquireRequest::is_cut_off(const Value& reply) { return SessionScope::is_cut_off(reply, kOperation); }

void AcquireRequest::post(const Exchange& exchange) {
  use<QualityLog>().log_acquire_invoke(exchange.outsource["platform"]);
  use<GatewayRequests>().post("acquire", exchange.request, [this, exchange](const GatewayReply& reply) {
    if (use<SessionScope>().holds(exchange.held)) {
      on_reply(exchange, reply.requiring(reply.body["token"].has_text()));
    }
  });
}

Value AcquireRequest::origin_of(std::string_view token) const {
  const auto found = origins_.find(token);
  return found == origins_.end() ? Value() : found->second;
}

void AcquireRequest::on_reply(const Exchange& exchange, const GatewayReply& reply) {
  use<Session>().USER_INFO.clear();
  if (reply.body["reg"].truthy()) {
    use<Topics>().publish(topic::analytics::REGISTER, map({{"uid", reply.body["uid"].or_else("")}}));
  }
  adopt(exchange, reply.body);
  const bool is_taken_over = offer_to_popup(exchange, reply) || offer_to_challenge(exchange, reply) ||
                             offer_to_agreement(exchange, reply);
  if (!is_taken_over) complete(exchange, reply);
}

// A refusal may carry a token too: the compliance pages need the session.
void AcquireRequest::adopt(const Exchange& exchange, const Value& body) {
  const Value& request = exchange.request;
  if (const Value token = body["token"]; token.has_text()) {
    // Kept for the life of the process, logouts included: it names only where a token came from.
    origins_[token.text()] = map({{"platform", request["platform"]}, {"with", request["with"]}});
    const Value record = session_record(request, body);
    record.set("isPga", exchange.outsource["isPga"]);
    record.set("substitute", body["substitute"]);
    use<SessionScope>().enter_account(body["uid"]);
    use<Session>().USER_INFO.set(record);
  }
  use<Session>().note_sorcel_guest(body);
  use<RealnameInfo>().handle_body_realname_info(body);
  show_substitute_notice(sdk(), body);
}

bool AcquireRequest::offer_to_popup(const Exchange& exchange, const GatewayReply& reply) {
  if (!reply.body["pinfo"].truthy()) return false;
  auto on_outcome = [this, exchange, reply](int outcome) {
    if (!use<SessionScope>().holds(exchange.held)) return;
    switch (outcome) {
      case REALNAME_RESULT::STATUS_COMPLETE_WITH_REALNAME_SUCC:
        return repeat(exchange, reply);
      case REALNAME_RESULT::STATUS_UNCOMPLETE:
        use<SessionScope>().release(exchange.held);  // The logout is the answer: the caller hears nothing.
        return use<Gateway>().logout();
      case REALNAME_RESULT::STATUS_COMPLETE_BIND_PHONE:
        use<SessionScope>().release(exchange.held);
        return leave_replaced_account();
      default:
        return complete(exchange, reply);
    }
  };
  return use<PopupHandler>().handle_login_reject_error(reply.status, reply.body["token"],
                                                       reply.body["pinfo"]["attach_info"], on_outcome);
}

bool AcquireRequest::offer_to_challenge(const Exchange& exchange, const GatewayReply& reply) {
  auto on_outcome = [this, exchange, reply](bool passed, const Value& confirmation) {
    if (!use<SessionScope>().holds(exchange.held)) return;
    if (!passed || !confirmation["token"].has_text()) return complete(exchange, reply);
    adopt(exchange, confirmation);
    complete(exchange, {.status = gateway_status::kOk, .body = confirmation, .answered = true});
  };
  return use<LoginChallenge>().handle_login_reject_error(reply.status, exchange.request["ptoken"],
                                                         reply.body["challengeSuggest"], on_outcome);
}

bool AcquireRequest::offer_to_agreement(const Exchange& exchange, const GatewayReply& reply) {
  auto on_outcome = [this, exchange, reply](bool accepted) {
    if (!use<SessionScope>().holds(exchange.held)) return;
    accepted ? repeat(exchange, reply) : complete(exchange, reply);
  };
  return use<Agreement>().handle_login_reject_error(reply.status, reply.body["token"], on_outcome);
}

// The repeat stays the same attempt, in the scope of the first request.
void AcquireRequest::repeat(const Exchange& exchange, const GatewayReply& reply) {
  const Value token = reply.body["token"];
  const Value request = account_request(sdk(), exchange.request["region"], exchange.outsource,
                                        token.is_text() ? token : Value());
  post({exchange.outsource, request, exchange.cb, exchange.held});
}

// Binding a phone has made it another account, which must log in afresh.
void AcquireRequest::leave_replaced_account() {
  if (use<KesgamesConfig>().is_for_orvani()) return use<Zuvoze>().logout(kKesgamesChannel);
  use<Gateway>().logout();
}

void AcquireRequest::complete(const Exchange& exchange, const GatewayReply& reply) {
  if (!use<SessionScope>().release(exchange.held)) return;
  const Value platform = exchange.outsource["platform"];
  if (reply.ok()) {
    exchange.cb(true, reply.body["token"], reply.body);
    return use<QualityLog>().log_acquire(platform);
  }
  use<Session>().USER_INFO.clear();
  exchange.cb(false, reply.status, reply.body);
  use<QualityLog>().log_acquire_failed(platform, reply.status, reply.body["message"]);
}

}  // namespace vuvodez
