/*
 * Loads, shows and closes ads by pairing an ad server with native SDKs reached through the Zuvoze
 * bridge. A load first gets a record from the server (an order for a video, a service for a
 * banner), then hands that record to the native side, and one shared Load carries its state
 * through these callbacks. The type of each successful load is kept by ad id, and show_ad reads it
 * back to decide how to treat the reply. init sets up what the other calls consult: whether native
 * ads exist and which types are supported. Quality events are committed along the way.
 */
#include "vuvodez/vendors/ads/mivoads.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_mivoads#";
constexpr std::string_view kChannel = "MIVOADS";
constexpr std::string_view kVideo = "video";
constexpr std::string_view kBanner = "banner";
constexpr std::string_view kWechatGame = "wechat_game";

namespace Status = mivoads_status;

// The code given here lands only in the body. It can differ from the code passed beside it:
// close_ad refuses a video with -1 as the call's code and 10204 in the body.
Value error_body(const Value& code, std::string_view msg) {
  return map({{"err_code", code}, {"err_msg", msg}});
}

// Exported by describe as the constant `status`. A new status constant has to be listed here as
// well before callers of the vendor can see it.
Value status_table() {
  using namespace mivoads_status;  // NOLINT
  return map({VUVODEZ_NAMED(AD_ERR_C_ORDER_FAIL),
              VUVODEZ_NAMED(AD_ERR_NO_TOKEN),
              VUVODEZ_NAMED(AD_ERR_C_AD_SERVICE_FAIL),
              VUVODEZ_NAMED(AD_ERR_C_UNSUPPORT_TYPE),
              VUVODEZ_NAMED(AD_INIT_SUCC),
              VUVODEZ_NAMED(AD_INIT_FAIL),
              VUVODEZ_NAMED(AD_SHOW_ERR),
              VUVODEZ_NAMED(AD_SHOW_FAIL),
              VUVODEZ_NAMED(AD_SHOW_CLOSE),
              VUVODEZ_NAMED(AD_SHOW_COMPLETED),
              VUVODEZ_NAMED(AD_CLOSE_FAIL),
              VUVODEZ_NAMED(AD_SHOW_START),
              VUVODEZ_NAMED(AD_SHOW_CLICK),
              VUVODEZ_NAMED(AD_LOAD_ERR),
              VUVODEZ_NAMED(AD_LOAD_LOADING),
              VUVODEZ_NAMED(AD_LOAD_FAIL),
              VUVODEZ_NAMED(AD_LOAD_SUCC),
              VUVODEZ_NAMED(AD_STATUS_ERR),
              VUVODEZ_NAMED(AD_STATUS_NOT_EXISTS),
              VUVODEZ_NAMED(AD_STATUS_NOT_LOAD),
              VUVODEZ_NAMED(AD_STATUS_LOADING),
              VUVODEZ_NAMED(AD_STATUS_READY),
              VUVODEZ_NAMED(AD_STATUS_SHOWING),
              VUVODEZ_NAMED(AD_STATUS_FINISHED)});
}

// Codes 0 and 200 both count as success, for orders and for banner services alike. Success says
// nothing about the record, so both callers still check that one came.
bool is_order_success(const Value& code) { return code == 0 || code == 200; }

}  // namespace

// State of one load_ad call, held by shared_ptr because the server's and the native side's
// callbacks outlive the function that started them.
struct MivoAds::Load {
  std::string id;  // The ad id as text.
  Value ad_id;
  std::string type;
  Value event;  // {adId, adType}, and later `code` and `message`.
  Callback cb;
  bool asked = false;  // Whether a request went out: a refusal before one answers at the next tick.
};

MivoAds::MivoAds(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<MivoAds>()) {}

// Answers true without waiting for the native ADS_INIT, whose result is only logged.
void MivoAds::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  if (on_android() && is_support_init()) initAd();
  // Must be set before fill_support_ad_types, which asks the native side for its types only when
  // this is true. send and get_status depend on it too.
  has_native_ads_ = on_android() || on_ios();
  fill_support_ad_types();
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::PLAYER_ONLINE, on_online_);
  topics.subscribe(topic::quarvel::PLAYER_OFFLINE, on_offline_);
  // Logging out and going offline share one handler, so either of them logs the channel out.
  topics.subscribe(topic::quarvel::LOGOUT, on_offline_);
  cb(true);
}

// A reply without `value` counts as no, and init then skips initAd.
bool MivoAds::is_support_init() {
  return use<Zuvoze>().sync_call(kChannel, "IS_SUPPORT_INIT_AD_SDK", map())["value"].is_true();
}

