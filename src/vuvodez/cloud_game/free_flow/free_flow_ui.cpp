/*
 * Shows the pages of the free-data package in web views and turns their buttons into callbacks.
 * Each `show_` method takes the scene's content from the resource table, fills in what varies, and
 * hands it to `open`, which queues one of two local pages with the content injected. The scene
 * name, or one name for both fail forms, serves as the tag by which a page can be closed later.
 * The local page addresses come from `load`, which has to run before the first page is opened.
 */
#include "vuvodez/cloud_game/free_flow/free_flow_ui.h"

#include <memory>

#include "vuvodez/cloud_game/cloud_ui/cloud_content_normal_web.h"
#include "vuvodez/cloud_game/cloud_ui/local_pages.h"
#include "vuvodez/cloud_game/free_flow/free_flow_stat.h"
#include "vuvodez/cloud_game/free_flow/web_txt_res.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "free_flow#free_flow_ui";
// How long the two switch notices stay up before `close_later` closes them.
constexpr Seconds kNoticeTime{3};

}  // namespace

// Keeps address and path apart for both pages: `open` loads by address but keys the injected data
// by path.
void FreeFlowUi::load() {
  const LocalPage page = cloud_local_page(sdk(), "index.html");
  const LocalPage consent = cloud_local_page(sdk(), "traffic.html");
  page_url_ = page.url;
  page_path_ = page.path;
  consent_url_ = consent.url;
  consent_path_ = consent.path;
}

// Returns a private copy of the scene's content, or nil with a warning. The loop does not stop at
// a match, so of two entries for one scene the later one wins.
Value FreeFlowUi::find_content(std::string_view scene) {
  Value found;
  for (const Value& dialog : free_flow_web_txt_res()["dialog_infos"].items()) {
    if (dialog["scene"] == scene) found = dialog;
  }
  if (found.is_nil()) {
    use<Log>().warn(kTag, "do not find the content for scene >> ", scene);
    return {};
  }
  // The `show_` methods write "data" and "ext_info" into the result; without the copy those values
  // would land in the resource table itself.
  return deep_copy(found);
}

// Reads the name at the time of the call, so a later `update_data_pkg_name` affects only pages
// built after it.
Value FreeFlowUi::package_data() const { return map({{"dataPkgName", data_pkg_name_}}); }

// The one way to the web queue for all scenes. `on_button` gets the id of a pressed button as
// text; closing the page is left to the caller's handler.
void FreeFlowUi::open(const Value& dialog, bool consent_page, std::string_view tag, Callback on_button,
                      Callback on_close) {
  // The page finds its content under startupData.init_params.dialog_info.
  const Value entry =
      map({{"transparent", true}, {"startupData", map({{"init_params", map({{"dialog_info", dialog}})}})}});
  // Both paths carry the same entry, so the injection fits whichever page is chosen below.
  const Value injection = map({{page_path_, entry}, {consent_path_, entry}});
  const Callback on_js = [on_button](const Value& message) {
    // Messages that hold no button event yield no id and are ignored here.
    if (const std::optional<std::string> id = NormalWebContent::handle_btn_event(message)) on_button(*id);
  };
  const std::string& url = consent_page ? consent_url_ : page_url_;
  WebQueue& pages = use<WebQueue>();
  // The content itself decides: only the exact text "high" takes the priority road, and a missing
  // value means the normal queue.
  if (dialog["priority"] == "high") {
    pages.add_webview_priority(url, injection, cloud_page_options(), on_js, on_close, tag);
  } else {
    pages.add_webview(url, injection, cloud_page_options(), on_js, on_close, tag);
  }
}

// Asks for consent on the separate consent page. Button "1" answers true and closing the page
// answers false; other buttons do nothing. If the scene has no content, no page opens and `cb` is
// not called.
void FreeFlowUi::show_user_auth(const Value& mask, const Value& protocol_name, const Value& protocol_url,
                                Callback cb) {
  const Value dialog = find_content(FREE_FLOW_SCENE::SCENE_USER_AUTH);
  if (dialog.is_nil()) return;
  // Puts the name in title marks: "Terms" becomes "《Terms》", and nil gives "《》".
  const std::string name = concat("《", protocol_name.is_nil() ? "" : to_text(protocol_name), "》");
  dialog.set("ext_info", map({{"mobile_agreement", map({{"name", name}, {"url", protocol_url}})}}));
  dialog.set("data", map({{"phoneMask", mask}, {"dataPkgName", data_pkg_name_}}));
  // Shared by the two handlers, which outlive this method: the first to answer sets it, and the
  // other then stays silent, so `cb` runs at most once.
  auto answered = std::make_shared<bool>(false);
  Sdk* sdk = &this->sdk();
  open(
      dialog, true, FREE_FLOW_SCENE::SCENE_USER_AUTH,
      [sdk, answered, cb](const std::string& id) {
        if (id != "1") return;
        sdk->use<WebView>().close();
        if (*answered) return;
        *answered = true;
        cb(true);
      },
      [answered, cb] {
        if (*answered) return;
        *answered = true;
        cb(false);
      });
}

