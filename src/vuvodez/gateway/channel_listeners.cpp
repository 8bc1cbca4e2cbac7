#include "vuvodez/gateway/channel_listeners.h"

#include "vuvodez/core/secrets.h"
#include "vuvodez/gateway/acquire.h"
#include "vuvodez/gateway/binding.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/legacy_login.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/payment.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

struct ChannelListeners::Authorisation {
  Value code() const { return record["code"].or_else(Gateway::VENDOR_LOGIN_ERROR); }
  Value message() const { return record["msg"].or_else(""); }

  Value vendor;
  bool succeeded;
  Value outsource;  // The vendor's result or its failure record, as it was given.
  Value record;     // The same, or a new record in place of a missing one.
  Value info;
};

Value ChannelListeners::make_set() {
  const Callback auth = [this](const Value& key, bool succ, const Value& outsource, const Value& info) {
    // A success that the gateway cannot use stems from the outside SDK, not from a slip of the game.
    const std::string_view flaw = succ ? flaw_in(outsource) : "";
    const Value result = flaw.empty() ? outsource : map({{"msg", flaw}});
    on_auth({key, succ && flaw.empty(), result, table_or_empty(result), info});
  };
  const Callback pay = [this](const Value& key, bool succ, const Value& order_id, const Value& detail) {
    succ ? use<Payment>().on_paid(order_id, detail) : use<Payment>().on_not_paid(key, order_id, detail);
  };
  const Callback switch_account = [this](const Value& /*key*/, const Value& outsource, const Value& info) {
    on_switch(outsource, info);
  };
  const Callback logout = [this] { on_logout(); };
  const Callback exit = [this](const Value& /*key*/, const Value& succ) { on_exit(succ); };
  return map({{"auth_listener", auth},
              {"pay_listener", pay},
              {"switch_listener", switch_account},
              {"logout_listener", logout},
              {"exit_listener", exit}});
}

void ChannelListeners::on_auth(const Authorisation& report) {
  const Value pending = use<Session>().LOGIN_INFO.get();
  if (!pending.is_table() || pending["vendor"] != report.vendor) {
    return use<Log>().warn(kGatewayTag, "auth result dropped, no login is pending for ", report.vendor);
  }
  const Value type = pending["type"];
  if (type == "login") continue_legacy_login(pending, report);
  if (type == "bind") continue_bind(pending, report);
  if (type == "acquire") continue_acquire(pending, report);
}

void ChannelListeners::continue_legacy_login(const Value& pending, const Authorisation& report) {
  const Callback listener = use<GatewayListeners>().login;
  if (report.succeeded) {
    use<Session>().LAST_LOGIN.set(report.vendor);
    use<LegacyLogin>().sign_in(
        {pending["server"], pending["region"], report.outsource, report.info, listener}, pending["token"]);
  } else {
    use<Session>().VENDOR_LOGIN.remove();
    trace_failure(report);
    listener(false, report.code(), report.message());
  }
  end_vendor_login(report);
}

void ChannelListeners::continue_bind(const Value& pending, const Authorisation& report) {
  if (report.succeeded) {
    use<AccountBinding>().bind_authorised(pending["token"], report.outsource, report.info);
  } else {
    use<GatewayListeners>().bind("error", Gateway::VENDOR_LOGIN_ERROR, report.outsource);
  }
}

void ChannelListeners::continue_acquire(const Value& pending, const Authorisation& report) {
  if (report.succeeded) {
    use<Session>().LAST_LOGIN.set(report.vendor);
    const Value user = use<Session>().USER_INFO.clone();
    for (const std::string_view field : {"ptoken", "platform", "with"})
      user.set(field, report.outsource[field]);
    user.set("uid", report.outsource["openId"]);
    use<Topics>().publish(topic::quarvel::AUTH_SUCC, user);
    use<Acquire>().on_authorised(pending, report.outsource, report.info);
  } else {
    report.record.set("message", report.message());
    trace_failure(report);
    use<Acquire>().on_not_authorised(pending, report.code(), table_or_empty(report.outsource));
  }
  end_vendor_login(report);
}

// The trace leaves the device, and the record may hold the vendor's token.
void ChannelListeners::trace_failure(const Authorisation& report) {
  report.record.set("type", "vendor_login_failed");
  report.record.set("vendor", report.vendor);
  use<Topics>().publish("trace_event", "boot", mask_secrets(report.record));
}

void ChannelListeners::end_vendor_login(const Authorisation& report) {
  if (report.succeeded) {
    use<QualityLog>().log_vendor_login(report.vendor);
  } else {
    use<QualityLog>().log_vendor_login_failed(report.vendor, report.code(), report.message());
  }
  use<Topics>().publish(topic::quarvel::VENDOR_LOGIN_END, report.succeeded, table_or_empty(report.outsource));
}

void ChannelListeners::on_switch(const Value& outsource, const Value& info) {
  const Value stored = use<Session>().VENDOR_LOGIN.get();
  if (!stored.is_table()) return;
  // Only a legacy login stores its server.
  const Value server = stored["server"].or_else(use<Session>().USER_INFO.get("server"));
  if (!server.has_text()) return use<Log>().warn(kGatewayTag, "account switch dropped, no server is known");
  if (const std::string_view flaw = flaw_in(outsource); !flaw.empty()) {
    return use<Log>().warn(kGatewayTag, "account switch dropped, ", flaw);
  }
  // The account that the vendor has left takes what it started with it.
  use<SessionScope>().end_account();
  use<LegacyLogin>().sign_in(
      {server, stored["region"], outsource, info, use<GatewayListeners>().switch_account}, stored["token"]);
}

void ChannelListeners::on_logout() {
  use<Session>().VENDOR_LOGIN.remove();
  use<Session>().log_out();
  use<GatewayListeners>().logout();
}

void ChannelListeners::on_exit(const Value& succ) {
  use<GatewayListeners>().exit(succ);
  if (!succ.truthy()) return;
  use<Topics>().publish(topic::quarvel::EXIT);
  use<Topics>().publish(topic::analytics::EXIT);
}

}  // namespace vuvodez
