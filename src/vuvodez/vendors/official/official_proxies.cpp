/*
 * Stands between the host and the sub-vendors, so that their logins count as logins of OFFICIAL
 * and their payments carry an order of the payment centre. A login proxy puts its own listeners in
 * front of the host's and marks successful reports with the umbrella's key. The pay proxy creates
 * the centre's order first, going round once more when the player's age is asked for, and then
 * hands the payment to the adapter. Until that point a hold in `SessionScope` decides who answers
 * the game, so that an order gets one answer. `init` must run before the other operations, because
 * it stores the host's listeners.
 */
#include "vuvodez/vendors/official/official_proxies.h"

#include <memory>
#include <utility>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/versions.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/vendor_keys.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_official#proxy";
constexpr std::string_view kOrderApi = "/client/pay.order.create";
constexpr std::string_view kOrderClientVersion = "1.0.0";
constexpr int kHttpOk = 200;
constexpr int kNeedsAge = 5004001, kOverSpendingLimit = 5004002;
constexpr int kAgeUpdateType = 3, kNoMivoEmail = 2;

Value key_record(std::string_view key) { return map({{"vendor", key}}); }

}  // namespace

// Both the order request and `Official::get_pay_notify_url` take the id from here, so the two
// agree on the channel. Keys other than OFFICIALPAY get "".
std::string_view payment_channel_id(std::string_view vendor_key) {
  return vendor_key == "OFFICIALPAY" ? "998236" : "";
}

// --- Login proxies ---

LoginProxy::LoginProxy(Official& official, std::string key, Vendor& adapter)
    : VendorProxy(std::move(key), adapter, operations_of<LoginProxy, VendorProxy>()), official_(official) {}

LoginProxy::~LoginProxy() = default;

void LoginProxy::init(const VendorOptions& opt, const Callback& cb) {
  const Value& record = opt.record();
  // The host's listeners must be read before the record is overwritten below; read afterwards,
  // they would be the proxy's own and each report would call itself.
  proxy_old_auth_listener_ = record["auth_listener"].callback();
  proxy_old_logout_listener_ = record["logout_listener"].callback();
  record.set("auth_listener", Callback([this](Args report) { on_auth(report); }));
  record.set("logout_listener", Callback([this](const Value& ext) { on_logout(ext); }));
  // A session that is granted ends the run of failures.
  use<Topics>().subscribe(topic::quarvel::ACQUIRE, on_acquire_);
  // The adapter starts after the swap, so even a report made during its `init` passes through the
  // proxy.
  adapter().init(VendorOptions(record, this), cb);
}

// A report is (success, outsource, a third value passed on as it is). Failures go to the host
// unchanged; a success gets the umbrella's key in `with`, without which `Official` would neither
// record the login nor bind Play Games.
void LoginProxy::on_auth(Args report) {
  use<Log>().debug(kTag, "auth report, proxy_login_type: ", proxy_login_type, ", vendor: ", vendor_name());
  if (!report[0].truthy()) return void(proxy_old_auth_listener_.apply(report));
  const Value outsource = table_or_empty(report[1]);
  outsource.set("with", kUmbrellaKey);
  proxy_old_auth_listener_(true, outsource, report[2]);
}

void LoginProxy::on_logout(const Value& ext) {
  // A logout asked for by `bind_logout` answers its own callback, and the host does not hear of
  // it. The callback is cleared before it runs, so the next logout goes to the host again, and the
  // callback may start another `bind_logout`.
  if (bind_logout_listener_) return void(std::exchange(bind_logout_listener_, {})(ext));
  proxy_old_logout_listener_(ext);
}

void LoginProxy::login(const Value& ext) {
  proxy_login_type = "login";
  // A login started by the player begins a new run of failures.
  login_fail_intercept_times_ = 0;
  use<Stat>().stat_action("login", vendor_name());
  // Must precede the adapter's login, which may report before it returns; `Official` would then
  // find no key to record.
  official_.set_logining_vendor_name(vendor_name());
  // The key is added to a copy, so the caller's table stays as it was. A value that is not a table
  // becomes an empty one.
  const Value params = shallow_copy(table_or_empty(ext));
  params.set("vendor", vendor_name());
  adapter().login(params);
}