// `close_cb` runs only for button "1"; a page taken down by `hide_receive_loading` does not report
// through it.
void FreeFlowUi::show_receive_loading(Callback close_cb) {
  const Value dialog = find_content(FREE_FLOW_SCENE::SCENE_LOADING);
  if (dialog.is_nil()) return;
  Sdk* sdk = &this->sdk();
  open(dialog, false, FREE_FLOW_SCENE::SCENE_LOADING, [sdk, close_cb](const std::string& id) {
    if (id != "1") return;
    sdk->use<WebView>().close();
    close_cb();
  });
}

// Relies on `show_receive_loading` opening its page under this same tag.
void FreeFlowUi::hide_receive_loading() { use<WebQueue>().close_view(FREE_FLOW_SCENE::SCENE_LOADING); }

void FreeFlowUi::show_receive_success(Callback ensure_cb) {
  const Value dialog = find_content(FREE_FLOW_SCENE::SCENE_RECEIVE_SUCCESS);
  if (dialog.is_nil()) return;
  dialog.set("data", package_data());
  // Comes after the content check, so the page is counted only when it is about to be opened; the
  // button has its own action below.
  use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::FREE_FLOW_SHOW_RECEIVE_SUCC_PAGE);
  Sdk* sdk = &this->sdk();
  open(dialog, false, FREE_FLOW_SCENE::SCENE_RECEIVE_SUCCESS, [sdk, ensure_cb](const std::string& id) {
    if (id != "1") return;
    sdk->use<WebView>().close();
    sdk->use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::FREE_FLOW_SHOW_RECEIVE_SUCC_ENTER);
    ensure_cb();
  });
}

// Offers two ways on: "1" enters the game, "back" tries again. `no_msg` selects only the content;
// the handling is the same for both forms.
void FreeFlowUi::show_receive_fail(Callback retry_cb, Callback enter_game_cb, bool no_msg) {
  use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::FREE_FLOW_SHOW_RECEIVE_FAIL);
  const Value dialog =
      find_content(no_msg ? FREE_FLOW_SCENE::SCENE_RECEIVE_FAIL_NOMSG : FREE_FLOW_SCENE::SCENE_RECEIVE_FAIL);
  if (dialog.is_nil()) return;
  dialog.set("data", package_data());
  Sdk* sdk = &this->sdk();
  // Both forms share one tag, so that one replaces the other.
  open(dialog, false, FREE_FLOW_SCENE::SCENE_RECEIVE_FAIL,
       [sdk, retry_cb, enter_game_cb](const std::string& id) {
         if (id == "1") {
           // The page is closed before the callback runs, as in the other button handlers, so a
           // page opened by the callback is not the one closed here.
           sdk->use<WebView>().close();
           sdk->use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::FREE_FLOW_SHOW_RECEIVE_FAIL_ENTER);
           enter_game_cb();
         } else if (id == "back") {
           sdk->use<WebView>().close();
           sdk->use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::FREE_FLOW_SHOW_RECEIVE_FAIL_RETRY);
           retry_cb();
         }
       });
}

// Unlike the fail page above, this one offers no retry and sends no statistic action.
void FreeFlowUi::show_already_receive_fail(Callback enter_game_cb) {
  const Value dialog = find_content(FREE_FLOW_SCENE::SCENE_ALREADY_RECEIVE);
  if (dialog.is_nil()) return;
  Sdk* sdk = &this->sdk();
  open(dialog, false, FREE_FLOW_SCENE::SCENE_ALREADY_RECEIVE, [sdk, enter_game_cb](const std::string& id) {
    if (id != "1") return;
    sdk->use<WebView>().close();
    enter_game_cb();
  });
}

