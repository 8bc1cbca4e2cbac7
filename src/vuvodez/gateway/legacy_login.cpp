#include "vuvodez/gateway/legacy_login.h"

#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/account/challenge/challenge.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/game_login.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/login_key.h"
#include "vuvodez/gateway/login_queue.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {

void LegacyLogin::login(const Value& vendor_name, const Value& server, const Value& region) {
  const Callback listener = use<GatewayListeners>().login;
  const Value chosen_region = region.or_else(use<GatewayRequests>().product());
  require(static_cast<bool>(listener), "register login listener first");
  require(server.has_text(), "server should be string");
  require(chosen_region.is_text(), "region should be string");
  use<Topics>().publish(topic::quarvel::LOGIN_INVOKE);
  use<QualityLog>().log_login_invoke();

  if (vendor_name == kGuestVendor) {
    const SignIn guest{.server = server, .region = chosen_region, .listener = listener};
    const std::optional<Value> token = use<Session>().begin_guest_login();
    if (token) return sign_in(guest, *token);
    return use<HostCalls>().at_next_tick([this, guest] {
      const Value reply = Session::unread_guest_token_reply();
      refuse(guest, {.status = reply["code"].integer_or(0), .body = reply}, LoginKey(sdk()));
    });
  }
  VendorRegistry& registry = use<VendorRegistry>();
  const Value key =
      vendor_name == "auto" ? Value(registry.get_native_vendors(Ability::kAccount)).at(0) : vendor_name;
  Vendor& vendor = required_vendor(registry.get(key.text()), key);
  use<Session>().LOGIN_INFO.set(
      map({{"type", "login"}, {"server", server}, {"region", chosen_region}, {"vendor", key}}));
  vendor.login({});
  use<Topics>().publish(topic::quarvel::VENDOR_LOGIN_BEGIN, key);
}

namespace {

using Bound = SessionScope::Bound;

constexpr std::string_view kOperation = "login";

}  // namespace

// `held` keeps the caller in the session scope until it is answered; whatever finds it gone does nothing.
struct LegacyLogin::Exchange {
  Value request;
  LoginKey key;
  Callback cb;
  int64_t held;
};

void LegacyLogin::login_base(const Value& server, const Value& region, const Value& outsource,
                             const Value& token, const Value& cb) {
  require(server.has_text(), "server should be string");
  const Value request = account_request(sdk(), region, outsource, token);
  require(cb.is_callback(), "cb should be function");
  request.set("server", server);
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body(kOperation);
  const LoginKey key(sdk());
  const int64_t held = scope.hold(scope.mark(), cb.callback(),
                                  {false, cut_off["code"], cut_off, key.private_key()}, Bound::kSignIn);
  post({request, key, cb.callback(), held});
}

void LegacyLogin::post(const Exchange& exchange) {
  exchange.request.set("secret", exchange.key.public_value());
  use<GatewayRequests>().post("login", exchange.request, [this, exchange](const GatewayReply& reply) {
    if (use<SessionScope>().holds(exchange.held)) on_reply(exchange, reply);
  });
}

void LegacyLogin::on_reply(const Exchange& exchange, const GatewayReply& reply) {
  const std::optional<std::string> secret = exchange.key.secret_from(reply.body);
  const GatewayReply verdict = reply.requiring(secret && reply.body["token"].has_text());
  const Value& body = verdict.body;
  const Callback& cb = exchange.cb;

  Session& session = use<Session>();
  session.USER_INFO.clear();
  if (verdict.ok() || verdict.status == gateway_status::kQueued ||
      verdict.status == gateway_status::kNeedsAgreement) {
    use<SessionScope>().enter_account(body["uid"]);
    session.USER_INFO.set(session_record(exchange.request, body));
    session.note_sorcel_guest(body);
  }
  const Value private_key = exchange.key.private_key();
  if (verdict.ok()) {
    use<SessionScope>().release(exchange.held);
    cb(true, body["token"], body["game_token"], secret, body["pinfo"]);
    return;
  }

  // The repeat names no vendor: the gateway takes an account token or a platform token, not both. It stays
  // the same attempt, with a new key.
  const Callback resolve = [this, exchange, verdict, private_key](bool is_cleared, const Value& token) {
    if (!use<SessionScope>().holds(exchange.held)) return;
    const Value& request = exchange.request;
    if (is_cleared) {
      const Value repeated = account_request(sdk(), request["region"], map(), token);
      repeated.set("server", request["server"]);
      return post({repeated, LoginKey(sdk()), exchange.cb, exchange.held});
    }
    use<SessionScope>().release(exchange.held);
    use<Session>().USER_INFO.clear();
    exchange.cb(false, verdict.status, verdict.body, private_key);
  };
  if (offer_to_compliance(exchange, verdict, resolve)) return;
  use<SessionScope>().release(exchange.held);
  cb(false, verdict.status, body, private_key);
}

// resolve(true, account token) or resolve(false). A repeat without a token would open a new guest account,
// so a flow that yields none has failed.
bool LegacyLogin::offer_to_compliance(const Exchange& exchange, const GatewayReply& reply,
                                      const Callback& resolve) {
  auto on_challenge = [resolve](bool passed, const Value& confirmation) {
    resolve(passed && confirmation["token"].has_text(), confirmation["token"]);
  };
  auto on_agreement = [this, resolve](bool accepted) {
    const Value token = use<Session>().USER_INFO.get("token");
    resolve(accepted && token.has_text(), token);
  };
  return use<LoginChallenge>().handle_login_reject_error(reply.status, exchange.request["ptoken"],
                                                         reply.body["challengeSuggest"], on_challenge) ||
         use<Agreement>().handle_login_reject_error(reply.status, reply.body["token"], on_agreement);
}

void LegacyLogin::sign_in(const SignIn& sign_in, const Value& token) {
  const Callback on_result = [this, sign_in](bool ok, Args result) {
    if (ok) return admit(sign_in, result);
    refuse(sign_in, {.status = result[0].integer_or(0), .body = result[1]},
           LoginKey(sdk(), result[2].text()));
  };
  login_base(sign_in.server, sign_in.region, sign_in.outsource.or_else(map()), token, on_result);
}

// `result` is (account token, game_token, secret, pinfo).
void LegacyLogin::admit(const SignIn& sign_in, Args result) {
  const Value info = sign_in.store_token(sdk(), result[0], result[3]);
  use<GameLogin>().announce_login();
  sign_in.listener(true, result[1], result[2], info["pid"]);
}

void LegacyLogin::refuse(const SignIn& sign_in, const GatewayReply& reply, const LoginKey& key) {
  use<Log>().warn(kGatewayTag, "login failed ", reply.status);
  if (LoginQueue::is_invitation(reply)) {
    sign_in.store_token(sdk(), reply.body["token"], reply.body["pinfo"]);
    use<LoginQueue>().enter(reply.body, key, sign_in.listener, use<SessionScope>().mark());
  } else if (SessionScope::is_cut_off(reply.body, kOperation) ||
             !sign_in.handle_refusal(sdk(), reply.status, reply.body)) {
    sign_in.listener(false, reply.status, reply.message(), reply.body);
  }
}

void LegacyLogin::describe(Exports& exports) {
  exports.function("login", &LegacyLogin::login);
  exports.function("login_base", &LegacyLogin::login_base);
}

}  // namespace vuvodez
