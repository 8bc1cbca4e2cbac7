/*
 * Sends JSON requests to the ad server and turns the replies into callbacks with a code and a
 * record. Every request goes through `post`, which adds the address and the token and makes sure
 * the reply body can be read as a map. The methods above it differ in how they judge a reply: by
 * HTTP status alone, by status and body code, or by a body code that may be missing.
 * `notifyFinish` also repeats itself until the server accepts or the attempts run out.
 */
#include "vuvodez/vendors/ads/ad_server.h"

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_mivoads#";
constexpr int kHttpOk = 200;

// Both 0 and 200 mean success in a reply body, so callers of `request_record` may receive either.
bool is_success_code(const Value& code) { return code == 0 || code == kHttpOk; }

// A status that no caller could take for success.
Value failure_code(const Value& status) {
  // A caller that tests for 0 or 200 must not be misled by a failure, so those two become -1, as
  // does anything that is not a number. For example, 404 and 10001 pass unchanged, while 0 and a
  // missing code give -1.
  return is_success_code(status) || !status.is_number() ? -1 : status;
}

Value record_or_nil(const Value& data) { return data.is_table() ? data : Value(); }

}  // namespace

// Only the configured base address is lowercased; `request` is appended as it stands.
void AdServer::post(std::string_view request, const Value& body, Callback on_reply) const {
  const std::string url =
      concat(to_lower(to_text(sdk_.use<Config>().get_config("ad-server"))), "/client_api/", request);
  // Without a token the header is left out.
  const Value token = sdk_.use<Profile>().get_player_token();
  const Value params =
      map({{"acceptable", CT_JSON}, {"headers", map({{"tiklo-Token", token.has_text() ? token : Value()}})}});
  sdk_.use<HttpClient>().post(url, params, CT_JSON, body, [on_reply](const Value& response) {
    // Replacing a body that is not a map with an empty one lets the reply handlers index it
    // without a check of their own.
    const Value reply = response["body"];
    on_reply(response["status"], reply.is_map() ? reply : map());
  });
}

void AdServer::query_list(Callback cb, Callback on_failure) const {
  post("list_ad", map({{"pkg_info", sdk_.use<PackageInfo>().get_pkg_info()}}),
       [cb, on_failure](const Value& status, const Value& reply) {
         if (status != kHttpOk) {
           // The raw status goes to `on_failure` before `cb` hears of the failure, and it is not
           // passed through `failure_code`, so it may be 0.
           on_failure(status);
           cb(false, map());
           return;
         }
         cb(true, reply["data"].is_table() ? reply["data"] : list());
       });
}

void AdServer::request_record(std::string_view request, const Value& ad_id, Callback callback) const {
  // The reply handler keeps a reference to the Sdk, which must therefore outlive the request; it
  // does not depend on this object.
  Sdk& sdk = sdk_;
  post(request, map({{"id", ad_id}, {"pkg_info", sdk_.use<PackageInfo>().get_pkg_info()}}),
       [&sdk, callback](const Value& status, const Value& reply) {
         if (status != kHttpOk) {
           callback(failure_code(status), map());
           return;
         }
         // A body without a code counts as refused here: it becomes -1 and reaches the callback as
         // (-1, {}). A code of 0 or 200 is passed on as it came, with a nil record when `data` is
         // no table.
         const Value code = reply["code"].or_else(-1);
         if (is_success_code(code)) {
           callback(code, record_or_nil(reply["data"]));
           return;
         }
         sdk.use<Log>().warn(kTag, "ad server refused with code ", code, ": ", reply["message"]);
         callback(failure_code(code), map());
       });
}

void AdServer::createOrder(const Value& ad_id, Callback callback) const {
  request_record("create_order", ad_id, std::move(callback));
}

void AdServer::getAdService(const Value& ad_id, Callback callback) const {
  request_record("get_ad_service_by_id", ad_id, std::move(callback));
}

void AdServer::createOrderByStatus(const Value& ad_id, Callback callback) const {
  post("create_order", map({{"id", ad_id}, {"pkg_info", sdk_.use<PackageInfo>().get_pkg_info()}}),
       [callback](const Value& status, const Value& reply) {
         if (status != kHttpOk) {
           callback(failure_code(status), map());
           return;
         }
         // A refusal in the body is no order, though this road once took it for one.
         if (reply.has("code") && !is_success_code(reply["code"])) {
           callback(failure_code(reply["code"]), map());
           return;
         }
         callback(kHttpOk, record_or_nil(reply["data"]));
       });
}

// `attempt` counts from 1 for three tries in all: 1 and 2 are followed by another, 3 is the last.
// Starting at 0 would give four.
void AdServer::notifyFinish(const Value& body, int attempt, Callback callback) const {
  const Value data = body["data"];
  const Value event = map({{"order_id", data["order_id"].or_if_nil("")},
                           {"service", data["service"].or_if_nil("")},
                           {"retry", attempt}});
  QualityLog& quality = sdk_.use<QualityLog>();
  quality.commit_event("sdk.mivo_ads_notify", event);
  // The event above is logged even when there is no order to settle.
  if (data["order_id"].is_nil() || data["service"].is_nil()) {
    callback(true, body);
    return;
  }

  post("finish_order", map({{"order_id", data["order_id"]}}),
       [this, body, attempt, callback, event](const Value& status, const Value& reply) {
         QualityLog& quality = sdk_.use<QualityLog>();
         if (status == kHttpOk && is_success_code(reply["code"])) {
           quality.commit_event("sdk.mivo_ads_notify_succ", event);
           callback(true, body);
           return;
         }
         // The next try starts straight from the reply handler, without a pause, and `callback`
         // stays silent until the outcome is final. The handler holds `this`, so the AdServer must
         // live until then.
         if (attempt < MAX_NOFITY_RETRY) return notifyFinish(body, attempt + 1, callback);
         quality.commit_event("sdk.mivo_ads_notify_fail", event);
         callback(false, kNotifyFailed, map({{"err_code", kNotifyFailed}, {"err_msg", "通知服务器失败"}}));
       });
}

}  // namespace vuvodez
