/*
 * Loads ads in two steps: an order is created at the ad server, then its record goes to the native
 * SDK through Zuvoze. `adsInit` must come first, since it sets the flag that `loadAd` and
 * `get_status` check and subscribes to the player token topic. That topic starts `preload`, which
 * lists the ads and runs each through `loadAd`. `get_status` can lead back to `loadAd` as well,
 * when the native side reports that an ad is not loaded.
 */
#include "vuvodez/vendors/ads/advsdk.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_adv#";
constexpr int kHttpOk = 200;

namespace Status = advsdk_status;

Value error_body(int code, std::string_view msg) { return map({{"err_code", code}, {"err_msg", msg}}); }

// The using directive is needed because the rows give the constants by their bare names.
Value status_table() {
  using namespace advsdk_status;  // NOLINT
  return map({VUVODEZ_NAMED(AD_STATUS_ERR), VUVODEZ_NAMED(AD_STATUS_SHOWN), VUVODEZ_NAMED(AD_STATUS_CLICKED),
              VUVODEZ_NAMED(AD_STATUS_COMPLETED), VUVODEZ_NAMED(AD_STATUS_CLOSED),
              VUVODEZ_NAMED(AD_ERR_LOAD_FAIL), VUVODEZ_NAMED(AD_ERR_NOT_READY),
              VUVODEZ_NAMED(AD_ERR_LOAD_SHOW), VUVODEZ_NAMED(AD_ERR_C_ORDER_FAIL),
              VUVODEZ_NAMED(AD_ERR_NO_TOKEN), VUVODEZ_NAMED(AD_PRE_STATUS_NOT_LOAD),
              VUVODEZ_NAMED(AD_PRE_STATUS_LOADING), VUVODEZ_NAMED(AD_PRE_STATUS_HAS_LOADED),
              VUVODEZ_NAMED(AD_PRE_STATUS_LOAD_FAIL), VUVODEZ_NAMED(AD_PRE_STATUS_LOAD_ERR)});
}

// Why the ad server refused an order, by its status.
std::string_view refusal_of(const Value& status) {
  switch (status.integer_or(0)) {
    case 10000:
      return "wrong parameters";
    case 10001:
      return "ad expired";
    case 10002:
      return "满足广告条件";
    case 10003:
      return "player id not found";
    case 10004:
      return "too soon after the last ad view";
    case 10005:
      return "ad view frequency above the limit";
    default:
      return "order creation failed";
  }
}

// Loading (1098) and loaded (1099) are left out, so a query does not start a second load for an ad
// that is under way or ready.
bool asks_for_preload(const Value& code) {
  return code == Status::AD_PRE_STATUS_NOT_LOAD || code == Status::AD_PRE_STATUS_LOAD_FAIL ||
         code == Status::AD_PRE_STATUS_LOAD_ERR;
}

}  // namespace

AdvSdk::AdvSdk(Sdk& sdk) : Vendor(sdk, std::string(kPreloadChannel), operations_of<AdvSdk>()) {}

void AdvSdk::adsInit() {
  has_native_ads_ = on_android() || on_ios();
  use<Topics>().subscribe(topic::tesh::GET_PLAYER_TOKEN, on_player_token_);
}

void AdvSdk::query_list(Callback cb) {
  ad_server_.query_list(std::move(cb), [this](const Value& status) {
    use<Log>().debug(kTag, "list_ad failed with status ", status);
  });
}

void AdvSdk::preload() {
  query_list([this](bool succ, const Value& ads) {
    if (!succ) return;
    // The loads are started one after another without waiting for their results, and no callback
    // is given, so a failed pre-load shows up only in the log and the quality events.
    for (const Value& ad : ads.items())
      loadAd(kPreloadChannel, map({{"id", ad["id"]}, {"preload", true}}), {});
  });
}