// Sends the configuration of the ad SDKs to the native side. An SDK counts when CHANNEL_AD lists
// its key and its info has a `meta`: with A and B listed and a `meta` only for A, `ad_configs`
// holds one entry. With none left the field is omitted, yet ADS_INIT still goes out.
void MivoAds::initAd() {
  Zuvoze& bridge = use<Zuvoze>();
  const Value sdks = bridge.get_sdk("CHANNEL_AD")["sdks"];
  Value params = map();
  if (!sdks.empty()) {
    const Value configs = list();
    for (const auto& [key, info] : bridge.get_sdk_infos().entries()) {
      if (contains(sdks, key) && info["meta"].truthy()) configs.push(info["meta"]);
    }
    if (!configs.empty()) params.set("ad_configs", configs);
  }
  bridge.async_call(kChannel, "ADS_INIT", params, {}, [this](bool succ, const Value& code_or_body) {
    use<Log>().debug(kTag, "ADS_INIT answered ", succ, " ", code_or_body);
  });
}

// Falls back to {video: 1} when there are no native ads or the reply is not a table. In that case
// load_ad refuses a banner with -96 before it asks the server.
void MivoAds::fill_support_ad_types() {
  const Value types =
      has_native_ads_ ? use<Zuvoze>().sync_call(kChannel, "ADS_SUPPORT_AD_TYPES", map()) : Value();
  support_ad_types_ = types.is_table() ? types : map({{"video", 1}});
}

// The common gate for native load, show and close. Where native ads are missing, the callback gets
// the same shape as a native failure (false, code, body), so the handlers in load_native, show_ad
// and close_ad need no separate path for it.
void MivoAds::send(std::string_view command, const Value& record, int unavailable_code, Callback cb) {
  if (!has_native_ads_) {
    const Value body = error_body(unavailable_code, "no native ads on this system");
    use<HostCalls>().answer_later(std::move(cb), {false, unavailable_code, body, Value()});
    return;
  }
  use<Zuvoze>().async_call(kChannel, command, record, {}, std::move(cb));
}

void MivoAds::commit(std::string_view event, const Value& record, bool is_priority_high) {
  use<QualityLog>().commit_event(event, record, is_priority_high);
}

void MivoAds::query_list(Callback cb) { ad_server_.query_list(std::move(cb)); }

// Runs when the player comes online. Every listed ad goes through the full load_ad path, so a
// later show_ad finds its type in load_succ_result_. Outcomes are only logged.
void MivoAds::preload() {
  query_list([this](bool succ, const Value& ads) {
    if (!succ) return use<Log>().debug(kTag, "no ads listed, nothing pre-loaded");
    for (const Value& ad : ads.items()) {
      load_ad(ad, [this](Args outcome) { use<Log>().debug(kTag, "pre-load answered ", outcome[0]); });
    }
  });
}

void MivoAds::logout_channel() { use<Zuvoze>().logout(kChannel, map()); }

void MivoAds::load_ad(const Value& params, Callback cb) {
  // Checked before anything is built or committed: this refusal answers within the call itself and
  // leaves no quality event.
  if (!use<Profile>().get_player_token().has_text()) {
    cb(false, Status::AD_ERR_NO_TOKEN, error_body(Status::AD_ERR_NO_TOKEN, "没有用户角色token"), Value());
    return;
  }
  const Value given = table_or_empty(params);
  auto load = std::make_shared<Load>();
  load->ad_id = given["id"];
  load->id = id_text(load->ad_id, "the ad id");
  // A missing type means video. An ad type given as something other than text is turned into text,
  // so that the comparisons below work on strings.
  load->type = given["type"].is_nil() ? std::string(kVideo) : id_text(given["type"], "the ad type");
  load->event = map({{"adId", load->ad_id}, {"adType", load->type}});
  load->cb = std::move(cb);

  // Video passes without a look at the table. Other types need an entry in it, and a refusal here
  // commits no event because the order event comes afterwards.
  if (load->type != kVideo && !support_ad_types_.has(load->type)) {
    const Value body = error_body(Status::AD_ERR_C_UNSUPPORT_TYPE, "do not support this ad type");
    return use<HostCalls>().answer_later(load->cb, {false, Status::AD_ERR_C_UNSUPPORT_TYPE, body, Value()});
  }
  commit("sdk.mivo_ads_order", load->event);
  // Set before either request starts, since fail_load reads it to choose between answering at once
  // and answering later.
  load->asked = load->type == kVideo || load->type == kBanner;
  if (load->type == kVideo) return order_video(load);
  if (load->type == kBanner) return fetch_banner_service(load);
  // Reached by a type that the native side supports but that has no server request here. With
  // {video: 1, splash: 1}, a "splash" load passes the check above and ends here with -96, answered
  // at a later tick because `asked` is still false.
  fail_load(load, Status::AD_ERR_C_UNSUPPORT_TYPE, Status::AD_ERR_C_UNSUPPORT_TYPE, "不支持的广告类型",
            "sdk.mivo_ads_load_fail");
}

