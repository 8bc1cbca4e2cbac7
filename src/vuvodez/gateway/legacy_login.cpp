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

void LegacyLogin::login_base(const Value& server, const Value& region, const Value& outsource,
                             const Value& token, const Value& cb) {
  require(server.has_text(), "server should be string");
  const Value request = account_request(sdk(), region, outsource, token);
  require(cb.is_callback(), "cb should be function");

  const LoginKey key(sdk());
  request.set("server", server);
  request.set("secret", key.public_value());
  const Value cut_off = in_flight_.body();
  const int64_t id = in_flight_.hold(cb.callback(), {false, cut_off["code"], cut_off, key.private_key()});
  use<GatewayRequests>().post("login", request, [this, request, key, cb, id](const GatewayReply& reply) {
    if (in_flight_.release(id)) on_reply(request, key, reply, cb.callback());
  });
}

void LegacyLogin::on_reply(const Value& request, const LoginKey& key, const GatewayReply& reply,
                           const Callback& cb) {
  const std::optional<std::string> secret = key.secret_from(reply.body);
  const GatewayReply verdict = reply.requiring(secret && reply.body["token"].has_text());
  const Value& body = verdict.body;

  Session& session = use<Session>();
  session.USER_INFO.clear();
  if (verdict.ok() || verdict.status == gateway_status::kQueued ||
      verdict.status == gateway_status::kNeedsAgreement) {
    session.USER_INFO.set(session_record(request, body));
    session.note_sorcel_guest(body);
  }
  if (verdict.ok()) {
    cb(true, body["token"], body["game_token"], secret, body["pinfo"]);
    return;
  }

  const Callback resolve = [this, request, key, verdict, cb](bool is_cleared, const Value& token) {
    // The repeat names no vendor: the gateway takes an account token or a platform token, not both.
    if (is_cleared) return login_base(request["server"], request["region"], map(), token, cb);
    use<Session>().USER_INFO.clear();
    cb(false, verdict.status, verdict.body, key.private_key());
  };
  if (!offer_to_compliance(request, verdict, resolve)) cb(false, verdict.status, body, key.private_key());
}

// resolve(true, account token) or resolve(false). A repeat without a token would open a new guest account,
// so a flow that yields none has failed.
bool LegacyLogin::offer_to_compliance(const Value& request, const GatewayReply& reply,
                                      const Callback& resolve) {
  auto on_challenge = [resolve](bool passed, const Value& confirmation) {
    resolve(passed && confirmation["token"].has_text(), confirmation["token"]);
  };
  auto on_agreement = [this, resolve](bool accepted) {
    const Value token = use<Session>().USER_INFO.get("token");
    resolve(accepted && token.has_text(), token);
  };
  return use<LoginChallenge>().handle_login_reject_error(reply.status, request["ptoken"],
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
    use<LoginQueue>().enter(reply.body, key, sign_in.listener);
  } else if (in_flight_.is_cut_off(reply.body) || !sign_in.handle_refusal(sdk(), reply.status, reply.body)) {
    sign_in.listener(false, reply.status, reply.message(), reply.body);
  }
}

void LegacyLogin::describe(Exports& exports) {
  exports.function("login", &LegacyLogin::login);
  exports.function("login_base", &LegacyLogin::login_base);
}

}  // namespace vuvodez