// Closes by tag, not by whatever view is on top, since another page may have been opened in the
// meantime; `then` runs after the close.
void FreeFlowUi::close_later(std::string_view tag, Callback then) {
  // The tag is copied into a string because the viewed text need not live until the timer fires.
  use<Timer>().once(kNoticeTime, [sdk = &sdk(), tag = std::string(tag), then] {
    sdk->use<WebQueue>().close_view(tag);
    then();
  });
}

void FreeFlowUi::show_switch_to_free_flow() {
  const Value dialog = find_content(FREE_FLOW_SCENE::SCENE_SWITCH_FREE_FLOW);
  if (dialog.is_nil()) return;
  use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::FREE_FLOW_TOAST);
  open(dialog, false, FREE_FLOW_SCENE::SCENE_SWITCH_FREE_FLOW, {});
  close_later(FREE_FLOW_SCENE::SCENE_SWITCH_FREE_FLOW, {});
}

// `close_cb` runs when the three seconds are over, not on a button.
void FreeFlowUi::show_switch_to_pay_flow(Callback close_cb) {
  const Value dialog = find_content(FREE_FLOW_SCENE::SCENE_SWITCH_PAY_FLOW);
  if (dialog.is_nil()) return;
  open(dialog, false, FREE_FLOW_SCENE::SCENE_SWITCH_PAY_FLOW, {});
  close_later(FREE_FLOW_SCENE::SCENE_SWITCH_PAY_FLOW, std::move(close_cb));
}

void FreeFlowUi::show_receive_splash(Callback enter_cb) {
  const Value dialog = find_content(FREE_FLOW_SCENE::SPLASH_4G_CTCC);
  if (dialog.is_nil()) return;
  use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::DX_GET_FREE_FLOW_PAGE);
  Sdk* sdk = &this->sdk();
  open(dialog, false, FREE_FLOW_SCENE::SPLASH_4G_CTCC, [sdk, enter_cb](const std::string& id) {
    if (id != "1") return;
    sdk->use<WebView>().close();
    sdk->use<FreeFlowStat>().stat_action(FREE_FLOW_ACTION::DX_GET_FREE_FLOW_PAGE_LOGIN_BUTTON);
    enter_cb();
  });
}

// Nil keeps the name set before, so a reply without a name does not erase it.
void FreeFlowUi::update_data_pkg_name(const Value& name) {
  if (!name.is_nil()) data_pkg_name_ = to_text(name);
}

void FreeFlowUi::describe(Exports& exports) {
  using namespace FREE_FLOW_SCENE;
  // These keys name the scenes for users of the exports; the values are the texts that
  // `find_content` compares with "scene".
  exports.constant("SCENE", map({{"SCENE_USER_AUTH", SCENE_USER_AUTH},
                                 {"SCENE_LOADING", SCENE_LOADING},
                                 {"SCENE_RECEIVE_SUCCESS", SCENE_RECEIVE_SUCCESS},
                                 {"SCENE_RECEIVE_FAIL", SCENE_RECEIVE_FAIL},
                                 {"SCENE_RECEIVE_FAIL_NOMSG", SCENE_RECEIVE_FAIL_NOMSG},
                                 {"SCENE_ALREADY_RECEIVE", SCENE_ALREADY_RECEIVE},
                                 {"SCENE_SWITCH_FREE_FLOW", SCENE_SWITCH_FREE_FLOW},
                                 {"SCENE_SWITCH_PAY_FLOW", SCENE_SWITCH_PAY_FLOW},
                                 {"SPLASH_4G_CTCC", SPLASH_4G_CTCC}}));
  exports.function("show_user_auth", &FreeFlowUi::show_user_auth);
  exports.function("show_receive_loading", &FreeFlowUi::show_receive_loading);
  exports.function("hide_receive_loading", &FreeFlowUi::hide_receive_loading);
  exports.function("show_receive_success", &FreeFlowUi::show_receive_success);
  exports.function("show_receive_fail", &FreeFlowUi::show_receive_fail);
  exports.function("show_already_receive_fail", &FreeFlowUi::show_already_receive_fail);
  exports.function("show_switch_to_free_flow", &FreeFlowUi::show_switch_to_free_flow);
  exports.function("show_switch_to_pay_flow", &FreeFlowUi::show_switch_to_pay_flow);
  exports.function("show_receive_splash", &FreeFlowUi::show_receive_splash);
  exports.function("update_data_pkg_name", &FreeFlowUi::update_data_pkg_name);
}

}  // namespace vuvodez
