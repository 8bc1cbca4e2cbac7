#include "vuvodez/gateway/binding.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {

struct AccountBinding::Bind {
  Value outsource;
  Value info;
  bool is_guest;
  Value bound_token;        // The stored token of the account that is being bound to.
  SessionScope::Mark mark;  // That account's scope: the bind ends with it.
};

void AccountBinding::bind(const Value& vendor_name) {
  Vendor& vendor = required_vendor(use<VendorRegistry>().get(vendor_name.text()), vendor_name);
  Session& session = use<Session>();
  session.LOGIN_INFO.set(
      map({{"type", "bind"}, {"token", session.USER_INFO.get("token")}, {"vendor", vendor_name}}));
  vendor.login({});
}

void AccountBinding::bind_authorised(const Value& token, const Value& outsource, const Value& info,
                                     bool force) {
  Session& session = use<Session>();
  const bool is_guest = !session.USER_INFO.get("platform").truthy();
  send(token, force,
       {outsource, info, is_guest, is_guest ? session.MIVO_TOKEN.get() : session.VENDOR_LOGIN.get()["token"],
        use<SessionScope>().mark()});
}

// A reply that comes after the account has left writes and removes no stored login: the bind listener has
// heard the cut-off instead.
void AccountBinding::send(const Value& token, bool force, const Bind& bind) {
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body("bind");
  const Callback listener = [this](Args result) { use<GatewayListeners>().bind.apply(result); };
  const int64_t hold = scope.hold(bind.mark, listener, {"error", cut_off["code"], cut_off});
  if (hold == 0) return;
  const auto held = [this, hold](auto step) {
    return Callback([this, hold, step](const Value& result) {
      if (use<SessionScope>().release(hold)) step(result);
    });
  };
  const Callback success = held([this, bind](const Value& reply) { on_success(bind, reply["token"]); });
  const Callback conflict = held([this, bind](const Value& data) { on_conflict(bind, data); });
  const Callback error = held([this, bind](const Value& status) { on_error(bind, status); });
  try {
    bind_base(token, bind.outsource, force,
              map({{"success", success}, {"conflict", conflict}, {"error", error}}));
  } catch (const Error&) {
    scope.release(hold);
    throw;
  }
}

void AccountBinding::on_success(const Bind& bind, const Value& token) {
  Session& session = use<Session>();
  if (bind.is_guest) session.MIVO_TOKEN.remove();
  session.VENDOR_LOGIN.set(map({{"region", session.USER_INFO.get("region")},
                                {"token", token},
                                {"outsource", bind.outsource},
                                {"info", bind.info}}));
  use<GatewayListeners>().bind("succ", token);
}

void AccountBinding::on_conflict(const Bind& bind, const Value& conflict) {
  // A choice made after the account has left is cut off as the bind it continues.
  const Callback go_on = [this, bind](const Value& chosen_token) {
    if (chosen_token == bind.bound_token) send(chosen_token, true, bind);
  };
  use<GatewayListeners>().bind("conflict", conflict, go_on);
}

void AccountBinding::on_error(const Bind& bind, const Value& status) {
  if (status == gateway_status::kTokenRefused) {
    (bind.is_guest ? use<Session>().MIVO_TOKEN : use<Session>().VENDOR_LOGIN).remove();
  }
  Vendor* adapter = adapter_of(sdk(), bind.outsource);
  const Value failure = map({{"outsource", bind.outsource}, {"info", bind.info}});
  if (!adapter || !adapter->login_fail(status, failure, {})) use<GatewayListeners>().bind("error", status);
}

void AccountBinding::bind_base(const Value& token, const Value& outsource, const Value& force,
                               const Value& cb) {
  require(outsource.is_table(), "outsource should be table");
  const UserRecord& user = use<Session>().USER_INFO;
  const Value request = map({{"token", token},
                             {"game", user.get("game")},
                             {"server", user.get("server")},
                             {"region", user.get("region")},
                             {"appname", outsource["appname"]},
                             {"force", force.truthy()}});
  request.update(identity_of(outsource));
  use<GatewayRequests>().post("bind", request, [cb](const GatewayReply& reply) {
    const GatewayReply verdict = reply.requiring(reply.body["token"].has_text());
    if (verdict.ok()) {
      cb["success"].callback()(verdict.body);
    } else if (verdict.status == gateway_status::kBindConflict) {
      cb["conflict"].callback()(verdict.body["conflict"]);
    } else {
      cb["error"].callback()(verdict.status);
    }
  });
}

void AccountBinding::query(const Value& server, const Value& region, const Value& outsource,
                           const Value& cb) {
  require(server.has_text(), "server should be string");
  require(region.is_nil() || region.is_text(), "region should be string or nil");
  require(outsource["platform"].is_text(), "outsource.platform should be string");
  require(outsource["ptoken"].is_text(), "outsource.ptoken should be string");
  require(outsource["pid"].is_nil() || outsource["pid"].is_text(), "outsource.pid should be string or nil");
  require(cb["success"].is_callback(), "cb.success should be function");
  require(cb["error"].is_callback(), "cb.error should be function");

  const Value request = map({{"game", use<GatewayRequests>().product()},
                             {"server", server},
                             {"region", region},
                             {"platform", outsource["platform"]},
                             {"ptoken", outsource["ptoken"]},
                             {"pid", outsource["pid"]},
                             {"ext", outsource["ext"]}});
  use<GatewayRequests>().post("query", request, [cb](const GatewayReply& reply) {
    reply.ok() ? cb["success"].callback()(reply.body["tokens"]) : cb["error"].callback()(reply.status);
  });
}

void AccountBinding::describe(Exports& exports) {
  exports.function("bind", &AccountBinding::bind);
  exports.function("bind_base", &AccountBinding::bind_base);
  exports.function("query", &AccountBinding::query);
}

}  // namespace vuvodez
