/*
 * Turns the scene records of CloudTextWeb into contents for a web page: the page's address, the
 * record as its start data and, where steps are bound, a callback for the page's messages. A
 * builder opens Buttons for a scene, may change the record, binds lists of steps to button ids and
 * takes content() last. A message from the page goes through handle_btn_event, which extracts the
 * button id, and the steps bound to that id run in order. load() must run first, as it fills the
 * address. Steps keep a pointer to the Sdk, which therefore has to outlive the contents.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_content_normal_web.h"

#include <functional>
#include <map>
#include <vector>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_text_web.h"
#include "vuvodez/cloud_game/cloud_ui/local_pages.h"
#include "vuvodez/cloud_game/cloud_ui/size_text.h"
#include "vuvodez/cloud_game/cloud_ui_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/web_view.h"

namespace vuvodez {
namespace {

constexpr std::string_view kErrorPattern = "(%s-%s)";
// Full-width brackets, used only by get_cloud_error_with_reason; the other suffixes made by
// error_suffix take the plain ones above.
constexpr std::string_view kReasonPattern = "（%s-%s）";

using Step = std::function<void()>;

}  // namespace

// The buttons of one record: for each id the steps, in order. A record shown as a tip closes no page.
class NormalWebContent::Buttons {
 public:
  Buttons(NormalWebContent& owner, Value record) : owner_(owner), record_(std::move(record)) {}

  // Refers to the held record itself, so an entry erased through it is also missing from the start
  // data that content() hands out.
  const Value& record() const { return record_; }
  // Appends to the record's message; one without a message gets the text alone.
  void append_to_message(std::string_view text) const {
    // A scene without a record is nil and not a table. Leaving it alone lets content() still
    // answer nil.
    if (record_.is_table()) record_.set("message", concat(record_["message"].text(), text));
  }

  // Returns itself so that calls can be chained. An id should be bound once: emplace keeps the
  // first list and ignores a second one for the same id.
  Buttons& on(std::string id, std::vector<Step> steps) {
    handlers_->emplace(std::move(id), std::move(steps));
    return *this;
  }
  // Every other reply, a message without a button included.
  Buttons& otherwise(std::vector<Step> steps) {
    *fallback_ = std::move(steps);
    return *this;
  }

  // The record's type is read when the step is made, not when it runs. For a tip the step stays in
  // the list but does nothing, so builders can put close() first without asking what kind of
  // record they have.
  Step close() const {
    const bool is_tip = record_["type"] == "tips";
    // Like the other steps, this captures the address of the Sdk and not this object. A Buttons is
    // a local of its builder and is gone when the page replies.
    return [sdk = &owner_.sdk(), is_tip] {
      if (!is_tip) sdk->use<WebView>().close();
    };
  }
  Step exit() const {
    return [sdk = &owner_.sdk()] { sdk->use<CloudAdapter>().exit_app(); };
  }
  Step local() const {
    return [sdk = &owner_.sdk()] { sdk->use<CloudAdapter>().run_local_game(); };
  }
  // Goes through CloudGameFacade, where exit() asks CloudAdapter to leave the app. The error pages
  // pass false, the confirmed exit passes true.
  Step leave(bool force) const {
    return [sdk = &owner_.sdk(), force] { sdk->use<CloudGameFacade>().exit_cloud_game(force, map()); };
  }
  // The name is kept as a view, without copying its characters, so it must outlive the content.
  // The builders pass string literals, which do.
  Step stat(std::string_view name) const {
    return [sdk = &owner_.sdk(), name] { sdk->use<CloudStat>().stat_action(name); };
  }
  // The same as stat, but sent through CloudAdapter; the two are not interchangeable where the
  // figures matter.
  Step cstat(std::string_view name) const {
    return [sdk = &owner_.sdk(), name] { sdk->use<CloudAdapter>().cloud_stat_action(name); };
  }
  // The error code is captured by value, because the caller's reference may be gone when the
  // button is pressed.
  Step fail(std::string_view name, const Value& error_code) const {
    return [sdk = &owner_.sdk(), name, error_code] {
      sdk->use<CloudAdapter>().cloud_stat_action_fail_upload(name, {}, error_code, {});
    };
  }
  // Takes a pointer to a CloudUiStat method without parameters, so one step serves all of them.
  // The module is looked up only when the step runs.
  Step ui(void (CloudUiStat::*statistic)()) const {
    return [sdk = &owner_.sdk(), statistic] { (sdk->use<CloudUiStat>().*statistic)(); };
  }
  // An action the caller may have left out.
  static Step call(Callback action, Values args = {}) {
    // The arguments are fixed when the page is built. Nothing from the page's message is passed on
    // to the action.
    return [action, args] { action.apply(args); };
  }

  // Nil when the scene has no record.
  Value content() const {
    // Steps already bound are dropped with the missing record, so builders need not test for the
    // scene before calling on().
    if (record_.is_nil()) return {};
    const Value content = map({{"url", owner_.url()}, {"startupData", record_}});
    // With no steps bound at all the content has no js_callback entry, as is the case for the
    // notices without buttons.
    if (handlers_->empty() && fallback_->empty()) return content;
    // The callback shares ownership of the handlers and the fallback, which keeps them alive after
    // the Buttons that filled them is destroyed.
    content.set("js_callback", Callback([handlers = handlers_, fallback = fallback_](const Value& message) {
                  const std::optional<std::string> id = handle_btn_event(message);
                  // A message that is no button click and a click with an unbound id both end at
                  // the fallback. With only "1" bound, an id "2" finds nothing and runs the
                  // fallback, which is empty unless otherwise() was called.
                  const auto found = id ? handlers->find(*id) : handlers->end();
                  const std::vector<Step>& steps = found != handlers->end() ? found->second : *fallback;
                  // The steps run one after another in the order given, so a page that starts with
                  // close() is closed before its action runs.
                  for (const Step& step : steps) step();
                }));
    return content;
  }

 private:
  // Used only while the content is being built; no step and no callback keeps it.
  NormalWebContent& owner_;
  Value record_;
  std::shared_ptr<std::map<std::string, std::vector<Step>, std::less<>>> handlers_ =
      std::make_shared<std::map<std::string, std::vector<Step>, std::less<>>>();
  std::shared_ptr<std::vector<Step>> fallback_ = std::make_shared<std::vector<Step>>();
};

// The scenes share this one page and differ in the record passed to it. A content built before
// this call carries the address as it stood then.
void NormalWebContent::load() { url_ = cloud_local_page(sdk(), "modal.html").url; }

NormalWebContent::Buttons NormalWebContent::buttons(std::string_view scene) {
  return Buttons(*this, use<CloudTextWeb>().get_txt(scene));
}

// For scenes that need no answer: nothing is bound, so the content holds only the address and the
// record.
Value NormalWebContent::plain(std::string_view scene) { return buttons(scene).content(); }

// Accepts a message only when its args carry the channel cloud_game, the type btn_click_event and
// a plain btn_id under params. Args of {chl: "cloud_game", type: "btn_click_event", params:
// {btn_id: "ok"}} give "ok"; with another channel or without an id the result is empty, which the
// content's callback treats as a reply without a button.
std::optional<std::string> NormalWebContent::handle_btn_event(const Value& message) {
  const Value args = message["args"];
  if (!args["chl"].truthy() || !args["type"].truthy()) return std::nullopt;
  if (args["chl"] != "cloud_game" || args["type"] != "btn_click_event") return std::nullopt;
  const Value id = args["params"]["btn_id"];
  if (id.is_nil() || id.is_table() || id.is_callback()) return std::nullopt;
  // Handlers are keyed by strings, so the id is turned into text whatever plain type the page
  // sent.
  return to_text(id);
}

// --- The splash and the mobile-network notice ---

Value NormalWebContent::get_flash_screen(Callback download_cb, bool need_user_confirm) {
  // Counted while the content is built and before the network is looked at, so the mobile splash
  // is included.
  use<CloudUiStat>().stat_splash_show();
  if (use<CloudAdapter>().is_mobile_network()) return splash_on_mobile(download_cb);
  Buttons page = buttons("splash_wifi");
  // Without a confirmation the buttons are taken out of the record, but the steps below stay
  // bound, so the page can still report "1" or "2" and be answered.
  if (!need_user_confirm && page.record().is_table()) page.record().erase("btns");
  // The second argument is false here and true on the mobile splash. The first is true only for
  // the buttons that are counted as playing with the download.
  page.on("1", {page.close(), Buttons::call(download_cb, {false, false}),
                page.ui(&CloudUiStat::stat_splash_confirm)})
      .on("2", {page.close(), page.exit(), page.ui(&CloudUiStat::stat_splash_exit)});
  return page.content();
}

// Read afresh at each call. Both mobile-network builders use it to choose between their two
// scenes.
bool NormalWebContent::experience_time_ended() {
  return use<CloudStateManager>()
      .get_cloud_state_info()["time_limit_state"]["is_experience_time_end"]
      .is_true();
}

// Once the experience time is over the button for merely trying is gone and the ids move up: "1"
// then means playing with the download and "2" leaving, while in the other scene these are "2" and
// "3". The steps must therefore be bound per scene.
Value NormalWebContent::splash_on_mobile(Callback download_cb) {
  const bool experience_over = experience_time_ended();
  if (experience_over) {
    Buttons page = buttons("splash_4g_2");
    page.on("1", {page.close(), Buttons::call(download_cb, {true, true}),
                  page.ui(&CloudUiStat::stat_click_mobile_play_with_download)})
        .on("2", {page.close(), page.exit(), page.ui(&CloudUiStat::stat_splash_exit)});
    return page.content();
  }
  Buttons page = buttons("splash_4g_1");
  page.on("1", {page.close(), Buttons::call(download_cb, {false, true}),
                page.ui(&CloudUiStat::stat_click_mobile_try_play)})
      .on("2", {page.close(), Buttons::call(download_cb, {true, true}),
                page.ui(&CloudUiStat::stat_click_mobile_play_with_download)})
      .on("3", {page.close(), page.exit(), page.ui(&CloudUiStat::stat_splash_exit)});
  return page.content();
}

// Reuses the two mobile splash scenes in the middle of play. The callback gets one flag here, true
// for playing with the download, where the splash passes two. The A/B flag is ignored, and btn_two
// is recorded each time a content is built.
Value NormalWebContent::get_mobile_network_tips(const Value& type, bool, Callback confirm_cb) {
  use<CloudAdapter>().cloud_stat_action("network_switch_page_btn", "btn_two", false,
                                        map({{"is_priority_high", true}}));
  const bool experience_over = experience_time_ended();
  if (experience_over) {
    Buttons page = buttons("splash_4g_2");
    page.on("1", {page.close(), Buttons::call(confirm_cb, {true}),
                  page.ui(&CloudUiStat::stat_click_mobile_play_with_download)})
        .on("2", {page.close(), page.exit()});
    return page.content();
  }
  Buttons page = buttons("splash_4g_1");
  // The refusal has to send the type along, which Buttons::stat cannot do, so that step is written
  // by hand with its own Sdk pointer.
  Sdk* sdk = &this->sdk();
  // Going on without the download sends no statistic here, unlike the same button on the splash.
  page.on("1", {page.close(), Buttons::call(confirm_cb, {false})})
      .on("2", {page.close(), Buttons::call(confirm_cb, {true}),
                page.ui(&CloudUiStat::stat_click_mobile_play_with_download)})
      .on("3", {page.close(),
                [sdk, type] {
                  sdk->use<CloudStat>().stat_action("network_switch_page_click_refused_button", type, true,
                                                    map());
                },
                page.exit()});
  return page.content();
}

// --- The end of the download ---

Value NormalWebContent::get_download_finish(bool had_cg_error, bool) {
  // The live connection state decides, and the flag handed in by the caller is ignored. Any state
  // other than "connected" counts as not connected.
  const bool connected =
      use<CloudStateManager>().get_cloud_state_info()["connect_state"]["state"] == "connected";
  // Only a connected session without an error gets the second scene, the one that lets the player
  // go on. An error while connected, or no error while disconnected, gives the first.
  Buttons page = buttons(had_cg_error || !connected ? "download_finish_1" : "download_finish_2");
  page.on("1", {page.close(), page.cstat("download_complete_page_click_reload_button"), page.local()});
  if (!had_cg_error && connected) {
    // In the second scene any reply but button "1" closes the page and is counted as playing on.
    // The condition must match the choice of scene above; in the first scene such replies do
    // nothing.
    page.otherwise({page.close(), page.cstat("download_complete_page_click_continue_button")});
  }
  return page.content();
}

// Shows the same scene as a finished download without a session, but starts the local game without
// sending a statistic.
Value NormalWebContent::get_down_finish_with_no_exp_time() {
  Buttons page = buttons("download_finish_1");
  page.on("1", {page.close(), page.local()});
  return page.content();
}

Value NormalWebContent::get_exp_time_over_with_download_unfinish() {
  Buttons page = buttons("download_exper_time_over");
  page.on("1", {page.close(), page.exit(), page.ui(&CloudUiStat::stat_total_time_end_reject_download)});
  return page.content();
}

// Takes the same steps as the variant without counting; only the scene differs.
Value NormalWebContent::get_exp_time_over_with_download_unfinish_counting() {
  Buttons page = buttons("download_exper_time_over_counting");
  page.on("1", {page.close(), page.exit(), page.ui(&CloudUiStat::stat_total_time_end_reject_download)});
  return page.content();
}

// Only the state "complete" leads to the page that starts the local game. Any other state counts
// as unfinished and leads to the page that leaves the app.
Value NormalWebContent::get_download_exper_time_over() {
  const bool complete =
      use<CloudStateManager>().get_cloud_state_info()["download_state"]["state"] == "complete";
  return complete ? get_down_finish_with_no_exp_time() : get_exp_time_over_with_download_unfinish();
}

// Sends the same statistic as the native set does when its play time ends after a finished
// download.
Value NormalWebContent::get_more_exper_time_over_with_download_finish() {
  Buttons page = buttons("more_exper_over");
  page.on("1", {page.close(),
                page.cstat("stop_cloud_game_download_complete_play_again_timeup_page_click_reload_button"),
                page.local()});
  return page.content();
}

Value NormalWebContent::get_exp_over_and_download_finish(Callback restart_cb) {
  Buttons page = buttons("exper_time_over_with_download_finish");
  // Without a callback nothing is bound, so the content has no js_callback and a press on the
  // button is not answered from here.
  if (restart_cb) page.on("1", {page.close(), Buttons::call(restart_cb)});
  return page.content();
}

// --- Play time ---

Value NormalWebContent::get_exper_time_coming() {
  Buttons page = buttons("exper_time_coming");
  // The notices about time running out use the id "ok" where other scenes use numbers. If the
  // record is a tip, the step does nothing.
  page.on("ok", {page.close()});
  return page.content();
}

Value NormalWebContent::get_exper_time_coming_2() {
  Buttons page = buttons("exper_time_coming_tips_2");
  page.on("ok", {page.close()});
  return page.content();
}

// The player either goes on with the download, with true passed to the callback, or leaves the
// app; each choice has its own statistic.
Value NormalWebContent::get_free_exper_time_over(Callback download_cb) {
  Buttons page = buttons("free_exper_time_over");
  page.on("1", {page.close(), Buttons::call(download_cb, {true}),
                page.ui(&CloudUiStat::stat_experience_time_end_download)})
      .on("2", {page.close(), page.exit(), page.ui(&CloudUiStat::stat_experience_time_end_reject_download)});
  return page.content();
}

Value NormalWebContent::get_exper_time_over() {
  Buttons page = buttons("exper_time_over");
  // The statistic is sent before the app is left, as nothing after the exit can be relied on to
  // run.
  page.on("1", {page.close(), page.stat("cloud_time_limit_click_exit"), page.exit()});
  return page.content();
}

// Adds the countdown to a finished content by changing the record inside it. A count of 30 sets
// ext_data.countDown to 30 and, when asked for, displayTime to 30 as well. An absent, zero or
// negative count leaves the content as it was, and a nil content is passed through.
Value NormalWebContent::with_count_down(Value content, const Value& count_down, bool sets_display_time) {
  if (content.is_nil() || !(count_down.number_or(0) > 0)) return content;
  const Value record = content["startupData"];
  // An existing ext_data table is kept with its other entries; one is created only when there is
  // none.
  if (!record["ext_data"].is_table()) record.set("ext_data", map());
  record["ext_data"].set("countDown", count_down);
  if (sets_display_time) record.set("displayTime", count_down);
  return content;
}

Value NormalWebContent::get_play_over(Callback start_local_cb, const Value& count_down) {
  // SelfStart picks only the scene; the button does the same in both.
  Buttons page = buttons(use<CloudConfig>().SelfStart ? "play_time_over_selfstart" : "play_time_over");
  // There is no close step: the page stays up while the callback starts the local game, unless the
  // callback closes it.
  page.on("1", {Buttons::call(start_local_cb)});
  return with_count_down(page.content(), count_down, false);
}

Value NormalWebContent::get_play_over_with_download_finish(Callback start_local_cb, const Value& count_down) {
  Buttons page = buttons("play_time_over_with_download_finish");
  page.on("1", {Buttons::call(start_local_cb)});
  // Passing true also sets the record's displayTime, which get_play_over leaves as it is.
  return with_count_down(page.content(), count_down, true);
}

Value NormalWebContent::get_download_complete(Callback start_local_cb) {
  Buttons page = buttons("download_complete");
  page.on("1", {Buttons::call(start_local_cb)});
  return page.content();
}

// --- Errors ---

Value NormalWebContent::get_storage_error(Callback retry_cb) {
  Buttons page = buttons("memory_space_lower_1");
  // The id here is "retry" and not a number. Without a callback nothing is bound, and the page's
  // replies go unanswered.
  if (retry_cb) page.on("retry", {page.close(), Buttons::call(retry_cb)});
  return page.content();
}

// The order is the reverse of the native dialog outside iOS: here the first button reconnects and
// the second leaves.
Value NormalWebContent::get_cloud_error(const Value& error_type, const Value& error_code,
                                        bool is_cloud_start_error, Callback param) {
  Buttons page = buttons("cloud_connect_failed_with_downloading");
  page.append_to_message(error_suffix(kErrorPattern, error_type, error_code));
  // The flag only picks the statistic for giving up; the message and the steps are the same for
  // both kinds of error.
  const std::string_view drop = is_cloud_start_error ? "cloud_link_failed_page_click_drop_button"
                                                     : "cloud_cg_failed_page_click_drop_button";
  page.on("1", {page.close(), page.fail("cloud_link_failed_page_click_relink_button", error_code),
                Buttons::call(param)})
      .on("2", {page.close(), page.fail(drop, error_code), page.exit()});
  return page.content();
}

// The first button goes to the download and sends no statistic. Only giving up reports the error
// code.
Value NormalWebContent::get_cloud_error_without_download(const Value& error_type, const Value& error_code,
                                                         Callback download_cb, bool is_cloud_start_error) {
  Buttons page = buttons("cloud_connect_failed");
  page.append_to_message(error_suffix(kErrorPattern, error_type, error_code));
  const std::string_view drop = is_cloud_start_error ? "cloud_link_failed_page_click_drop_button"
                                                     : "cloud_cg_failed_page_click_drop_button";
  page.on("1", {page.close(), Buttons::call(download_cb)})
      .on("2", {page.close(), page.fail(drop, error_code), page.exit()});
  return page.content();
}

// Whether the network is available picks the scene. Both scenes have one bound button, which
// reports the error code and then retries.
Value NormalWebContent::get_cloud_error_with_reason(const Value& error_type, const Value& error_code,
                                                    bool is_network_available, Callback retry_cb) {
  Buttons page = buttons(is_network_available ? "cloud_connect_failed_with_unknown_reason"
                                              : "cloud_connect_failed_with_no_network");
  page.append_to_message(error_suffix(kReasonPattern, error_type, error_code));
  page.on("1", {page.close(), page.fail("cloud_link_failed_page_click_relink_button", error_code),
                Buttons::call(retry_cb)});
  return page.content();
}

Value NormalWebContent::get_cloud_error_with_pkg_installed(Callback start_local_cb) {
  Buttons page = buttons("cloud_connect_failed_with_pkg_installed");
  page.on("1", {Buttons::call(start_local_cb)});
  return page.content();
}

// Shows the same scene as get_cloud_error_without_download, but without an error suffix or
// statistics, and the caller decides what leaving means.
Value NormalWebContent::get_connect_cloud_error(Callback download_cb, Callback exit_cb) {
  Buttons page = buttons("cloud_connect_failed");
  page.on("1", {page.close(), Buttons::call(download_cb)}).on("2", {page.close(), Buttons::call(exit_cb)});
  return page.content();
}

Value NormalWebContent::get_network_error(const Value& error_type, const Value& error_code) {
  Buttons page = buttons("network_error");
  page.append_to_message(error_suffix(kErrorPattern, error_type, error_code));
  // Leaving goes through the facade without force, after the statistic. The second button only
  // closes the page and leaves the session alone.
  page.on("1", {page.close(), page.stat("network_link_failed_page_click_replay_button"), page.leave(false)})
      .on("2", {page.close()});
  return page.content();
}

Value NormalWebContent::get_network_error_retry(const Value& error_type, const Value& error_code,
                                                Callback retry_cb) {
  Buttons page = buttons("network_error_retry");
  page.append_to_message(error_suffix(kErrorPattern, error_type, error_code));
  // Button "1" leaves and "2" retries, the opposite of get_cloud_error, where "1" reconnects.
  page.on("1", {page.close(), page.stat("network_link_failed_page_click_replay_button"), page.leave(false)})
      .on("2", {page.close(), page.fail("cloud_link_failed_page_click_relink_button", error_code),
                Buttons::call(retry_cb)});
  return page.content();
}

Value NormalWebContent::get_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code,
                                        const Value&) {
  Buttons page = buttons(is_kick_out ? "on_cg_error_kick_out" : "on_cg_error");
  // The suffix is put together by hand because only the code is shown: the code "1001" gives
  // "(1001)", and a missing code still gives the empty brackets "()".
  page.append_to_message(concat("(", code.is_nil() ? "" : to_text(code), ")"));
  // Retrying is "2" and leaving is "1" in both scenes. The leaving button sends its statistic
  // before the page is closed.
  page.on("2", {page.close(), Buttons::call(retry_cb), page.ui(&CloudUiStat::click_error_retry)})
      .on("1", {page.ui(&CloudUiStat::click_error_exit), page.close(), page.leave(false)});
  return page.content();
}

// --- Updates, exit and the installed package ---

Value NormalWebContent::get_resource_update_tips_2(Callback exit_cb, Callback connect_remote_cb) {
  Buttons page = buttons("resource_update_tips_2");
  page.on("1", {page.close(), Buttons::call(exit_cb)})
      .on("2", {page.close(), Buttons::call(connect_remote_cb)});
  return page.content();
}

Value NormalWebContent::get_resource_update_tips_1(Callback exit_cb) {
  Buttons page = buttons("resource_update_tips_1");
  page.on("1", {page.close(), Buttons::call(exit_cb)});
  return page.content();
}

Value NormalWebContent::get_exit_confirm(bool download_finish, Callback cb) {
  Buttons page = buttons(download_finish ? "exit_confirm_with_download_finish" : "exit_confirm");
  // The callback learns the answer in both cases, true for leaving and false for staying, so it
  // can release whatever waits for it. On leaving, the session's exit is requested before the
  // callback runs.
  page.on("1", {page.close(), page.leave(true), Buttons::call(cb, {true})})
      .on("2", {page.close(), Buttons::call(cb, {false})});
  return page.content();
}

// Trying to play closes the page first, while starting the installed game leaves that to the
// callback.
Value NormalWebContent::get_pkg_install_complete(Callback try_play_cb, Callback run_local_cb) {
  Buttons page = buttons("pkg_install_complete");
  page.on("1", {page.close(), Buttons::call(try_play_cb)}).on("2", {Buttons::call(run_local_cb)});
  return page.content();
}

// With no session to return to, the first button leaves the app instead of calling back.
// get_time_end_with_installed binds the same steps to another scene.
Value NormalWebContent::get_pkg_install_complete_without_connect(Callback run_local_cb) {
  Buttons page = buttons("pkg_install_complete_without_connect");
  page.on("1", {page.close(), page.exit()}).on("2", {Buttons::call(run_local_cb)});
  return page.content();
}

Value NormalWebContent::get_time_end_with_installed(Callback run_local_cb) {
  Buttons page = buttons("time_end_with_installed");
  page.on("1", {page.close(), page.exit()}).on("2", {Buttons::call(run_local_cb)});
  return page.content();
}

// As nothing is installed yet, the second button starts the installation where the installed
// variant runs the game.
Value NormalWebContent::get_time_end_with_not_installed(Callback install_cb) {
  Buttons page = buttons("time_end_with_not_installed");
  page.on("1", {page.close(), page.exit()}).on("2", {Buttons::call(install_cb)});
  return page.content();
}

// Like the two notices after it, this has a single action and no close step, so the page stays
// unless the callback closes it.
Value NormalWebContent::get_pkg_installed_tips(Callback run_local_cb) {
  Buttons page = buttons("pkg_installed_tips");
  page.on("1", {Buttons::call(run_local_cb)});
  return page.content();
}

Value NormalWebContent::get_time_coming_with_installed_tips(Callback run_local_cb) {
  Buttons page = buttons("time_coming_with_installed_tips");
  page.on("1", {Buttons::call(run_local_cb)});
  return page.content();
}

Value NormalWebContent::get_time_coming_with_not_installed_tips(Callback install_cb) {
  Buttons page = buttons("time_coming_with_not_installed_tips");
  page.on("1", {Buttons::call(install_cb)});
  return page.content();
}

// --- Notices without buttons ---

Value NormalWebContent::get_start_download_tips(bool is_wifi) {
  return plain(is_wifi ? "start_download_wifi_tips" : "start_download_mobile_tips");
}
Value NormalWebContent::get_network_quality_low() { return plain("network_quality_low"); }
Value NormalWebContent::get_close_bluetooth_tips() { return plain("bluetooth_close_tips"); }
Value NormalWebContent::get_not_wifi_remain() { return plain("not_wifi_remain"); }
Value NormalWebContent::get_free_cg_tips() { return plain("free_cg_tips"); }
Value NormalWebContent::get_connect_fail_tips() { return plain("connect_fail_tips"); }
Value NormalWebContent::get_weak_network_toast_content() { return plain("network_weak"); }
Value NormalWebContent::get_game_res_checking_ui() { return plain("game_res_checking"); }

// Depends only on its arguments and DownloadSizeFix: this set stores no progress, and
// set_download_progress is among the operations it does not offer.
Values NormalWebContent::_get_size_show(double total_size, double downloading_size) {
  const SizeText shown = size_show(total_size, downloading_size, use<CloudConfig>().DownloadSizeFix);
  return {shown.total_text, shown.percent};
}

void NormalWebContent::describe(Exports& exports) {
  CloudTextWeb::describe_scenes(exports);
  // The web set offers none of the interface's other operations.
  describe_unimplemented(exports, {"show_flash_screen", "stop_cloud_game_with_finish_download",
                                   "stop_cloud_game_by_server_and_download_finish",
                                   "stop_cloud_game_by_server", "network_error", "network_error_retry",
                                   "cloud_error", "cloud_error_without_download", "set_download_progress"});
  // Wrapped in a lambda so that the optional result becomes a Value for callers by name.
  exports.function("handle_btn_event", [](const Value& message) { return Value(handle_btn_event(message)); });
  // An absent size counts as 0.
  exports.function("_get_size_show", [this](std::optional<double> total, std::optional<double> downloading) {
    return _get_size_show(total.value_or(0), downloading.value_or(0));
  });
  exports.function("get_flash_screen", &NormalWebContent::get_flash_screen);
  // This and the next two are interface operations that the set does answer. Such a name must not
  // also stand in the unimplemented list above.
  exports.function("get_storage_error", &NormalWebContent::get_storage_error);
  exports.function("get_mobile_network_tips", &NormalWebContent::get_mobile_network_tips);
  exports.function("get_download_finish", &NormalWebContent::get_download_finish);
  exports.function("get_exper_time_coming", &NormalWebContent::get_exper_time_coming);
  exports.function("get_exper_time_coming_2", &NormalWebContent::get_exper_time_coming_2);
  exports.function("get_free_exper_time_over", &NormalWebContent::get_free_exper_time_over);
  exports.function("get_down_finish_with_no_exp_time", &NormalWebContent::get_down_finish_with_no_exp_time);
  exports.function("get_exp_time_over_with_download_unfinish",
                   &NormalWebContent::get_exp_time_over_with_download_unfinish);
  exports.function("get_exp_time_over_with_download_unfinish_counting",
                   &NormalWebContent::get_exp_time_over_with_download_unfinish_counting);
  exports.function("get_download_exper_time_over", &NormalWebContent::get_download_exper_time_over);
  exports.function("get_cloud_error", &NormalWebContent::get_cloud_error);
  exports.function("get_cloud_error_without_download", &NormalWebContent::get_cloud_error_without_download);
  exports.function("get_cloud_error_with_reason", &NormalWebContent::get_cloud_error_with_reason);
  exports.function("get_cloud_error_with_pkg_installed",
                   &NormalWebContent::get_cloud_error_with_pkg_installed);
  exports.function("get_connect_cloud_error", &NormalWebContent::get_connect_cloud_error);
  exports.function("get_network_error", &NormalWebContent::get_network_error);
  exports.function("get_network_error_retry", &NormalWebContent::get_network_error_retry);
  exports.function("get_on_cg_error", &NormalWebContent::get_on_cg_error);
  exports.function("get_resource_update_tips_2", &NormalWebContent::get_resource_update_tips_2);
  exports.function("get_resource_update_tips_1", &NormalWebContent::get_resource_update_tips_1);
  exports.function("get_exper_time_over", &NormalWebContent::get_exper_time_over);
  exports.function("get_exp_over_and_download_finish", &NormalWebContent::get_exp_over_and_download_finish);
  exports.function("get_more_exper_time_over_with_download_finish",
                   &NormalWebContent::get_more_exper_time_over_with_download_finish);
  exports.function("get_exit_confirm", &NormalWebContent::get_exit_confirm);
  exports.function("get_pkg_install_complete", &NormalWebContent::get_pkg_install_complete);
  exports.function("get_pkg_install_complete_without_connect",
                   &NormalWebContent::get_pkg_install_complete_without_connect);
  exports.function("get_time_end_with_installed", &NormalWebContent::get_time_end_with_installed);
  exports.function("get_time_end_with_not_installed", &NormalWebContent::get_time_end_with_not_installed);
  exports.function("get_download_complete", &NormalWebContent::get_download_complete);
  exports.function("get_play_over", &NormalWebContent::get_play_over);
  exports.function("get_play_over_with_download_finish",
                   &NormalWebContent::get_play_over_with_download_finish);
  exports.function("get_pkg_installed_tips", &NormalWebContent::get_pkg_installed_tips);
  exports.function("get_time_coming_with_installed_tips",
                   &NormalWebContent::get_time_coming_with_installed_tips);
  exports.function("get_time_coming_with_not_installed_tips",
                   &NormalWebContent::get_time_coming_with_not_installed_tips);
  exports.function("get_start_download_tips", &NormalWebContent::get_start_download_tips);
  exports.function("get_network_quality_low", &NormalWebContent::get_network_quality_low);
  exports.function("get_close_bluetooth_tips", &NormalWebContent::get_close_bluetooth_tips);
  exports.function("get_not_wifi_remain", &NormalWebContent::get_not_wifi_remain);
  exports.function("get_free_cg_tips", &NormalWebContent::get_free_cg_tips);
  exports.function("get_connect_fail_tips", &NormalWebContent::get_connect_fail_tips);
  exports.function("get_weak_network_toast_content", &NormalWebContent::get_weak_network_toast_content);
  exports.function("get_game_res_checking_ui", &NormalWebContent::get_game_res_checking_ui);
}

}  // namespace vuvodez
