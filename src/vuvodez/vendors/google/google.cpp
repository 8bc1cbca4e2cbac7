#include "vuvodez/vendors/google/google.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/gateway/receipts.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kGamesKey = "GOOGLE_PLAY";
constexpr int64_t kTokenLifetimeSeconds = 3600;

}  // namespace

Google::Google(Sdk& sdk)
    : NamedLoginVendor(sdk, "GOOGLE", operations_of<Google>(), {Ability::kAccount, Ability::kPay}) {}

void Google::init(const VendorOptions& opt, const Callback& cb) {
  if (is_repeated(opt)) {
    cb(true);
    return;
  }
  use<Topics>().subscribe(topic::quarvel::ACQUIRE_FAILED, on_acquire_failed_);
  pay_options_ = opt;
  follow_purchases();
  NamedLoginVendor::init(opt, cb);
}

// --- Signing in ---

void Google::login(const Value& params) {
  is_own_logout_ = false;
  choose_login_name(params);
  sign_in(map({{"use_games", login_name() == kGamesKey}, {"install_guide", true}}));
}

void Google::logout(const Value& params) {
  is_own_logout_ = params["manual"].truthy();
  NamedLoginVendor::logout(params);
}

void Google::on_signed_in(const Value& info, const Value& /*ext_params*/) {
  report_login({{"platform", login_name()}, {"ptoken", info["token"]}, {"uid", info["pid"]}});
}

void Google::on_signed_out(const Value& ext_params) {
  if (!is_own_logout_) opt_.logout_listener(ext_params);
}

bool Google::login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) {
  const bool is_clock_off = on_android() && status == UserCenter::ERR_SERVER_THIRD_PART &&
                            std::abs(use<ServerTime>().time() - sdk().wall_time()) >= kTokenLifetimeSeconds;
  record_failed_login(status, last_login_params, is_clock_off);
  if (!is_clock_off || !fail_cb) return false;
  fail_cb(USER_CENTER_ERROR_CODES::CODE_SYSTEM_TIME_NOT_SYNC, "system time not sync, need check");
  return true;
}

void Google::record_failed_login(const Value& status, const Value& last_login_params, bool is_clock_off) {
  const Value login_params = map({{"outsource", without_secrets(last_login_params["outsource"])},
                                  {"info", without_secrets(last_login_params["info"])}});
  use<Stat>().stat_action("third.login", type_name(), false,
                          map({{"os_time", to_text(sdk().wall_time())},
                               {"server_time", to_text(use<ServerTime>().time())},
                               {"server_status", to_text(status)},
                               {"vendor_name", type_name()},
                               {"region", use<Config>().get_config(config_key::REGION).or_else("unknown")},
                               {"login_params", login_params},
                               {"is_diff_one_hour", to_text(is_clock_off)}}));
}

// --- Paying ---

void Google::follow_purchases() {
  if (!use<Config>().is_multi_region()) use<Topics>().subscribe(topic::quarvel::LOGIN, on_login_);
  bridge().register_pay_listener(type_name(), [this](bool succ, const Value& order_id, const Value& ext) {
    on_pay_report(succ, order_id, ext);
  });
  bridge().register_event_cb(type_name(), [this](const Value& type, const Value& purchases) {
    if (type != "EVT_NOTIFY_SERVER") return;
    for (const Value& purchase : purchases.items()) {
      use<Receipts>().notify_google(purchase, [this, purchase](const Value& reply) {
        consume(purchase["productId"], reply["code"]);
        use<Receipts>().announce_play_outcome(reply["code"]);
      });
    }
  });
}

void Google::load_products() {
  catalog_.fetch([this](const Value& products) {
    catalog_.adopt(products);
    cast("CAST_INIT_GOOGLE");
  });
}

void Google::pay(const Value& product_id, const Value& /*count*/, const Value& order_id,
                 const Value& /*body*/, const Value& /*override_options*/) {
  if (!can_pay()) return use<PurchaseProgress>().purchased(false, "CANT_PURCHASE");
  catalog_.require_product(product_id);
  open_payment_ = OpenPayment{product_id, order_id};
  bridge().pay(type_name(), order_id,
               map({{"product_id", product_id}, {"payload", use<Receipts>().play_payload(order_id)}}));
}

void Google::on_pay_report(bool succ, const Value& order_id, const Value& ext) {
  const bool names_another = open_payment_ && order_id.has_text() && order_id != open_payment_->order_id;
  if (!names_another) open_payment_.reset();
  pay_options_.pay_listener(succ, order_id, ext);
}

void Google::consume(const Value& product_id, const Value& code) {
  const bool is_awaited = open_payment_ && open_payment_->product_id == product_id;
  cast(is_awaited ? "CAST_CONSUME_NEW" : "CAST_CONSUME_OLD", map({{"product_id", product_id}}));
  if (!is_awaited) return;

  const Value order_id = std::exchange(open_payment_, std::nullopt)->order_id;
  const bool is_paid = code != receipt_code::kVoid;
  pay_options_.pay_listener(is_paid, order_id, is_paid ? map() : map({{"code", code}}));
}

void Google::describe(Exports& exports) {
  NamedLoginVendor::describe(exports);
  exports.function("is_access_token_invalid", &is_access_token_invalid);
}

}  // namespace vuvodez