// Uses the adapter's login as well, but does not give `Official` the key, so a bind is not
// recorded as the last sign-in.
void LoginProxy::bind(const Callback& listener) {
  proxy_login_type = "bind";
  proxy_bind_listener_ = listener;
  use<Stat>().stat_action("bind", vendor_name());
  adapter().login(key_record(vendor_name()));
}

void LoginProxy::bind_logout(const Callback& cb) {
  // Set before the adapter is called, because an adapter may report the logout at once. The user
  // centre's session is left alone here, unlike in `logout`.
  bind_logout_listener_ = cb;
  adapter().logout(key_record(vendor_name()));
}

// The key tells an adapter that serves several which of them logs out.
void LoginProxy::logout(const Value& /*manual*/) {
  use<UserCenter>().logout();
  use<Stat>().stat_action("logout", vendor_name());
  adapter().logout(key_record(vendor_name()));
}

// Returns true when the adapter takes the failure over, and false when the caller has to handle
// it. The statistic is sent in both cases, with secrets removed from what it carries.
bool LoginProxy::login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) {
  const Value params = table_or_empty(last_login_params);
  use<Stat>().stat_action(
      "login_result", vendor_name(), false,
      map({{"outsource", without_secrets(params["outsource"])}, {"info", without_secrets(params["info"])}}));
  // Bounds the take-overs in a row, so that an adapter that keeps failing cannot loop. Once the
  // limit is reached the next failure is refused and the count returns to 0; with a limit of 2,
  // the third failure would go to the caller.
  if (login_fail_intercept_times_ >= kMaxTakeOvers) {
    login_fail_intercept_times_ = 0;
    return false;
  }
  if (!adapter().has(VendorOp::login_fail) || !adapter().login_fail(status, last_login_params, fail_cb)) {
    return false;
  }
  // Counts just the failures that the adapter accepted; one it declined leaves the count as it
  // was.
  ++login_fail_intercept_times_;
  use<Log>().debug(kTag, vendor_name(), " took a failure over, times: ", login_fail_intercept_times_);
  return true;
}

void LoginProxy::describe(Exports& exports) {
  VendorProxy::describe(exports);
  exports.variable("login_fail_intercept_times", [this] { return login_fail_intercept_times_; });
}

// --- The pay proxy ---

struct PayProxy::Order {
  Value product_id;
  Value count;
  // The game's own order id, under which failures are reported. The centre's id is a different one
  // and goes to the adapter.
  Value qv_order_id;
  Value body;
  Value options;  // The game's: `pay_limit_age_cb`, `pay_limit_custom_err`.
  // The account that ordered: the centre's order ends with it, until the adapter has the payment.
  SessionScope::Mark mark;
  // Released either by `fail` or by the handover to the adapter. A release that returns false
  // means the order has been answered already.
  int64_t hold = 0;
};

PayProxy::PayProxy(Official& official, std::string key, Vendor& adapter)
    : VendorProxy(std::move(key), adapter, operations_of<PayProxy, VendorProxy>(), "_PAY_PROXY"),
      official_(official) {}

void PayProxy::init(const VendorOptions& opt, const Callback& cb) {
  // The listener is read but not replaced: the adapter gets the same options and reports its
  // results directly. The proxy uses its copy for orders that end before the adapter has them.
  proxy_pay_listener_ = opt["pay_listener"].callback();
  adapter().init(opt, cb);
}

// The same list supplies `product_info` in `on_order_reply`, so the game and the adapter see the
// same products.
Value PayProxy::product_list() { return official_.product_list_of_official(); }

Value PayProxy::vendor_channel() { return kUmbrellaKey; }