void AdvSdk::loadAd(std::string_view channel, const Value& params, Callback cb) {
  // The token is checked before the platform, so a missing one gives -95 everywhere. This answer
  // comes before `loadAd` returns, whereas the one for missing native ads goes through
  // `answer_later`; a caller must be ready for both.
  if (!use<Profile>().get_player_token().has_text()) {
    cb(false, Status::AD_ERR_NO_TOKEN, error_body(Status::AD_ERR_NO_TOKEN, "没有用户角色token"), Value());
    return;
  }
  if (!has_native_ads_) {
    const Value body = error_body(Status::AD_ERR_LOAD_FAIL, "no native ads");
    return use<HostCalls>().answer_later(std::move(cb), {false, Status::AD_ERR_LOAD_FAIL, body, Value()});
  }
  const Value given = table_or_empty(params);
  const bool preload = given.has("preload") ? given["preload"].truthy() : false;
  const Value event = map({{"adId", given["id"]}});
  QualityLog& quality = use<QualityLog>();
  quality.commit_event("mivo_adv_order", event);

  // The channel is copied into a string because the view may no longer be valid when the server
  // replies.
  ad_server_.createOrderByStatus(given["id"], [this, channel = std::string(channel), preload, event, cb](
                                                  const Value& status, const Value& record) {
    QualityLog& quality = use<QualityLog>();
    // Comparing with 200 alone is enough, because `createOrderByStatus` reports success with that
    // number even when the body's code is 0.
    if (status != kHttpOk) {
      use<Log>().debug(kTag, "create_order: ", refusal_of(status), " (", status, ")");
      cb(false, Status::AD_ERR_C_ORDER_FAIL, error_body(Status::AD_ERR_C_ORDER_FAIL, "创建订单失败"),
         Value());
      return quality.commit_event("mivo_adv_order_fail", event);
    }
    // An accepted order can still come without a usable `data`. It is stopped here, since the
    // native SDK is handed this very record.
    if (!record.is_table()) {
      quality.commit_event("mivo_adv_order_fail", event);
      cb(false, Status::AD_ERR_C_ORDER_FAIL, error_body(Status::AD_ERR_C_ORDER_FAIL, "ad detail is null"),
         Value());
      return;
    }
    // The native side learns from this field whether to pre-load, so it has to be set before
    // ADS_LOAD goes out.
    record.set("preload", preload);
    quality.commit_event("mivo_adv_order_succ", event);
    quality.commit_event("mivo_adv_show", event);
    use<Zuvoze>().async_call(channel, "ADS_LOAD", record, {}, [this, event, cb](Args reply) {
      const bool succ = reply[0].truthy();
      // The position of the body depends on the outcome: a success is (true, body, chunk) with
      // `status` at index 1, a failure is (false, code, body, chunk) with `err_code` at index 2.
      // The caller then gets the reply unchanged.
      event.set("code", succ ? reply[1]["status"] : reply[2]["err_code"]);
      use<QualityLog>().commit_event(succ ? "mivo_adv_show_succ" : "mivo_adv_show_fail", event);
      cb.apply(reply);
    });
  });
}

Value AdvSdk::get_status(std::string_view channel, const Value& params) {
  if (!has_native_ads_) return map();
  const Value given = table_or_empty(params);
  Value reply = use<Zuvoze>().sync_call(channel, "ADS_STATUS", given);
  if (reply.is_nil()) reply = map();
  // The caller sees the status from before the pre-load: a query that finds 1097 starts one and
  // still returns 1097. No start is remembered here, so every query that finds such a code asks
  // again. The load goes to `kPreloadChannel` even if `channel` names another.
  if (asks_for_preload(reply["code"]))
    loadAd(kPreloadChannel, map({{"id", given["id"]}, {"preload", true}}), {});
  return reply;
}

void AdvSdk::describe(Exports& exports) {
  Vendor::describe(exports);
  // Exporting the table lets the game compare the codes from `loadAd` by name instead of by
  // number.
  exports.constant("status", status_table());
  exports.function("adsInit", &AdvSdk::adsInit);
  exports.function("loadAd", &AdvSdk::loadAd);
  exports.function("get_status", &AdvSdk::get_status);
  exports.function("query_list", &AdvSdk::query_list);
}

}  // namespace vuvodez
