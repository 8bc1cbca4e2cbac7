#include "vuvodez/gateway/gateway.h"

#include <utility>

#include "vuvodez/account/realname/heartbeat.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/acquire.h"
#include "vuvodez/gateway/acquire_request.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/game_login.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/login_queue.h"
#include "vuvodez/gateway/orders.h"
#include "vuvodez/gateway/payment.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/roles.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/gateway/startup.h"
#include "vuvodez/gateway/substitute_notice.h"
#include "vuvodez/gateway/time_sync.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {

Gateway::Gateway(Sdk& sdk)
    : Module(sdk),
      acquire_token(this, &Gateway::do_acquire_token),
      logout(this, &Gateway::do_logout),
      exit(this, &Gateway::do_exit),
      open_user_center(this, &Gateway::do_open_user_center),
      set_player_info(this, &Gateway::do_set_player_info),
      pay(this, &Gateway::do_pay),
      get_product_list(this, &Gateway::do_get_product_list) {}

// A vendor's login may leave the app, and the app may not survive that.
void Gateway::load() {
  use<Topics>().subscribe(topic::APP_ON_STOP, [this] {
    if (login_info().get().truthy()) login_info().save();
  });
}

// --- Start-up ---

void Gateway::init(const Value& opts, const Value& listeners) { use<GatewayStartup>().init(opts, listeners); }
bool Gateway::is_inited() const { return use<GatewayStartup>().is_inited(); }
void Gateway::set_listener(const Value& listeners) { use<GatewayListeners>().set_listener(listeners); }
Value Gateway::get_listener() const { return use<GatewayListeners>().get_listener(); }
Value Gateway::get_global_cdn_config() const { return use<CdnConfig>().get_global_cdn_config(); }

void Gateway::sync_server_time(Callback cb, std::optional<int64_t> retry_times,
                               std::optional<Seconds> retry_interval) {
  use<TimeSync>().sync_server_time(std::move(cb), retry_times.value_or(0),
                                   retry_interval.value_or(TimeSync::kFirstRetryInterval));
}

// --- The account ---

void Gateway::do_acquire_token(const Value& vendor_name, const Value& region) {
  _acquire_token_global(vendor_name, region, {});
}

void Gateway::_acquire_token_global(const Value& vendor_name, const Value& region, const Value& ext) {
  use<Acquire>().acquire(vendor_name, region, ext);
}

void Gateway::request_quarvel_acquire(const Value& region, const Value& outsource, const Value& token,
                                      const Value& cb) {
  use<AcquireRequest>().send(region, outsource, token, cb);
}

void Gateway::do_logout(const Value& manual) {
  use<PlayTimeHeartbeat>().heartbeat_stop();
  Session& session = use<Session>();
  const Value last_login = session.LAST_LOGIN.get();
  use<Official>().reset_last_official_login();
  use<UserCenter>().logout();
  use<Acquire>().drop_region_tokens();
  if (last_login.truthy()) session.LAST_LOGIN.set("");

  // A vendor ends the session by reporting its own logout.
  Vendor* vendor = use<VendorRegistry>().get(last_login.text());
  if (vendor && vendor->has(VendorOp::logout)) return vendor->logout(manual);
  session.log_out();
  if (!manual.is_true()) use<GatewayListeners>().logout();
}

void Gateway::do_exit(const Value& /*vendor_name*/) {
  Vendor* vendor = use<VendorRegistry>().get(get_last_login());
  if (vendor && vendor->has(VendorOp::exit)) return vendor->exit();
  use<GatewayListeners>().exit(true);
  use<Topics>().publish(topic::quarvel::EXIT);
}

void Gateway::do_open_user_center(const Value& vendor_name) {
  if (!use<Session>().USER_INFO.get("token").has_text() &&
      !use<UserCenter>().user_info()["token"].has_text()) {
    return use<Log>().error(kGatewayTag, "open user_center fail, not login yet");
  }
  ChannelManager& channels = use<ChannelManager>();
  channels.open_user_center(channels.get_vendor(vendor_name, Ability::kAccount).vendor_name.text());
}

void Gateway::open_userinfo_completion(const Value& vendor_name, Callback cb) {
  if (!use<Session>().USER_INFO.get("token").has_text()) {
    return use<Log>().error(kGatewayTag, "open userinfo completion page fail, not login yet");
  }
  ChannelManager& channels = use<ChannelManager>();
  channels.open_userinfo_completion(channels.get_vendor(vendor_name, Ability::kAccount).vendor_name.text(),
                                    std::move(cb));
}

Value Gateway::user_info() const { return use<Session>().USER_INFO.clone(); }
void Gateway::async_user_info(const Callback& cb) const { cb(user_info()); }
// Another account's session put in place (by cloud play, by the older QR login) replaces the one before it.
void Gateway::set_user_info(const Value& record) {
  use<SessionScope>().enter_account(record["uid"]);
  use<Session>().USER_INFO.set(record);
}
void Gateway::offline() { use<Session>().USER_INFO.clear(); }

// The role removed takes what it started with it.
void Gateway::clear_user_info() {
  offline();
  use<SessionScope>().end_role();
  use<Session>().PLAYER_INFO.clear();
}

