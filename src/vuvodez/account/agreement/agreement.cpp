#include "vuvodez/account/agreement/agreement.h"

#include <utility>

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

namespace AGREEMENT_SERVICE {
constexpr std::string_view agreement_for_sign = "/policy/eurl_sign", agreement_for_view = "/policy/eurl";
}

constexpr std::string_view kTag = "agreement#agreement";
constexpr std::string_view kSigningCloseData = "agreement_sign";
constexpr std::string_view kSignatureAction = "mivo_agreement_close_eurl_result";
constexpr Seconds kRetryDelay = 1s;

}  // namespace

bool Agreement::handle_login_reject_error(int64_t status, const Value& mivo_token, Callback cb) {
  if (status != ERR_CODE_REJECT_FOR_AGREEMENT) return false;
  if (!use<WebView>().support_webview()) {
    use<Log>().warn(kTag, "do not has webview component, return now.");
    return false;
  }
  const std::optional<Refusal> replaced = std::exchange(pending_, Refusal{mivo_token, std::move(cb)});
  show({.is_for_signing = true});
  if (replaced) replaced->cb(false);
  return true;
}

void Agreement::show_agreement(const Value& screen_orientation, const Value& params) {
  std::string query = url::urlencode2(table_or_empty(params));
  // A signing page that this one displaces before it has opened can no longer answer its caller.
  const std::optional<Refusal> displaced = awaits_signing_page() ? std::exchange(pending_, {}) : std::nullopt;
  show({.screen_orientation = screen_orientation, .extra_query = std::move(query)});
  if (displaced) displaced->cb(false);
}

void Agreement::show(PageRequest request) {
  openings_.advance();
  waiting_ = std::move(request);
  if (!use<WebView>().is_opened()) return open_when_free();
  use<Topics>().subscribe_once(topic::WEBVIEW_CLOSE, openings_.guard([this] { open_when_free(); }));
  use<WebView>().close();
}

void Agreement::open_when_free() {
  if (use<WebView>().is_opened()) {
    return use<Timer>().once(kRetryDelay, openings_.guard([this] { open_when_free(); }));
  }
  const PageRequest request = *std::exchange(waiting_, {});
  const Value injection = transparent_injection(
      {settings().default_domain, use<Config>().get_config(config_key::SERVER_DOMAIN).text()});
  const Value options =
      map({{"compactMode", true}, {"use_cutout", true}, {"screen_orientation", request.screen_orientation}});
  Callback on_js, on_close;
  if (request.is_for_signing) {
    options.set("closeEventData", kSigningCloseData);
    on_js = [this](const Value& message) { on_message(message["args"]); };
    on_close = [this] { on_signing_page_closed(); };
  }
  use<WebView>().open(address_of(request), injection, options, on_js, on_close);
}

std::string Agreement::address_of(const PageRequest& request) const {
  using namespace AGREEMENT_SERVICE;
  Config& config = use<Config>();
  std::string address = concat(config.get_config("tesh").text(),
                               request.is_for_signing ? agreement_for_sign : agreement_for_view,
                               "?language=", url::escape(config.get_config(config_key::LANG).text()));
  const Field optional_items[] = {
      {"area", config.get_config(config_key::PUBLISH_AREA)},
      {"channel", use<PackageMeta>().get_channel()},
      {"user_location", use<UserCenter>().user_info()["location"]["userLocation"]["country"]},
      {"pkg_name", use<PackageInfo>().get_pkg_info()["pkg_name"]},
  };
  for (const Field& item : optional_items) {
    if (item.value.has_text()) address += concat('&', item.key, '=', url::escape(item.value.text()));
  }
  return request.extra_query.empty() ? address : concat(address, '&', request.extra_query);
}

void Agreement::on_message(const Value& args) {
  if (args["type"] != "agreement_result" || answer_) return;
  // A version of another kind from the page would be signed as its address; it counts as none.
  const Value version = args["version"].is_text() || args["version"].is_number() ? args["version"] : Value();
  answer_ = AgreementResult{args["result"], version};
  count("mivo_agreement_result", args["version"], args["result"]);
  use<WebView>().close();
}

void Agreement::on_signing_page_closed() {
  const AgreementResult answer = std::exchange(answer_, {}).value_or(AgreementResult());
  // A page that made way for a later refusal's own settles nothing.
  if (awaits_signing_page() || !pending_) return;

  const Refusal refusal = *std::exchange(pending_, {});
  if (answer.result.is_true()) {
    record_signature(refusal, answer.url_version);
    count("mivo_agreement_close_request_eurl", answer.url_version, answer.result);
  } else {
    refusal.cb(false);
    count("mivo_agreement_close_skip_eurl", answer.url_version, answer.result);
  }
}

void Agreement::record_signature(const Refusal& refusal, const Value& version) {
  const Value request = map({{"version", to_text(version.or_if_nil(0))},
                             {"pkg_info", use<PackageInfo>().get_pkg_info()},
                             {"location_info", use<UserCenter>().user_info()["location"]}});
  auto on_reply = [this, cb = refusal.cb, version](const GatewayReply& reply) {
    cb(reply.has_code_zero());
    if (reply.has_code_zero()) return count(kSignatureAction, true, version);
    const Value message = reply.answered ? reply.message() : "http error";
    use<Log>().warn(kTag, "eurl_signed failed, code: ", reply.status, ", msg: ", message);
    count(kSignatureAction, false, concat(reply.status, '-', message));
  };
  use<GatewayRequests>().post_logined_as(refusal.token, "/eurl_signed", request, on_reply);
}

void Agreement::count(std::string_view action, const Value& type, const Value& result) const {
  use<Stat>().stat_action(action, type, result, map({{STAT_KEY::IS_PRIORITY_HIGH, true}}));
}

void Agreement::describe(Exports& exports) {
  using namespace AGREEMENT_SERVICE;
  exports.function("handle_login_reject_error", &Agreement::handle_login_reject_error);
  exports.function("show_agreement", &Agreement::show_agreement);
  exports.constant("ERR_CODE_REJECT_FOR_AGREEMENT", ERR_CODE_REJECT_FOR_AGREEMENT);
  exports.constant("AGREEMENT_SERVICE",
                   map({VUVODEZ_NAMED(agreement_for_sign), VUVODEZ_NAMED(agreement_for_view)}));
}

}  // namespace vuvodez
