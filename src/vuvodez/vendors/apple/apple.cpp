#include "vuvodez/vendors/apple/apple.h"

#include <array>
#include <cstddef>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {
namespace {

constexpr std::string_view kAuthenticate = "gamecenter_enable";
constexpr int kAuthenticated = 0;
constexpr int kUnnumberedFailure = -1;
// The texts of the event codes from 1 on.
constexpr std::array<std::string_view, 4> kFailureTexts{"UNAVAIABLE", "USER_CANCEL", "USER_LOGOUT",
                                                        "APPLE_DECLINE"};

}  // namespace

Apple::Apple(Sdk& sdk)
    : AccountVendor(sdk, "APPLE", operations_of<Apple>(), {Ability::kAccount, Ability::kPay}) {}

void Apple::load() {
  sdk().register_cb("GAMECENTER_EVENT",
                    [this](const Value& code, const Value& value) { on_game_center_event(code, value); });
  use<AppStorePurchases>();
}

void Apple::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  use<AppStorePurchases>().init(opt);
  cb(true);
}

void Apple::login(const Value& /*ext*/) {
  if (!use<HostCalls>().has_function(kAuthenticate)) return opt_.auth_listener(false, login_not_supported());
  is_logging_in_ = true;
  use<HostCalls>().sync_call(kAuthenticate);
}

void Apple::logout(const Value& /*manual*/) { opt_.logout_listener(map()); }

void Apple::on_game_center_event(const Value& code, const Value& value) {
  for (size_t i = 0; i < kFailureTexts.size(); ++i) {
    if (code == i + 1) use<Topics>().publish(LoginTopic, use<ResultTexts>().game_center(kFailureTexts[i]));
  }
  if (!std::exchange(is_logging_in_, false)) return;
  if (code == kAuthenticated && value.is_table()) return report_identity(value);
  opt_.auth_listener(false, value.is_text() ? map({{"code", kUnnumberedFailure}, {"msg", value}}) : value);
}

void Apple::report_identity(const Value& identity) {
  const Value outsource = map({{"platform", type_name()},
                               {"ptoken", make_token(identity)},
                               {"pid", identity["player_id"]},
                               {"guest", false}});
  opt_.auth_listener(true, outsource,
                     map({{"display_name", identity["displayName"]}, {"alias", identity["alias"]}}));
}

std::string Apple::make_token(const Value& identity) const {
  const Crypt& crypt = use<Crypt>();
  const Value record = map({{"display_name", identity["displayName"]},
                            {"signature", crypt.base64encode(identity["signature"].text())},
                            {"salt", crypt.base64encode(identity["salt"].text())},
                            {"sign_version", identity["sign_version"].or_else("")}});
  for (const std::string_view field : {"player_id", "team_player_id", "game_player_id", "alias", "bundle_id",
                                       "underage", "public_key_url", "timestamp"}) {
    record.set(field, identity[field]);
  }
  return crypt.base64encode(json_text(record));
}

void Apple::pay(const Value& product_id, const Value& count, const Value& order_id, const Value& /*body*/,
                const Value& /*override_options*/) {
  require(count == 1, "count error");
  use<AppStorePurchases>().purchase(product_id, order_id);
}

void Apple::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.constant("LoginTopic", LoginTopic);
  exports.function("make_token", &Apple::make_token);
  exports.of(use<AppStorePurchases>()).function("notify_server", &AppStorePurchases::notify_server);
  exports.of(use<PurchaseProgress>()).function("billboard_show", &PurchaseProgress::billboard_show);
}

}  // namespace vuvodez
