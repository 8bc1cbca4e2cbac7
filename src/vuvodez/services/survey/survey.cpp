#include "vuvodez/services/survey/survey.h"

#include <memory>
#include <string>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "survey#survey";
constexpr std::string_view kService = "game-adapter";
constexpr std::string_view kCanceled = "canceled by user!";

// The status of one survey page, from its request to its close.
struct Submission {
  bool success = false;
  int64_t result_code = -1;
  std::string result_msg{kCanceled};
  bool has_message = false;
  bool is_closed = false;
  Callback redirect_listener;
};

}  // namespace

void Survey::load() { use<Config>().register_service(kService); }

void Survey::post(std::string_view path, const Value& body, Callback cb) {
  Config& config = use<Config>();
  const Value params =
      map({{"headers", map({{"tiklo-Token", use<Profile>().get_player_token()}})}, {"acceptable", CT_JSON}});
  use<HttpClient>().post(config.get_config(kService).text() + std::string(path), params, CT_JSON, body,
                         [cb = std::move(cb)](const Value& response) {
                           const Value reply = response["body"];
                           const Value code = reply["code"];
                           if (response["status"] == 200 && (code == 0 || code == 200)) {
                             cb(true, reply);
                           } else if (response["status"] == 200) {
                             cb(false, code, reply["message"].or_if_nil(""));
                           } else {
                             cb(false, code.or_if_nil(response["status"]), reply["message"].or_if_nil(""));
                           }
                         });
}

void Survey::get_survey_list(Callback cb) {
  const Value token = use<Profile>().get_player_token();
  if (token.is_nil()) {
    cb(false, 0, "角色登录游戏后才能获取问卷");
    return;
  }
  if (token.text().empty()) {
    cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_PLAYER_TOKEN_INVALID,
       "get_survey_list failed, for tiklo-token is nil, should call this method after set role info!");
    return;
  }
  post("/survey/list", map({{"lang", use<Config>().get_config(config_key::LANG)}}),
       [this, cb = std::move(cb)](Args answer) {
         if (answer[0].truthy()) {
           cb(true, answer[1]["data"]);
           return;
         }
         use<Log>().warn(kTag, "survey list failed: ", answer[1], " ", answer[2]);
         cb(false, answer[1], answer[2]);
       });
}

void Survey::show_survey(const Value& resource_id, Callback cb, const Value& screen_orientation) {
  const Value token = use<Profile>().get_player_token();
  if (!token.has_text()) {
    cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_PLAYER_TOKEN_INVALID,
       "get_survey_detail failed. tiklo-token is nil, should call this method after set role info!");
    return;
  }
  const Value body =
      map({{"lang", use<Config>().get_config(config_key::LANG)}, {"resource_id", resource_id}});
  post("/survey/detail", body, [this, cb, screen_orientation](Args answer) {
    if (answer[0].truthy()) {
      open_page(answer[1], cb, screen_orientation);
    } else if (answer[1] == kAlreadyAnswered) {
      cb(true, answer[2]);
    } else {
      use<Log>().warn(kTag, "survey detail failed: ", answer[1], " ", answer[2]);
      cb(false, answer[1], answer[2]);
    }
  });
}

bool Survey::is_form_response(const Value& address) const {
  const std::string prefix = concat("https://", settings().survey_forms_host, "/forms");
  return address.text().starts_with(prefix) && address.text().ends_with("formResponse");
}

// Each page keeps its own status, hears only its own messages and is closed only while it shows.
void Survey::open_page(const Value& detail, Callback cb, const Value& screen_orientation) {
  const auto submission = std::make_shared<Submission>();
  const Callback on_message = [this, submission](const Value& message) {
    const Value args = message["args"];
    if (submission->has_message || args["type"] != "survey") return;
    submission->has_message = true;
    const bool success = args["status"] == "success";
    submission->success = success;
    submission->result_code = success ? 0 : -1;
    submission->result_msg = success ? "submit success!" : "submit err!";
    use<WebView>().close();
  };
  const Callback on_close = [this, submission, cb] {
    if (submission->is_closed) return;
    submission->is_closed = true;
    if (submission->redirect_listener) {
      use<Topics>().unsubscribe(topic::WEBVIEW_URL_REDIRECT, submission->redirect_listener);
      submission->redirect_listener = {};  // It holds this page's callbacks.
    }
    if (submission->success) {
      cb(true, submission->result_msg);
    } else {
      cb(false, submission->result_code, submission->result_msg);
    }
  };
  if (use<WebQueue>().ignores(detail["url"].text())) {
    // The queue takes an address only once at a time, so this survey has no page of its own: it ends with
    // the one that shows, as a page that closed without a result.
    use<Log>().info(kTag, "the survey page already shows: ", mask_secrets(detail["url"]));
    use<Topics>().subscribe_once(topic::WEBVIEW_CLOSE, [on_close] { on_close(); });
    return;
  }
  const auto is_showing = [this, on_close] {
    const auto current = use<WebQueue>().current_show_webview();
    return current && current->on_close_callback == on_close;
  };
  if (closes_on_redirect_ && detail["service"] == "google") {
    submission->redirect_listener = [this, submission, is_showing](const Value& redirect) {
      if (submission->is_closed || !is_showing() || !is_form_response(redirect["url"])) return;
      submission->success = true;
      submission->result_code = 0;
      submission->result_msg = "google survey submit success!";
      use<Timer>().once(kCloseDelay, [this, is_showing] {
        if (is_showing()) use<WebView>().close();
      });
    };
    use<Topics>().subscribe(topic::WEBVIEW_URL_REDIRECT, submission->redirect_listener);
  }

  const Value injection = map();
  for (const std::string& host : settings().survey_hosts) injection.set(host, map());
  const Value orientation = screen_orientation.or_if_nil(detail["screen_orientation"].or_if_nil("portrait"));
  use<WebView>().open(detail["url"], injection,
                      map({{"compactMode", true}, {"screen_orientation", orientation}}), on_message,
                      on_close);
}

void Survey::describe(Exports& exports) {
  exports.function("get_survey_list", &Survey::get_survey_list);
  exports.function("show_survey", &Survey::show_survey);
  exports.function("enable_close_on_google_redirect", &Survey::enable_close_on_google_redirect);
}

}  // namespace vuvodez
