/*
 * Collects the attribution in up to two steps and hands the outcome to `upload_`. `call_native`
 * asks the native side; a finished dictionary goes straight to the upload, while a token first
 * goes to Apple's service through `request_apple_service`. Each step has its own retry counter,
 * and a step that runs out of tries records an error and still uploads. The steps share `record_`,
 * which `upload_` was built with, so `update` has to come before `request_platform_service`.
 */
#include "vuvodez/vendors/attribution/search_ads.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kChannel = "ASA";
constexpr std::string_view kIadEntry = "Version3.1";
constexpr int kHttpOk = 200;

// These two statuses lead to another attempt while tries remain; another status that is not 200
// ends the exchange at once.
bool is_retried_status(const Value& status) { return status == 404 || status == 500; }

Value error_table() {
  using namespace asa_error;  // NOLINT
  return map({VUVODEZ_NAMED(TOKEN), VUVODEZ_NAMED(ASA_INFO_HIGH), VUVODEZ_NAMED(ASA_INFO_LOW),
              VUVODEZ_NAMED(LESS_IOS_10), VUVODEZ_NAMED(UPLOAD_PLATFORM_FAIL)});
}

}  // namespace

// The address from the settings is only the starting value: `update_apple_service_url` can replace
// it later.
SearchAds::SearchAds(Sdk& sdk)
    : Vendor(sdk, std::string(kChannel), operations_of<SearchAds>()),
      apple_service_url_(sdk.settings().apple_attribution_url) {}

void SearchAds::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  asa_action();
  cb(true);
}

void SearchAds::asa_action() {
  if (use<Config>().is_multi_region() || !on_ios()) return;
  call_native();
}

Values SearchAds::get_mock_attribution() const { return {is_mock_on_, mock_value_, apple_service_url_}; }

// Rewrites all five fields on each call, so a field left out of the argument is set to nil:
// `update({.info = info})` also clears the error codes of an earlier run. A value of the wrong
// type becomes nil too, for instance an `errorCode` that arrives as text.
void SearchAds::update(const Update& update) {
  // `data` shares its table with `record_`, so the writes below need no second `set` on the
  // record.
  Value data = record_["data"];
  if (!data.is_table()) {
    data = map();
    record_.set("data", data);
  }
  data.set("asaToken", update.token.has_text() ? update.token : Value());
  data.set("asaInfo", update.info.is_table() ? update.info : Value());
  record_.set("error_code", update.error_code.is_number() ? update.error_code : Value());
  record_.set("sub_error_code", update.sub_error_code.is_number() ? update.sub_error_code : Value());
  record_.set("sub_error_msg", update.sub_error_msg.is_text() ? update.sub_error_msg : Value());
}

void SearchAds::call_native() {
  // The three callbacks start the call, take its answer, and handle an answer that did not come in
  // time.
  wait_bounded(
      sdk(),
      [this](Callback on_answer) {
        use<Zuvoze>().async_call(kChannel, "ASYNC_GET_ASA_INFO", map(), {}, on_answer);
      },
      [this](bool succ, const Value& code_or_body, const Value& body) {
        on_native_answer(succ, code_or_body, body);
      },
      [this] {
        use<Stat>().stat_action("asa_call_native_timeout", {}, false);
        call_native_retry_action({}, true);
      });
}

void SearchAds::on_native_answer(bool succ, const Value& code_or_body, const Value& body) {
  // A failure of the bridge itself counts as a failure of no known kind.
  const Value reply =
      succ ? table_or_empty(code_or_body) : map({{"succ", false}, {"errorCode", code_or_body}});
  if (!reply["succ"].is_true()) {
    // This one kind of failure is not retried. It is recorded as LESS_IOS_10 and uploaded at once,
    // and the tries are restored.
    if (reply["type"] != "iAdNotSupport") return call_native_retry_action(reply, false);
    native_retries_.reset();
    update({.error_code = asa_error::LESS_IOS_10});
    return request_platform_service();
  }
  native_retries_.reset();
  const Value data = reply["data"];
  // The dictionary is looked for first, so a reply that holds both it and a token does not go to
  // Apple's service.
  if (!data["asaInfo"].is_nil()) {
    const Value info = data["asaInfo"];
    // Writes into the table that `info` shares, so the value must be replaced before `update`
    // records it.
    if (is_mock_on_ && info[kIadEntry].is_table()) info[kIadEntry].set("iad-attribution", mock_value_);
    update({.info = info});
    return request_platform_service();
  }
  if (data["asaToken"].has_text()) return request_apple_service(data["asaToken"].text());
}