void PayProxy::pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
                   const Value& override_options) {
  // Such an adapter gets the product and the count alone. No centre order is made and no hold is
  // taken, so reporting is left to the adapter.
  if (adapter().skip_official_order()) return adapter().pay(product_id, count, {}, {}, {});
  SessionScope& scope = use<SessionScope>();
  // The answer for a cut-off is prepared in advance and given to the hold, because the scope sends
  // it when the account leaves while the order is still open.
  const Value cut_off = SessionScope::cut_off_body("pay");
  const Value failure =
      map({{"code", cut_off["code"]}, {"msg", cut_off["message"]}, {"platform", vendor_name()}});
  create_order(std::make_shared<const Order>(
      Order{product_id, count, order_id, table_or_empty(body), table_or_empty(override_options), scope.mark(),
            scope.hold(scope.mark(), proxy_pay_listener_, {false, order_id, failure})}));
}

// A step that comes after the account has left goes no further: the game has heard the cut-off.
bool PayProxy::lasts(const Order& order) { return use<SessionScope>().lasts(order.mark); }

// Also the way back in after the age was given. The order keeps its mark and hold across the
// rounds, so a logout in between stops it here.
void PayProxy::create_order(const std::shared_ptr<const Order>& order) {
  if (!lasts(*order)) return;
  const Value entry = use<CdnConfig>().get_current_cdn_config();
  if (!entry["payment_center"].has_text()) {
    return fail(order, OFFICIAL_ERR_CODES::CODE_NOT_REQUEST_CONFIG, "payment center not configured");
  }
  const Value request = order_request(*order, entry);
  const std::string url =
      concat(entry["payment_center"], kOrderApi, envelope::query(sdk(), kOrderClientVersion));
  use<Log>().debug(kTag, "pay order, last login: ", use<Gateway>().get_last_login(), ", url: ", url,
                   ", request: ", request);
  use<HttpClient>().post(url, map({{"trace", true}, {"acceptable", CT_JSON}}), CT_JSON, request,
                         [this, order](const Value& response) { on_order_reply(order, response); });
}

Value PayProxy::order_request(const Order& order, const Value& entry) {
  Config& config = use<Config>();
  const Value user = use<Gateway>().user_info();
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const std::string os = std::string(name_of(this->os()));

  // The game's fields are copied deeply because the order may be sent twice and must not change.
  // Fields set below replace those of the same name from the game.
  const Value data = deep_copy(table_or_empty(order.body["cb"]));
  data.set("area", config.get_config(config_key::DISTRICT));
  data.set("gameRegion", entry["region"]);
  data.set("token", user["ptoken"]);
  data.set("orderSrc", os);
  data.set("thirdPartyType", user["platform"].or_else(""));
  const Value client = map({{"ve", CODE_VERSION},
                            {"gameId", pkg_info["game_id"]},
                            {"os", os},
                            {"channelId", payment_channel_id(vendor_name())},
                            {"si", "si"},
                            {"pkgInfo", pkg_info}});
  return envelope::request(sdk(), client, data);
}

// The checks run from the outside in: session, HTTP status, envelope, the centre's code, then the
// order id. The first that does not hold decides what the game hears; an HTTP failure reports the
// status itself as the code, with no text.
void PayProxy::on_order_reply(const std::shared_ptr<const Order>& order, const Value& response) {
  if (!lasts(*order)) return;
  if (response["status"] != kHttpOk) return fail(order, response["status"], "");
  const std::optional<envelope::Reply> reply = envelope::read_reply(response["body"]);
  if (!reply) return fail(order, USER_CENTER_ERROR_CODES::CODE_RESPONSE_INVALID, "response invalid");
  if (reply->code != envelope::kSuccess) return on_refusal(order, reply->code, reply->msg, reply->data);
  const Value account_order_id = reply->data["accountOrderId"];
  if (!account_order_id.truthy()) {
    return fail(order, OFFICIAL_ERR_CODES::CODE_PAY_ORDER_ID_NOT_EXIST, "order id not exist");
  }
  const Value products = official_.product_list_of_official();
  use<SessionScope>().release(order->hold);  // In the adapter's hands it reports to its own order.
  // The centre's order id takes the place of the game's, which travels on as `qv_order_id`. A
  // missing `channelEx` becomes an empty table.
  adapter().pay(
      order->product_id, order->count, account_order_id, reply->data["channelEx"].or_else(map()),
      map({{"qv_order_id", order->qv_order_id}, {"product_info", products.get(order->product_id)}}));
}

