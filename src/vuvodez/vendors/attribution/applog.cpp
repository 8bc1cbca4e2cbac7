#include "vuvodez/vendors/attribution/applog.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/hashed_id.h"
#include "vuvodez/vendors/home/qk_protocol.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_applog#";
constexpr std::string_view kChannel = "APPLOG";
// A package that declares it asks the platform for the account's active situation.
constexpr std::string_view kActiveSituationVendor = "gbapplog";
constexpr std::string_view kSource = "vuvodez";

}  // namespace

Value purchase_notify_mode(Sdk& sdk, const Value& options, std::string_view entry) {
  const Value given = options["purchase_notify_mode"];
  return given.is_nil() ? sdk.use<Zuvoze>().get_sdk_info(entry)["meta"]["purchase_notify_mode"] : given;
}

AppLog::AppLog(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<AppLog>()) {}

void AppLog::cast(std::string_view command, const Value& params) {
  use<Zuvoze>().cast(kChannel, command, params);
}

void AppLog::init(const VendorOptions& opt, const Callback& cb) {
  if (is_initialised_) {
    use<Log>().debug(kTag, "already init, return");
    cb(true);
    return;
  }
  opt_ = opt;
  cast("CAST_INIT", table_or_empty(opt["config"]));
  Topics& topics = use<Topics>();
  topics.subscribe(topic::analytics::REGISTER, [this](const Value& record) {
    cast("CAST_REGISTER", map({{"uid", hashed_id(sdk(), record["uid"])}}));
  });
  topics.subscribe(topic::quarvel::ACQUIRE, [this](const Value& user) { on_acquire(user); });
  if (purchase_notify_mode(sdk(), opt.record(), kChannel) == kNotifyByServer) {
    strategy_ = PurchaseStrategy::USE_CHAT_MSG;
  }
  topics.subscribe(topic::analytics::PURCHASE_SUCC, [this](const Value& order_id, const Value& product) {
    if (strategy_ != PurchaseStrategy::UES_PAY_SDK) return;
    cast("CAST_PURCHASE_SUCC", map({{"order_id", hashed_id(sdk(), order_id)}, {"product_info", product}}));
  });
  subscribe_server_purchase_msg();
  is_initialised_ = true;
  cb(true);
}

void AppLog::on_acquire(const Value& user) {
  const Value acquired =
      map({{"uid", hashed_id(sdk(), user["uid"])}, {"is_guest", use<Session>().is_sorcel_guest()}});
  if (!use<Config>().has_vendor_config(kActiveSituationVendor)) return cast("CAST_ACQUIRE", acquired);

  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const Value data = map({{"uid", user["uid"]}, {"gid", pkg_info["game_id"]}, {"pzdid", pkg_info["pzdid"]}});
  use<QkProtocol>().post(
      QkProtocol::SERVICE::GET_LOGIN_USER_INFO, data,
      [this, acquired](bool succ, const Value& data_or_code, const Value& msg) {
        if (succ) {
          acquired.set("active_situation", data_or_code["activeSituation"].or_if_nil(""));
        } else {
          use<Log>().warn(kTag, "no active situation: ", data_or_code, " ", msg);
        }
        cast("CAST_ACQUIRE", acquired);
      },
      kSource);
}

void AppLog::on_chat_purchase(const Value& order_id, const Value& product_info) {
  if (strategy_ != PurchaseStrategy::USE_CHAT_MSG) return;
  // Older plug-ins know only the first; newer ones ignore it.
  const Value purchase = map({{"order_id", order_id}, {"product_info", product_info}});
  cast("CAST_PURCHASE_SUCC", purchase);
  cast("CAST_SERVER_PURCHASE_SUCC", purchase);
}

void AppLog::commit_event(const Value& event_name, const Value& params, const Value& /*options*/) {
  cast("CAST_COMMIT_EVENT", map({{"event_name", event_name}, {"params", params}}));
}

void AppLog::set_unique_id(const Value& id) { cast("CAST_SET_UNIQUE_ID", map({{"uid", id}})); }

void AppLog::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("PURCHASE_STARTEGIES",
                   map({{"UES_PAY_SDK", static_cast<int>(PurchaseStrategy::UES_PAY_SDK)},
                        {"USE_CHAT_MSG", static_cast<int>(PurchaseStrategy::USE_CHAT_MSG)}}));
  exports.function("set_unique_id", &AppLog::set_unique_id);
  exports.function("subscribe_server_purchase_msg", &AppLog::subscribe_server_purchase_msg);
}

}  // namespace vuvodez