void SearchAds::call_native_retry_action(const Value& failure, bool is_timeout) {
  // After a timeout the next call starts at once, since the wait has already been spent; after a
  // failure that was answered, it starts `kAttributionStepWait` later.
  if (native_retries_.take()) {
    if (is_timeout) return call_native();
    use<Timer>().once(kAttributionStepWait, [this] { call_native(); });
    return;
  }
  // A timeout carries no failure table, hence no sub-code or message.
  if (is_timeout) {
    update({.error_code = asa_error::ASA_INFO_LOW});
  } else {
    // A failure of an unknown kind is taken for one of the older data, so that it is not reported as a
    // success.
    const int code = failure["type"] == "asaToken" ? asa_error::TOKEN : asa_error::ASA_INFO_LOW;
    update(
        {.error_code = code, .sub_error_code = failure["errorCode"], .sub_error_msg = failure["errorMsg"]});
  }
  request_platform_service();
}

// The lambdas hold their own copies of the token, because the answer, the timeout and a later
// retry run after this call has returned. The address is read when the request starts, so a retry
// uses the latest one.
void SearchAds::request_apple_service(const std::string& token) {
  wait_bounded(
      sdk(),
      [this, token](Callback on_answer) {
        const Value params = map({{"acceptable", CT_JSON}, {"trace", true}});
        use<HttpClient>().post(apple_service_url_, params, "text/plain", token, on_answer);
      },
      [this, token](const Value& response) { on_apple_answer(token, response); },
      [this, token] {
        use<Stat>().stat_action("asa_req_apple_timeout", {}, false);
        request_apple_service_retry_action(token, {}, true);
      });
}

void SearchAds::on_apple_answer(const std::string& token, const Value& response) {
  const Value status = response["status"];
  if (status == kHttpOk) {
    const Value body = response["body"];
    if (is_mock_on_ && body.is_table()) body.set("attribution", mock_value_);
    apple_retries_.reset();
    // A 200 whose body is not a table is still a success: it is recorded with the token, an empty
    // `asaInfo` and no error code.
    update({.token = token, .info = body.is_table() ? body : map()});
    return request_platform_service();
  }
  if (is_retried_status(status)) return request_apple_service_retry_action(token, status, false);
  apple_retries_.reset();
  // A status of 400, for example, is recorded as error 10001 with sub-code 400 and uploaded
  // without another try.
  update({.token = token, .error_code = asa_error::ASA_INFO_HIGH, .sub_error_code = status});
  request_platform_service();
}

void SearchAds::request_apple_service_retry_action(const std::string& token, const Value& status,
                                                   bool is_timeout) {
  if (apple_retries_.take()) {
    if (is_timeout) return request_apple_service(token);
    use<Timer>().once(kAttributionStepWait, [this, token] { request_apple_service(token); });
    return;
  }
  // The token stays, so that the server can ask Apple itself.
  update({.token = token, .error_code = asa_error::ASA_INFO_HIGH, .sub_error_code = status});
  // Called only when the tries are used up, and before the upload; a status refused at once, in
  // `on_apple_answer`, does not come here.
  upload_.final_report();
  request_platform_service();
}

void SearchAds::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("ERROR_CODE", error_table());
  exports.function("asa_action", &SearchAds::asa_action);
  exports.function("get_mock_attribution", &SearchAds::get_mock_attribution);
  exports.function("update_mock_attribution_option", &SearchAds::update_mock_attribution_option);
  exports.function("update_mock_attribution_value", &SearchAds::update_mock_attribution_value);
  exports.function("update_apple_service_url", &SearchAds::update_apple_service_url);
  exports.function("call_native", &SearchAds::call_native);
  exports.function("call_native_retry_action", &SearchAds::call_native_retry_action);
  exports.function("request_apple_service", &SearchAds::request_apple_service);
  exports.function("request_apple_service_retry_action", &SearchAds::request_apple_service_retry_action);
  exports.function("request_platform_service", &SearchAds::request_platform_service);
  // This step belongs to `upload_`, so a lambda forwards it where the others are bound as methods.
  exports.function("request_platform_service_retry_action",
                   [this](const Value& code, const Value& msg, bool is_timeout) {
                     upload_.request_platform_service_retry_action(code, msg, is_timeout);
                   });
}

}  // namespace vuvodez