void PayProxy::on_refusal(const std::shared_ptr<const Order>& order, const Value& code, const Value& msg,
                          const Value& data) {
  // For these two codes the centre's data goes to the game as JSON in place of the message: code
  // 5004002 with data {"limit":50} gives the msg {"limit":50}. Another code, or one of these
  // without data, keeps the centre's text.
  const bool has_rules = (code == kNeedsAge || code == kOverSpendingLimit) && data.truthy();
  const Value rules = has_rules ? data : map();
  const Value message = has_rules ? Value(json::encode(data).value_or("")) : msg;
  const auto report = [this, order, code, message] {
    if (!lasts(*order)) return;  // A page closed after the logout neither answers nor logs the next one out.
    // Reported before the logout below, which would otherwise end the order with the general
    // cut-off in place of this code.
    fail(order, code, message);
    if (code != UserCenter::ERR_TOKEN_EXPIRED && code != UserCenter::ERR_TOKEN_INVALID) return;
    use<Log>().warn(kTag, "account centre token refused, code: ", code, ", logging out");
    use<Gateway>().logout({});
  };

  if (code == kNeedsAge) {
    // An accepted age orders again from the start, and that order may be refused in turn. A
    // rejected or missing age reports the first refusal, with the reason for the age's failure
    // just logged.
    return update_age(order->options["pay_limit_age_cb"], rules, [this, order, report](Args result) {
      if (result[0].truthy()) return create_order(order);
      use<Log>().debug(kTag, "failed to update user info, code: ", result[1], ",msg=", result[2]);
      report();
    });
  }
  // A game that shows the limit itself sets `pay_limit_custom_err` and gets the refusal at once.
  // Otherwise the tips page opens, and the game hears the refusal when the page is closed.
  if (code == kOverSpendingLimit && !order->options["pay_limit_custom_err"].truthy()) {
    return official_.open_webview("recharge_limit_err_tips", {}, [report] { report(); });
  }
  report();
}

// The game collects the age, and gives it back through `update_age`.
void PayProxy::update_age(const Value& age_cb, const Value& rules, const Callback& result) {
  // Without a way to ask for the age this counts as a failed update, so `on_refusal` reports the
  // centre's refusal to the game.
  if (!age_cb.is_callback()) return void(result(false, -1, "无年龄输入实现"));
  // One payment takes one age: a second would order again, after an answer has gone to the game.
  const auto is_given = std::make_shared<bool>(false);
  const Callback update_age = [this, result, is_given](const Value& input) {
    // The flag is set before the input is checked, so an input lacking the area or the birthday
    // uses up the one try as well.
    if (std::exchange(*is_given, true)) return use<Log>().warn(kTag, "the age was given already");
    if (!input["area"].truthy() || !input["birthday"].truthy()) {
      return void(result(false, kNeedsAge, "年龄输入错误"));
    }
    // The account is read when the age arrives, not when it was asked for. Missing fields are sent
    // as "".
    const Value user = use<UserCenter>().user_info();
    const Value data = map({{"opType", kAgeUpdateType},
                            {"gameId", use<PackageInfo>().get_pkg_info()["game_id"].or_else("")},
                            {"token", user["token"].or_else("")},
                            {"mivoId", user["mivoId"].or_else("")},
                            {"openId", user["openId"].or_else("")},
                            {"receiveMivoEmailType", kNoMivoEmail},
                            {"area", input["area"]},
                            {"birthday", input["birthday"]}});
    // The reply goes straight to `result`, whose first value decides in `on_refusal` between a new
    // order and the report.
    use<UserCenterProtocol>().post_to(official_.get_api_url("recharge_limit_update_user_info"), "", data,
                                      result);
  };
  age_cb.callback()(rules, update_age);
}

void PayProxy::fail(const std::shared_ptr<const Order>& order, const Value& code, const Value& msg) {
  // The release decides the race with a cut-off: if the hold is gone, the game has its answer and
  // a second one is held back.
  if (!use<SessionScope>().release(order->hold)) return;
  proxy_pay_listener_(false, order->qv_order_id,
                      map({{"code", code}, {"msg", msg}, {"platform", vendor_name()}}));
}

}  // namespace vuvodez