// Common end for loads that fail before the native call. `code` goes to the callback and
// `body_code` into the body's err_code. An empty `event` commits nothing here, which suits callers
// that have already committed their own failure event.
void MivoAds::fail_load(const std::shared_ptr<Load>& load, int code, const Value& body_code,
                        std::string_view msg, std::string_view event) {
  // Forgets an earlier success of the same id, so that a failed reload does not leave a stale type
  // for show_ad.
  load_succ_result_.erase(load->id);
  const Values answer{false, code, error_body(body_code, msg), Value()};
  if (load->asked) {
    load->cb.apply(answer);
  } else {
    use<HostCalls>().answer_later(load->cb, answer);
  }
  if (!event.empty()) commit(event, load->event);
}

void MivoAds::order_video(const std::shared_ptr<Load>& load) {
  ad_server_.createOrder(load->ad_id, [this, load](const Value& code, const Value& record) {
    if (!is_order_success(code)) {
      commit("sdk.mivo_ads_order_fail", load->event);
      return fail_load(load, Status::AD_ERR_C_ORDER_FAIL, Status::AD_ERR_C_ORDER_FAIL, "创建订单失败");
    }
    // A success code without a record is still a failed order: there would be nothing to hand to
    // the native side.
    if (!record.is_table()) {
      commit("sdk.mivo_ads_order_fail", load->event);
      return fail_load(load, Status::AD_ERR_C_ORDER_FAIL, Status::AD_ERR_C_ORDER_FAIL, "ad detail is null");
    }
    commit("sdk.mivo_ads_order_succ", load->event);
    commit("sdk.mivo_ads_load", load->event);
    load_native(load, record);
  });
}

// The banner counterpart of order_video: it asks for a service instead of an order, but ends in
// the same load_native.
void MivoAds::fetch_banner_service(const std::shared_ptr<Load>& load) {
  ad_server_.getAdService(load->ad_id, [this, load](const Value& code, const Value& record) {
    if (!is_order_success(code)) {
      commit("sdk.mivo_ads_get_service_fail", load->event);
      return fail_load(load, Status::AD_ERR_C_AD_SERVICE_FAIL, Status::AD_ERR_C_AD_SERVICE_FAIL,
                       "get ad service fail");
    }
    if (!record.is_table()) {
      commit("sdk.mivo_ads_get_service_fail", load->event);
      // The call's code and the body's differ here, as callers have always seen them.
      return fail_load(load, Status::AD_ERR_C_AD_SERVICE_FAIL, Status::AD_ERR_C_ORDER_FAIL,
                       "ad service is null");
    }
    commit("sdk.mivo_ads_get_service_succ", load->event);
    commit("sdk.mivo_ads_load", load->event);
    load_native(load, record);
  });
}

void MivoAds::load_native(const std::shared_ptr<Load>& load, const Value& record) {
  // On Android the bridge writes the command into `type`.
  record.set("ad_type", record["type"]);
  // Refused here, before the native side sees the record. The server request has already gone out
  // by now, so fail_load answers at once.
  if (record["service"] == kWechatGame) {
    return fail_load(load, Status::AD_ERR_C_ORDER_FAIL, Status::AD_ERR_C_ORDER_FAIL,
                     "do not support ad from wechat_game", "sdk.mivo_ads_load_fail");
  }
  // Taken before the call, because `type` may no longer hold the ad's type by the time the reply
  // comes.
  const Value ad_type = record["ad_type"];
  send("ADS_LOAD", record, Status::AD_LOAD_ERR, [this, load, ad_type](Args reply) {
    // A success carries its body second, a failure third, after the code. Without native ads the
    // reply is (false, 10100, body), so the event gets code 10100 and the message "no native ads
    // on this system".
    const Value body = reply[0].truthy() ? reply[1] : reply[2];
    if (reply[0].truthy()) {
      load->event.set("code", body["status"]);
      // A truthy reply alone does not mean loaded: only status 10103 records the type. Other
      // statuses still reach the callback but leave load_succ_result_ as it was.
      if (body["status"] == Status::AD_LOAD_SUCC) {
        // Stores the type from the server's record, not the one that the caller asked for.
        load_succ_result_[load->id] = to_text(ad_type);
        commit("sdk.mivo_ads_load_succ", load->event);
      }
    } else {
      load_succ_result_.erase(load->id);
      load->event.set("code", body["err_code"]);
      if (body.has("err_msg")) load->event.set("message", body["err_msg"]);
      commit("sdk.mivo_ads_load_fail", load->event);
    }
    load->cb.apply(reply);
  });
}