bool Gateway::is_sorcel_guest() const { return use<Session>().is_sorcel_guest(); }
LazyKeyStore& Gateway::login_info() const { return use<Session>().LOGIN_INFO; }
Value Gateway::get_mivo_token() const { return use<Session>().MIVO_TOKEN.get(); }
Value Gateway::get_vendor_auth_info() const { return use<Session>().VENDOR_LOGIN.get(); }
std::string Gateway::get_last_login() const { return use<Session>().LAST_LOGIN.get().text(); }
void Gateway::set_last_login(const Value& vendor_name) { use<Session>().LAST_LOGIN.set(vendor_name); }

// --- The game server ---

void Gateway::login_with_token(const Value& server, const Value& token) {
  use<GameLogin>().login("login", server, token);
}

void Gateway::scene_login_with_token(const Value& server, const Value& token) {
  use<GameLogin>().login("scene_login", server, token);
}

void Gateway::set_queue_interval_rules(const Value& rules) {
  use<LoginQueue>().set_queue_interval_rules(rules);
}
void Gateway::cancel_queue() { use<LoginQueue>().cancel_queue(); }

// --- The role ---

void Gateway::do_set_player_info(const Value& player_info, const Value& type, Callback cb) {
  use<Roles>().set_player_info(player_info, type, std::move(cb));
}

void Gateway::player_offline() { use<Roles>().player_offline(); }
Value Gateway::player_info() const { return use<Session>().PLAYER_INFO.clone(); }
void Gateway::async_player_info(const Callback& cb) const { cb(player_info()); }

// --- Payment ---

void Gateway::do_pay(const Value& vendor_name, const Value& product_id, const Value& count,
                     const Value& override_fields) {
  use<Payment>().pay({vendor_name, product_id, count, override_fields});
}

void Gateway::do_get_product_list(const Value& channel, Callback cb) {
  use<Orders>().get_product_list(channel, cb);
}
void Gateway::get_product_list_v2(Callback cb) { get_product_list(Value(), std::move(cb)); }

void Gateway::create_order_base(const Value& type, const Value& amount, const Value& channel,
                                const Value& outsource, const Value& cb, const Value& override_fields) {
  use<Orders>().create_order_base(type, amount, channel, outsource, cb, override_fields);
}

void Gateway::product_infos_base(const Value& channel, Callback cb) {
  use<Orders>().product_infos_base(channel, std::move(cb));
}

// --- Requests ---

std::string Gateway::quarvel_url(std::string_view api, const Value& ver) const {
  return use<GatewayRequests>().quarvel_url(api, ver);
}

std::string Gateway::quarvel_logined_url(std::string_view api, const Value& ver) const {
  return use<GatewayRequests>().quarvel_logined_url(api, ver);
}

bool Gateway::check_if_prevent_replay_status_open() const {
  return use<GatewayRequests>().check_if_prevent_replay_status_open();
}

void Gateway::check_substitute(const Value& reply) { show_substitute_notice(sdk(), reply); }

// --- Exports ---

void Gateway::describe(Exports& exports) {
  exports.constant("VENDOR_LOGIN_ERROR", VENDOR_LOGIN_ERROR);
  exports.function("init", &Gateway::init);
  exports.function("is_inited", &Gateway::is_inited);
  exports.function("set_listener", &Gateway::set_listener);
  exports.function("get_listener", &Gateway::get_listener);
  exports.function("get_global_cdn_config", &Gateway::get_global_cdn_config);
  exports.function("sync_server_time", &Gateway::sync_server_time);

  exports.function("acquire_token", acquire_token);
  exports.function("_acquire_token_global", &Gateway::_acquire_token_global);
  exports.function("request_quarvel_acquire", &Gateway::request_quarvel_acquire);
  exports.function("logout", logout);
  exports.function("exit", exit);
  exports.function("open_user_center", open_user_center);
  exports.function("open_userinfo_completion", &Gateway::open_userinfo_completion);
  exports.function("user_info", &Gateway::user_info);
  exports.function("async_user_info", &Gateway::async_user_info);
  exports.function("set_user_info", &Gateway::set_user_info);
  exports.function("offline", &Gateway::offline);
  exports.function("clear_user_info", &Gateway::clear_user_info);
  exports.function("is_sorcel_guest", &Gateway::is_sorcel_guest);
  exports.function("login_info", [this] { return login_info().to_value(); });
  exports.function("get_mivo_token", &Gateway::get_mivo_token);
  exports.function("get_vendor_auth_info", &Gateway::get_vendor_auth_info);
  exports.function("get_last_login", &Gateway::get_last_login);
  exports.function("set_last_login", &Gateway::set_last_login);

  exports.function("login_with_token", &Gateway::login_with_token);
  exports.function("scene_login_with_token", &Gateway::scene_login_with_token);
  exports.function("set_queue_interval_rules", &Gateway::set_queue_interval_rules);
  exports.function("cancel_queue", &Gateway::cancel_queue);

  exports.function("set_player_info", set_player_info);
  exports.function("player_offline", &Gateway::player_offline);
  exports.function("player_info", &Gateway::player_info);
  exports.function("async_player_info", &Gateway::async_player_info);

  exports.function("pay", pay);
  exports.function("get_product_list", get_product_list);
  exports.function("get_product_list_v2", &Gateway::get_product_list_v2);
  exports.function("create_order_base", &Gateway::create_order_base);
  exports.function("product_infos_base", &Gateway::product_infos_base);

  exports.function("quarvel_url", &Gateway::quarvel_url);
  exports.function("quarvel_logined_url", &Gateway::quarvel_logined_url);
  exports.function("check_if_prevent_replay_status_open", &Gateway::check_if_prevent_replay_status_open);
  exports.function("check_substitute", &Gateway::check_substitute);
}

}  // namespace vuvodez
