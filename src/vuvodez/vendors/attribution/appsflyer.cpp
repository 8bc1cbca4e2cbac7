#include "vuvodez/vendors/attribution/appsflyer.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_appsflyer#";
constexpr std::string_view kChannel = "APPSFLYER";

Value invite_link_keys() {
  return map({{"onlink_id", "onelink_id"},
              {"channel", "channel"},
              {"refer_name", "referrer_name"},
              {"refer_uid", "referrer_uid"},
              {"refer_image_url", "referrer_image_url"},
              {"campaign", "campaign"},
              {"custom_params", "custom_params"}});
}

}  // namespace

AppsFlyer::AppsFlyer(Sdk& sdk)
    : Vendor(sdk, std::string(kChannel), operations_of<AppsFlyer>(), {Ability::kStats}) {}

void AppsFlyer::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  restore_ldu(sdk());
  use<Zuvoze>().cast(kChannel, "CAST_INIT_APPSFLYER",
                     map({{"debuggable", false},
                          {"collect_imei", false},
                          {"currency_code", "USD"},
                          {"appsflyer_disable", false},
                          {"enable_ldu", use<OverseaApplog>().has_enabled_ldu()},
                          {"collect_device_name", false}}));
  commit_event("install_referrer", map({{"referrer", use<Sysinfo>().get_mivo_referer().or_else("none")}}),
               {});

  if (!std::exchange(is_following_, true)) {
    Topics& topics = use<Topics>();
    topics.subscribe(topic::quarvel::LOGIN, [this](const Value& user) {
      commit_event("af_login", map({{"uid", user["uid"]}, {"pid", user["pid"]}, {"account_id", user["uid"]}}),
                   {});
      update_uid(user["uid"]);
    });
    topics.subscribe(topic::quarvel::LOGOUT, [this] { update_uid(""); });
    topics.subscribe(topic::quarvel::EXIT, [this] { update_uid(""); });
    topics.subscribe(topic::analytics::REGISTER, [this](const Value& record) {
      commit_event("af_complete_registration", map({{"account_id", record["uid"]}}), {});
    });
    topics.subscribe(topic::analytics::PURCHASE_SUCC,
                     [this](const Value& order_id, const Value& product) { on_purchase(order_id, product); });
  }
  use<OverseaApplog>().register_applog_events(kChannel, *this);
  cb(true);
}

void AppsFlyer::update_uid(const Value& uid) {
  use<Zuvoze>().cast(kChannel, "CAST_UPDATE_UID", map({{"uid", uid}}));
}

void AppsFlyer::on_purchase(const Value& order_id, const Value& product_info) {
  const Session& session = use<Session>();
  const Value role = session.PLAYER_INFO.get();
  const Value params = map({{"af_order_id", order_id}, {"account_id", session.USER_INFO.get("uid")}});
  if (role.is_table()) {
    params.update(map({{"role_id", role["player_id"]},
                       {"role_name", role["player_name"]},
                       {"server_id", role["server_id"]},
                       {"server_name", role["server_name"]}}));
  }
  params.update(map({{"af_content_id", product_info["product_id"]},
                     {"af_revenue", product_info["show_money"]},
                     {"af_currency", product_info["money_type"]}}));
  commit_event("af_purchase", params, {});
}

void AppsFlyer::commit_event(const Value& event_name, const Value& params, const Value& /*options*/) {
  if (enable_ldu) return use<Log>().debug(kTag, "appsflyer commit_event disabled with LDU setting");
  use<Zuvoze>().cast(kChannel, "CAST_COMMIT_EVENT", map({{"event_name", event_name}, {"params", params}}));
}

void AppsFlyer::gen_invite_link(const Value& params, Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_GEN_INVITE_LINK", table_or_empty(params), {},
                                    [cb](bool succ, const Value& body) {
                                      if (!succ) {
                                        cb(false);
                                        return;
                                      }
                                      cb(true, body["url"]);
                                    });
}

void AppsFlyer::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("INVITE_LINK", invite_link_keys());
  exports.function("gen_invite_link", &AppsFlyer::gen_invite_link);
  describe_ldu(exports);
}

}  // namespace vuvodez