void MivoAds::show_ad(const Value& params, Callback cb) {
  commit("sdk.mivo_ads_show", params);
  const Value record = table_or_empty(params);
  record.set("cutout", use<Sysinfo>().cutout());
  const std::string id = to_text(record["id"]);
  send("ADS_SHOW", record, Status::AD_SHOW_ERR, [this, record, id, cb](Args reply) {
    if (!reply[0].truthy()) {
      commit("sdk.mivo_ads_show_fail", record);
      cb.apply(reply);
      return;
    }
    // Looked up when the reply arrives, not when the show starts. An id without a recorded load is
    // treated as a video, so its completion is still reported to the ad server.
    const auto loaded = load_succ_result_.find(id);
    const std::string type = loaded == load_succ_result_.end() ? std::string(kVideo) : loaded->second;
    const Value status = reply[1]["status"];
    if (type == kBanner) {
      if (status == Status::AD_SHOW_START) commit("sdk.mivo_ads_show_start", record, true);
    } else if (type == kVideo) {
      if (status == Status::AD_SHOW_COMPLETED) {
        commit("sdk.mivo_ads_show_succ", record, true);
        // The callback is handed to notifyFinish with attempt number 1 and is not applied here, so
        // success reaches the game through the ad server's answer. Falling through to the last
        // line would answer it twice.
        return ad_server_.notifyFinish(reply[1], 1, cb);
      }
      if (status == Status::AD_SHOW_START) commit("sdk.mivo_ads_show_start", record, true);
    } else {
      use<Log>().warn(kTag, "show of an ad of type ", type);
    }
    cb.apply(reply);
  });
}

Value MivoAds::get_status(const Value& params) {
  // An empty record stands for both no native ads and no reply, so callers can index the result
  // without a nil check.
  if (!has_native_ads_) return map();
  const Value reply = use<Zuvoze>().sync_call(kChannel, "ADS_STATUS", table_or_empty(params));
  return reply.is_nil() ? map() : reply;
}

void MivoAds::close_ad(const Value& params, Callback cb) {
  commit("sdk.mivo_ads_close", params);
  const Value record = table_or_empty(params);
  // The default is video, as in load_ad, so a close that names no type is refused. Callers must
  // pass "banner" explicitly.
  if (record["type"].is_nil()) record.set("type", kVideo);
  if (record["type"] != kBanner) {
    commit("sdk.mivo_ads_close_fail", record);
    const Value body = error_body(Status::AD_CLOSE_FAIL, "不支持的广告类型，close操作只支持banner广告");
    use<HostCalls>().answer_later(std::move(cb), {false, -1, body, Value()});
    return;
  }
  send("ADS_CLOSE", record, Status::AD_CLOSE_FAIL, [this, record, cb](Args reply) {
    if (!reply[0].truthy()) {
      commit("sdk.mivo_ads_close_fail", record);
    } else if (reply[1]["status"] == Status::AD_SHOW_CLOSE) {
      commit("sdk.mivo_ads_close_succ", record);
    }
    cb.apply(reply);
  });
}

void MivoAds::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("status", status_table());
  exports.function("load_ad", &MivoAds::load_ad);
  exports.function("show_ad", &MivoAds::show_ad);
  exports.function("get_status", &MivoAds::get_status);
  exports.function("close_ad", &MivoAds::close_ad);
  exports.function("query_list", &MivoAds::query_list);
  // These three go straight to the ad server, past the token check, the quality events and
  // load_succ_result_ that load_ad and show_ad maintain.
  exports.function("createOrder", [this](const Value& id, Callback cb) { ad_server_.createOrder(id, cb); });
  exports.function("getAdService", [this](const Value& id, Callback cb) { ad_server_.getAdService(id, cb); });
  exports.function("notifyFinish", [this](const Value& body, int attempt, Callback cb) {
    ad_server_.notifyFinish(body, attempt, cb);
  });
  // Builds a new table of the form {id: {ad_type: type}} on each read, so changes made to it do
  // not reach load_succ_result_.
  exports.variable("load_succ_result", [this] {
    Value loaded = map();
    for (const auto& [id, type] : load_succ_result_) loaded.set(id, map({{"ad_type", type}}));
    return loaded;
  });
  exports.variable("support_ad_types", [this] { return support_ad_types_; });
  exports.function("initAd", &MivoAds::initAd);
  exports.function("fill_support_ad_types", &MivoAds::fill_support_ad_types);
  exports.function("is_support_init", &MivoAds::is_support_init);
}

}  // namespace vuvodez
