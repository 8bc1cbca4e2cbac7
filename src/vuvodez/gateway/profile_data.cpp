// Profile: the account's record, and the service's pages.
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr size_t kMaxUserIds = 30;

bool has_succeeded(const Value& response) {
  return response["status"] == 200 && response["body"]["code"] == 0;
}

}  // namespace

Value Profile::request_params(std::string_view token_header, const Value& token) {
  return map({{"acceptable", CT_JSON}, {"headers", map({{token_header, token}})}});
}

Value Profile::account_params() {
  return request_params("Mivo-Token", use<Session>().USER_INFO.get("token"));
}

void Profile::post(std::string_view key, const Value& body, Callback on_response) {
  use<HttpClient>().post(*tesh_url(key), account_params(), CT_JSON, body, std::move(on_response));
}

Callback Profile::record_keeper(ReplyCode code, Callback cb) {
  return [this, code, cb = std::move(cb)](const Value& response) {
    const Value body = response["body"];
    const bool is_bare_record = response["status"] == 200 && body.is_table() && !body.has("code");
    if (!has_succeeded(response) && !(is_bare_record && code == ReplyCode::kOptional)) return cb(false);
    body.erase("code");
    body.erase("message");
    record_ = body;
    return cb(true, body);
  };
}

void Profile::get_info(Callback cb) {
  use<HttpClient>().get(*tesh_url("info"), account_params(),
                        record_keeper(ReplyCode::kOptional, std::move(cb)));
}

void Profile::set_info(const Value& name, const Value& gender, const Value& birthday, const Value& bio,
                       Callback cb) {
  post("info", map({{"name", name}, {"gender", gender}, {"birthday", birthday}, {"bio", bio}}),
       record_keeper(ReplyCode::kOptional, std::move(cb)));
}

void Profile::update_location(const Value& longitude, const Value& latitude, Callback cb) {
  post("location", map({{"longitude", longitude}, {"latitude", latitude}}),
       record_keeper(ReplyCode::kOptional, std::move(cb)));
}

void Profile::set_avatar(const Value& source, const Value& id, Callback cb) {
  post("set_avatar", map({{"source", source}, {"id", id}}),
       record_keeper(ReplyCode::kRequired, std::move(cb)));
}

void Profile::user_infos(const Value& ids, Callback cb) {
  require(ids.is_table(), "ids should be string array");
  require(!ids.empty() && ids.size() <= kMaxUserIds, "ids amount should not larger then 30");
  post("user_infos", map({{"ids", ids}}), [cb](const Value& response) {
    has_succeeded(response) ? cb(true, response["body"]["infos"]) : cb(false);
  });
}

void Profile::edit(bool is_webview, const std::optional<std::string>& package) {
  open_logged_in(service_root() + (package ? "#!/home?package=" + *package : ""), is_webview, "EDITOR_ERROR");
}

void Profile::open_login_url(std::string_view url, bool is_webview) {
  open_logged_in(std::string(url), is_webview, "WEB_LOGIN_ERROR");
}

void Profile::open_logged_in(std::string target, bool is_webview, std::string_view failure_text_name) {
  const Callback open = [this, target = std::move(target), is_webview,
                         failure_text_name](const Value& response) {
    const Value login_token = response["body"]["login_token"];
    if (!has_succeeded(response) || !login_token.has_text()) {
      return use<Topics>().publish(TESH_TOPIC, use<ResultTexts>().tesh(failure_text_name));
    }
    const Value page =
        url::url_query(*tesh_url("login_cb"), map({{"login_token", login_token}, {"cb", target}}));
    is_webview ? use<WebView>().open(page) : use<Sysinfo>().open_url(page);
  };
  use<HttpClient>().get(*tesh_url("login_token"), account_params(), open);
}

void Profile::describe_data(Exports& exports) {
  exports.function("get_info", &Profile::get_info);
  exports.function("set_info", &Profile::set_info);
  exports.function("update_location", &Profile::update_location);
  exports.function("set_avatar", &Profile::set_avatar);
  exports.function("info", &Profile::info);
  exports.function("user_infos", &Profile::user_infos);
  exports.function("edit", &Profile::edit);
  exports.function("open_login_url", &Profile::open_login_url);
  exports.constant("GENDER_UNKNOWN", GENDER_UNKNOWN);
  exports.constant("GENDER_MALE", GENDER_MALE);
  exports.constant("GENDER_FAMALE", GENDER_FAMALE);
  exports.constant("TESH_TOPIC", TESH_TOPIC);
}

}  // namespace vuvodez
