#include "vuvodez/gateway/acquire.h"

#include "vuvodez/core/error.h"
#include "vuvodez/gateway/acquire_request.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/sign_in.h"
#include "vuvodez/gateway/startup.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel_manager.h"

namespace vuvodez {

void Acquire::acquire(const Value& vendor_name, const Value& region, const Value& ext) {
  const Value chosen_region = region.or_else(use<GatewayRequests>().product());
  require(chosen_region.is_text(), "region or product should be string");
  const Callback listener =
      ext["override_acquire_listener"].or_else(use<GatewayListeners>().acquire).callback();

  if (!use<GatewayStartup>().is_inited()) {
    use<Log>().warn(kGatewayTag, "acquire failed, not init");
    listener(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_NOT_INIT, "not init");
  } else if (use<Config>().get_config(config_key::GLOBAL_QUARVEL_ENABLED).truthy()) {
    acquire_in_configured_region(vendor_name, ext, listener);
  } else {
    start(vendor_name, chosen_region, ext, listener);
  }
}

void Acquire::acquire_in_configured_region(const Value& vendor_name, const Value& ext,
                                           const Callback& listener) {
  const Value region = use<Config>().get_config(config_key::REGION);
  require(region.truthy(), "region should not be nil in global quarvel");

  if (const auto held = region_tokens_.find(region.text()); held != region_tokens_.end()) {
    const Value token = held->second;
    drop_region_tokens();
    listener(true, token);
  } else if (region_tokens_.contains(use<Config>().get_config(config_key::LOCAL_QUARVEL_REGION).text())) {
    // A token is good in its own region only. It is dropped, so that the next call logs in afresh.
    drop_region_tokens();
    listener(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID,
             concat("no token for region:", region));
  } else {
    start(vendor_name, region, ext, listener);
  }
}

void Acquire::hold_region_token(const Value& region, const Value& token) {
  if (region.has_text()) region_tokens_[region.text()] = token;
}

void Acquire::start(const Value& vendor_name, const Value& region, const Value& ext,
                    const Callback& listener) {
  use<Topics>().publish(topic::quarvel::LOGIN_INVOKE);
  pending_listener_ = listener;
  if (vendor_name != kGuestVendor) return start_vendor_login(vendor_name, region, ext);
  const SignIn sign_in{.region = region, .listener = listener};
  const std::optional<Value> token = use<Session>().begin_guest_login();
  if (token) return send(sign_in, *token);
  use<HostCalls>().at_next_tick([this, sign_in] {
    const Value reply = Session::unread_guest_token_reply();
    refuse(sign_in, reply["code"], reply);
  });
}

void Acquire::start_vendor_login(const Value& vendor_name, const Value& region, const Value& ext) {
  const Value wanted = use<FacadeServices>().is_scan_pkg() ? Value("MIVO_SCAN") : vendor_name;
  const VendorChoice choice = use<ChannelManager>().get_vendor(wanted, Ability::kAccount);
  const Value& key = choice.vendor_name;
  required_vendor(choice.vendor, key);

  use<Session>().LOGIN_INFO.set(map({{"type", "acquire"}, {"region", region}, {"vendor", key}}));
  use<ChannelManager>().login(key.text(), ext);
  use<Topics>().publish(topic::quarvel::VENDOR_LOGIN_BEGIN, key);
  use<QualityLog>().log_vendor_login_invoke(key);
}

// A login that was pending when the app stopped has no start in this process; the game's listener hears it.
Callback Acquire::pending_listener() const {
  return pending_listener_.value_or(use<GatewayListeners>().acquire);
}

void Acquire::on_authorised(const Value& pending, const Value& outsource, const Value& info) {
  send({.region = pending["region"], .outsource = outsource, .info = info, .listener = pending_listener()},
       pending["token"]);
}

void Acquire::on_not_authorised(const Value& pending, const Value& code, const Value& failure) {
  refuse({.region = pending["region"], .outsource = failure, .listener = pending_listener()}, code, failure);
}

void Acquire::send(const SignIn& sign_in, const Value& token) {
  const Callback on_result = [this, sign_in](bool ok, const Value& token_or_status, const Value& reply) {
    ok ? succeed(sign_in, token_or_status, reply) : refuse(sign_in, token_or_status, reply);
  };
  use<AcquireRequest>().send(sign_in.region, sign_in.outsource.or_else(map()), token, on_result);
}

void Acquire::succeed(const SignIn& sign_in, const Value& token, const Value& reply) {
  sign_in.store_token(sdk(), token, reply["pinfo"]);
  sign_in.listener(true, token, reply);
  use<Topics>().publish(topic::quarvel::ACQUIRE, use<Session>().USER_INFO.get());
  record_listener_states(sign_in.listener);
}

void Acquire::refuse(const SignIn& sign_in, const Value& status, const Value& reply) {
  use<Log>().warn(kGatewayTag, "acquire failed, status code: ", status);
  // A logout, not the gateway, ended the request: the stored entries and the vendor have no part in it.
  if (!use<AcquireRequest>().is_cut_off(reply) && sign_in.handle_refusal(sdk(), status, reply)) return;
  const Value message = reply["message"].or_else("");
  sign_in.listener(false, status, message, reply);
  use<Topics>().publish(topic::quarvel::ACQUIRE_FAILED, map({{"code", status}, {"msg", message}}));
}

// Tells the statistics of games that log in and never hear of it.
void Acquire::record_listener_states(const Callback& listener) {
  if (!listener) use<Log>().warn(kGatewayTag, "acquired without an acquire listener");
  const GatewayListeners& listeners = use<GatewayListeners>();
  const Value states = map({{"acquire_listener_state", to_text(static_cast<bool>(listeners.acquire))},
                            {"cb_listener_state", to_text(static_cast<bool>(listener))}});
  if (const Value table = listeners.get_listener(); table.is_table()) {
    states.set("game_listeners_state", "true");
    states.set("game_listeners_acquire_lis_state", to_text(table["acquire_listener"].truthy()));
  }
  use<Stat>().stat_action("acquirelistener_check", {}, {}, states);
}

}  // namespace vuvodez
