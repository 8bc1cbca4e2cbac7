/*
 * Builds the modal dialogs of two content sets as tables, and shows their opening toasts directly.
 * A builder looks its texts up by key, fills in sizes, time limits or error codes, and returns the
 * table with a callback that takes the index of the pressed button, counted from 0. That index
 * follows the order of the button list, so the list and the callback must be changed together. The
 * normal set keeps the sizes last given to set_download_progress and formats them while a dialog
 * is built, so progress has to be set first. The callbacks hold a plain this pointer, so the
 * module must outlive its dialogs.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_content_native.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/cloud_ui/size_text.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"

namespace vuvodez {
namespace {

// Goes to error_suffix with the error type and code; the result is joined to the message with no
// space added between them.
constexpr std::string_view kSuffixPattern = "(%s-%s)";

// The common shape of the dialogs here. The title stays empty, so the whole text sits in msg, and
// the labels keep the order in which the builder lists them. The table is only returned: showing
// it is the caller's part.
Value dialog(std::string message, std::vector<std::string> buttons, Callback cb) {
  return map(
      {{"title", ""}, {"msg", std::move(message)}, {"btn", Value(buttons)}, {"modal", true}, {"cb", cb}});
}

// Unlike dialog, this shows the text at once and returns nothing, so there is no button and no
// callback to answer.
void show_modal_toast(Sdk& sdk, const std::string& message) {
  sdk.use<Toast>().show(message, map({{"modal", true}}));
}

// The text of a key, formatted under protection: a template whose places do not fit shows as it stands.
std::string table_text(Sdk& sdk, std::string_view key, Args values) {
  return sdk.use<CloudUi>().format(sdk.use<UiStrings>().getString(key), values);
}

// The streaming SDK's code for a server it cannot reach.
bool is_connect_server_failed(const Value& code) { return code == ClOUD_SDK_ERROR::connect_server_failed; }

}  // namespace

// --- The normal set ---

std::string NormalNativeContent::text(std::string_view key, Args values) {
  return table_text(sdk(), key, values);
}

// Entry 0 is the total as text and entry 1 the percent, both worked out from the stored sizes at
// the time of the call. Texts that mention only the total take entry 0 alone.
Value NormalNativeContent::size_values() {
  const SizeText shown = size_show(total_size_, downloading_size_, use<CloudConfig>().DownloadSizeFix);
  return list({shown.total_text, shown.percent});
}

// The part still to be fetched is treated as a total of its own. With 1000 in total and 400
// downloaded, size_show gets 600 and 0, and only the total text of its answer is used. The
// downloaded size must not exceed the total, or the size handed on is negative.
std::string NormalNativeContent::remaining_size_text() {
  return size_show(total_size_ - downloading_size_, 0, use<CloudConfig>().DownloadSizeFix).total_text;
}

// Affects only dialogs built afterwards: one already returned has the old sizes formatted into its
// message. Until the first call both sizes are 0, which the texts treat as a download that has not
// begun.
void NormalNativeContent::set_download_progress(double total_size, double downloading_size) {
  total_size_ = total_size;
  downloading_size_ = downloading_size;
}

// Works on its arguments and not on the stored sizes, so asking for a text this way does not
// change what the dialogs show.
Values NormalNativeContent::_get_size_show(double total_size, double downloading_size) {
  const SizeText shown = size_show(total_size, downloading_size, use<CloudConfig>().DownloadSizeFix);
  return {shown.total_text, shown.percent};
}

// Two questions pick one of four texts: is the network mobile, and has anything been downloaded
// yet. On a non-mobile network with 0 downloaded the key is cloud_text_wifi; with 400 of 1000
// downloaded it is cloud_text_wifi_ex1.
void NormalNativeContent::show_flash_screen() {
  const Value size = size_values();
  const bool started = downloading_size_ > 0;
  const std::string key = use<CloudAdapter>().is_mobile_network()
                              ? (started ? "cloud_text_mobile_ex1" : "cloud_text_mobile")
                              : (started ? "cloud_text_wifi_ex1" : "cloud_text_wifi");
  // The values must follow the key chosen above: the _ex1 texts get the total and the percent, the
  // others the total alone.
  show_modal_toast(sdk(), started ? text(key, {size.at(0), size.at(1)}) : text(key, {size.at(0)}));
}

// The message quotes the size still to be downloaded, not the full size. There is one button, so
// the callback ignores the index; it records the click and then retries.
Value NormalNativeContent::get_storage_error(Callback retry_cb) {
  return dialog(text("cloud_out_of_dist_space", {remaining_size_text()}), {text("cloud_btn_retry")},
                [this, retry_cb](int) {
                  use<CloudAdapter>().cloud_stat_action("storage_not_enough_page_click_replay_button");
                  retry_cb();
                });
}

// The key names run the other way from the splash: here the _ext1 text is the one for a download
// that has not begun and takes only the total, while the plain key takes the total and the
// percent.
std::string NormalNativeContent::updating_message() {
  const Value size = size_values();
  return downloading_size_ > 0 ? text("cloud_res_updating", {size.at(0), size.at(1)})
                               : text("cloud_res_updating_ext1", {size.at(0)});
}

// Index 0 leaves and any other index connects, so a third button could not be added without
// changing the callback.
Value NormalNativeContent::get_updating_as_download_ui(Callback exit_cb, Callback connect_remote_cb) {
  return dialog(updating_message(),
                {text("cloud_mode_stop_download_exit"), text("cloud_connect_with_remote")},
                [exit_cb, connect_remote_cb](int index) { index == 0 ? exit_cb() : connect_remote_cb(); });
}

// The same message as the two-button form, but an index other than 0 is ignored instead of being
// taken as the second choice.
Value NormalNativeContent::get_single_updating_ui(Callback exit_cb) {
  return dialog(updating_message(), {text("cloud_mode_stop_download_exit")}, [exit_cb](int index) {
    if (index == 0) exit_cb();
  });
}

// The flag decides whether the player can refuse: when it is true the dialog has only the button
// to go on, otherwise a second one refuses. The variant is recorded as btn_one or btn_two while
// the dialog is built, so building a dialog that is never shown still counts. The interface's
// confirm callback plays no part, because going on acts on the download directly.
Value NormalNativeContent::get_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one, Callback) {
  CloudAdapter& adapter = use<CloudAdapter>();
  adapter.cloud_stat_action("network_switch_page_btn", is_ab_test_for_btn_one ? "btn_one" : "btn_two",
                            is_ab_test_for_btn_one, map({{"is_priority_high", true}}));
  std::vector<std::string> buttons = {text("cloud_go_on_download")};
  if (!is_ab_test_for_btn_one) buttons.push_back(text("cloud_refuse_exit"));
  return dialog(text("cloud_network_switch_to_mobile", {remaining_size_text()}), buttons,
                [this, type](int index) {
                  CloudAdapter& adapter = use<CloudAdapter>();
                  // The first button is the same in both variants, so index 0 can be tested
                  // without knowing which one was built. Going on lifts the pause of the download
                  // and then records the pause state as false.
                  if (index == 0) {
                    adapter.cloud_stat_action("network_switch_page_click_continue_button", type);
                    use<DownloadUtils>().set_donwload_pause(false);
                    adapter.cloud_stat_action("cloud_pause_download", {}, false);
                    return;
                  }
                  // Any index other than 0 is a refusal. As at each exit in this file, the
                  // statistic is sent before exit_app is called, since nothing after that call can
                  // be relied on to run.
                  use<CloudStat>().stat_action("network_switch_page_click_refused_button", type, true, map());
                  adapter.exit_app();
                });
}

// Playing on is offered only when there was no cloud error and connecting is enabled. Every other
// combination of the two flags gives the dialog whose single button starts the local game.
Value NormalNativeContent::get_download_finish(bool had_cg_error, bool connect_with_remote_enabled) {
  // Shared by both dialogs below. They capture it by value, because this local is gone by the time
  // a button is pressed.
  const auto reload = [this] {
    use<CloudAdapter>().cloud_stat_action("download_complete_page_click_reload_button");
    use<CloudAdapter>().run_local_game();
  };
  if (had_cg_error || !connect_with_remote_enabled) {
    return dialog(text("cloud_mode_finish_assets_download"), {text("cloud_mode_re_login")},
                  [reload](int) { reload(); });
  }
  // The button to play on comes first here, so starting the local game is index 1, whereas in the
  // dialog above any index means it.
  return dialog(text("cloud_mode_finish_assets_download"),
                {text("cloud_mode_more_experience", {use<CloudConfig>().FinishDownloadContinuePlayTime}),
                 text("cloud_mode_re_login")},
                [this, reload](int index) {
                  // An index other than 1 only records the choice. Nothing is stopped or started,
                  // so the running session simply goes on.
                  if (index == 1) return reload();
                  use<CloudAdapter>().cloud_stat_action("download_complete_page_click_continue_button");
                });
}

// For play that continued after the download was done: the time quoted is
// FinishDownloadContinuePlayTime, the same value that get_download_finish offers on its button to
// play on.
Value NormalNativeContent::stop_cloud_game_with_finish_download() {
  return dialog(
      text("cloud_mode_time_out_with_finish_download", {use<CloudConfig>().FinishDownloadContinuePlayTime}),
      {text("cloud_mode_re_login")}, [this](int) {
        use<CloudAdapter>().cloud_stat_action(
            "stop_cloud_game_download_complete_play_again_timeup_page_click_reload_button");
        use<CloudAdapter>().run_local_game();
      });
}

// Differs from stop_cloud_game_with_finish_download in its text and in quoting
// CloudGamePlayTimeLimit. Both send the same statistic, so the figures do not tell the two dialogs
// apart.
Value NormalNativeContent::stop_cloud_game_by_server_and_download_finish() {
  return dialog(text("cloud_mode_stop_cloud_play_download", {use<CloudConfig>().CloudGamePlayTimeLimit}),
                {text("cloud_mode_re_login")}, [this](int) {
                  use<CloudAdapter>().cloud_stat_action(
                      "stop_cloud_game_download_complete_play_again_timeup_page_click_reload_button");
                  use<CloudAdapter>().run_local_game();
                });
}

// The text takes three values in this order: the time limit, the total size and the percent. The
// only button leaves the app; the install callback of the interface is not used in this set,
// unlike in the instant one.
Value NormalNativeContent::stop_cloud_game_by_server(Callback) {
  const Value size = size_values();
  return dialog(text("cloud_mode_stop_cloud_by_server",
                     {use<CloudConfig>().CloudGamePlayTimeLimit, size.at(0), size.at(1)}),
                {text("cloud_mode_stop_download")}, [this](int) {
                  use<CloudStat>().stat_action("cloud_time_limit_click_exit");
                  use<CloudAdapter>().exit_app();
                });
}

// One button, so any reply leaves the app. The statistic's name speaks of a replay button, and the
// exit button of network_error_retry sends the same name, so the two are counted together.
Value NormalNativeContent::network_error(const Value& error_type, const Value& error_code) {
  return dialog(text("cloud_mode_net_error_tips") + error_suffix(kSuffixPattern, error_type, error_code),
                {text("cloud_mode_exit")}, [this](int) {
                  use<CloudStat>().stat_action("network_link_failed_page_click_replay_button");
                  use<CloudAdapter>().exit_app();
                });
}

// Index 0 leaves and any other index retries. The callback keeps its own error_code, since the
// caller's reference need not last until a button is pressed, and reports it before the retry
// starts.
Value NormalNativeContent::network_error_retry(const Value& error_type, const Value& error_code,
                                               Callback retry_cb) {
  return dialog(text("cloud_mode_net_error_tips") + error_suffix(kSuffixPattern, error_type, error_code),
                {text("cloud_mode_exit_restart"), text("cloud_btn_retry")},
                [this, error_code, retry_cb](int index) {
                  if (index == 0) {
                    use<CloudStat>().stat_action("network_link_failed_page_click_replay_button");
                    use<CloudAdapter>().exit_app();
                    return;
                  }
                  use<CloudAdapter>().cloud_stat_action_fail_upload(
                      "cloud_link_failed_page_click_relink_button", {}, error_code, {});
                  retry_cb();
                });
}

// Chooses among layouts by error code and platform, then gives them all one callback. The trap is
// the button order: on iOS the only button is index 0 and reconnects, while elsewhere index 0
// leaves and index 1 reconnects. A change to one of the button lists has to be checked against the
// callback at the end.
Value NormalNativeContent::cloud_error(const Value& error_type, const Value& error_code,
                                       bool is_cloud_start_error, Callback param, Callback) {
  std::string message;
  std::vector<std::string> buttons;
  // An unreachable server has a text of its own that carries neither progress nor error suffix, so
  // this test comes before the platform test.
  if (is_connect_server_failed(error_code)) {
    message = text("cloud_mode_error_reconnect");
    if (on_ios()) {
      buttons = {text("cloud_mode_reconnect_game")};
    } else {
      buttons = {text("cloud_mode_exit"), text("cloud_mode_reconnect_game")};
    }
  } else if (on_ios()) {
    message = text("cloud_mode_error_without_download_ios");
    buttons = {text("cloud_mode_reconnect_game")};
  } else {
    // Only this layout, outside iOS and for other errors, shows the download's total and percent
    // together with the error type and code.
    const Value size = size_values();
    message = text("cloud_mode_cloud_error", {size.at(0), size.at(1)}) +
              error_suffix(kSuffixPattern, error_type, error_code);
    buttons = {text("cloud_mode_stop_download"), text("cloud_mode_reconnect_game")};
  }
  return dialog(message, buttons, [this, error_code, is_cloud_start_error, param](int index) {
    CloudAdapter& adapter = use<CloudAdapter>();
    // The platform is tested first because of the single iOS button: index 0 there must reach
    // param, while the same index elsewhere has to fall through to the exit below.
    if (on_ios() || index == 1) {
      adapter.cloud_stat_action_fail_upload("cloud_link_failed_page_click_relink_button", {}, error_code, {});
      param();
      return;
    }
    // Outside iOS an index other than 0 or 1 does nothing at all, neither a statistic nor an exit.
    if (index != 0) return;
    // is_cloud_start_error only picks the name of the statistic; the app is left either way.
    adapter.cloud_stat_action_fail_upload(is_cloud_start_error ? "cloud_link_failed_page_click_drop_button"
                                                               : "cloud_cg_failed_page_click_drop_button",
                                          {}, error_code, {});
    adapter.exit_app();
  });
}

// The error type and code appear in the message only in debug mode, but the code goes into the
// failure statistic in both cases. The single button leaves the app.
Value NormalNativeContent::cloud_error_without_download(const Value& error_type, const Value& error_code,
                                                        bool is_cloud_start_error) {
  std::string message = text("cloud_mode_error_without_download");
  if (use<CloudConfig>().DEBUG_OPTIONS.Debug) message += error_suffix(kSuffixPattern, error_type, error_code);
  return dialog(message, {text("cloud_mode_exit")}, [this, error_code, is_cloud_start_error](int) {
    use<CloudAdapter>().cloud_stat_action_fail_upload(is_cloud_start_error
                                                          ? "cloud_link_failed_page_click_drop_button"
                                                          : "cloud_cg_failed_page_click_drop_button",
                                                      {}, error_code, {});
    use<CloudAdapter>().exit_app();
  });
}

// Callers by name depend on these strings, so a renamed method must keep its exported name. The
// two updating builders are not marked as overrides in the class, so code that holds only the
// CloudContent interface reaches them by name.
void NormalNativeContent::describe(Exports& exports) {
  exports.function("show_flash_screen", &NormalNativeContent::show_flash_screen);
  exports.function("get_storage_error", &NormalNativeContent::get_storage_error);
  exports.function("get_updating_as_download_ui", &NormalNativeContent::get_updating_as_download_ui);
  exports.function("get_single_updating_ui", &NormalNativeContent::get_single_updating_ui);
  exports.function("get_mobile_network_tips", &NormalNativeContent::get_mobile_network_tips);
  exports.function("get_download_finish", &NormalNativeContent::get_download_finish);
  exports.function("stop_cloud_game_with_finish_download",
                   &NormalNativeContent::stop_cloud_game_with_finish_download);
  exports.function("stop_cloud_game_by_server_and_download_finish",
                   &NormalNativeContent::stop_cloud_game_by_server_and_download_finish);
  exports.function("stop_cloud_game_by_server", &NormalNativeContent::stop_cloud_game_by_server);
  exports.function("network_error", &NormalNativeContent::network_error);
  exports.function("network_error_retry", &NormalNativeContent::network_error_retry);
  exports.function("cloud_error", &NormalNativeContent::cloud_error);
  exports.function("cloud_error_without_download", &NormalNativeContent::cloud_error_without_download);
  exports.function("set_download_progress", &NormalNativeContent::set_download_progress);
  // An absent size counts as 0, as in the web set and the cloud UI.
  exports.function("_get_size_show", [this](std::optional<double> total, std::optional<double> downloading) {
    return _get_size_show(total.value_or(0), downloading.value_or(0));
  });
}

// --- The instant set ---

std::string InstantNativeContent::text(std::string_view key, Args values) {
  return table_text(sdk(), key, values);
}

// This set stores no sizes, so only the kind of network picks the text and no values are filled
// in.
void InstantNativeContent::show_flash_screen() {
  show_modal_toast(
      sdk(), text(use<CloudAdapter>().is_mobile_network() ? "instant_text_mobile" : "instant_text_wifi"));
}

// Follows the same button rule as the normal set: the flag removes the refusal, and index 0 is
// always the button to go on. The statistics go to CloudStat directly instead of through
// CloudAdapter.
Value InstantNativeContent::get_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one,
                                                    Callback) {
  use<CloudStat>().stat_action("network_switch_page_btn", is_ab_test_for_btn_one ? "btn_one" : "btn_two",
                               is_ab_test_for_btn_one);
  std::vector<std::string> buttons = {text("instant_btn_go_on_game")};
  if (!is_ab_test_for_btn_one) buttons.push_back(text("instant_refuse_exit"));
  return dialog(text("instant_network_switch_to_mobile"), buttons, [this, type](int index) {
    CloudStat& stat = use<CloudStat>();
    // Going on lifts the download's pause here too; any other index is recorded with the type and
    // leaves the app.
    if (index == 0) {
      stat.stat_action("network_switch_page_click_continue_button", type);
      use<DownloadUtils>().set_donwload_pause(false);
      stat.stat_action("cloud_pause_download", {}, false);
      return;
    }
    stat.stat_action("network_switch_page_click_refused_button", type, true, map());
    use<CloudAdapter>().exit_app();
  });
}

// Here the install callback is used: index 0 leaves the app, and any other index asks for the
// installation.
Value InstantNativeContent::stop_cloud_game_by_server(Callback notify_install_cb) {
  return dialog(text("instant_stop_cloud_by_server", {use<CloudConfig>().CloudGamePlayTimeLimit}),
                {text("instant_stop_game"), text("instant_install_now")},
                [this, notify_install_cb](int index) {
                  // The comma with void() drops whatever the callback returns, so the lambda's
                  // return type stays void and agrees with the path that runs to its end. This
                  // choice sends no statistic of its own.
                  if (index != 0) return notify_install_cb(), void();
                  use<CloudStat>().stat_action("cloud_time_limit_click_exit");
                  use<CloudAdapter>().exit_app();
                });
}

// Sends its statistic through cloud_stat_action_upload, where the normal set uses CloudStat, and
// labels the only button as exit and restart. Pressing it leaves the app.
Value InstantNativeContent::network_error(const Value& error_type, const Value& error_code) {
  return dialog(
      text("cloud_mode_net_error_tips") + error_suffix(kSuffixPattern, error_type, error_code),
      {text("cloud_mode_exit_restart")}, [this](int) {
        use<CloudAdapter>().cloud_stat_action_upload("network_link_failed_page_click_replay_button");
        use<CloudAdapter>().exit_app();
      });
}

// Index 0 leaves, any other index retries after reporting the error code.
Value InstantNativeContent::network_error_retry(const Value& error_type, const Value& error_code,
                                                Callback retry_cb) {
  return dialog(
      text("cloud_mode_net_error_tips") + error_suffix(kSuffixPattern, error_type, error_code),
      {text("cloud_mode_exit_restart"), text("cloud_btn_retry")}, [this, error_code, retry_cb](int index) {
        if (index == 0) {
          use<CloudAdapter>().cloud_stat_action_upload("network_link_failed_page_click_replay_button");
          use<CloudAdapter>().exit_app();
          return;
        }
        use<CloudAdapter>().cloud_stat_action_fail_upload("cloud_link_failed_page_click_relink_button", {},
                                                          error_code, {});
        retry_cb();
      });
}

// Neither button leaves the app: index 0 installs, index 1 reconnects through param, and any other
// index does nothing. The flag for a start error is ignored, because no drop statistic has to be
// chosen here.
Value InstantNativeContent::cloud_error(const Value& error_type, const Value& error_code, bool,
                                        Callback param, Callback notify_install_cb) {
  return dialog(text("instant_cloud_error") + error_suffix(kSuffixPattern, error_type, error_code),
                {text("instant_install_now"), text("cloud_mode_reconnect_game")},
                [this, error_code, param, notify_install_cb](int index) {
                  CloudAdapter& adapter = use<CloudAdapter>();
                  if (index == 0) {
                    adapter.cloud_stat_action_fail_upload("cloud_link_failed_page_click_install_button", {},
                                                          error_code, {});
                    notify_install_cb();
                  } else if (index == 1) {
                    adapter.cloud_stat_action_fail_upload("cloud_link_failed_page_click_relink_button", {},
                                                          error_code, {});
                    param();
                  }
                });
}

// An interface operation belongs either among the exports or in the list of unimplemented names.
// When this set gains one, its name has to move from that list to the exports.
void InstantNativeContent::describe(Exports& exports) {
  exports.function("show_flash_screen", &InstantNativeContent::show_flash_screen);
  exports.function("get_mobile_network_tips", &InstantNativeContent::get_mobile_network_tips);
  exports.function("stop_cloud_game_by_server", &InstantNativeContent::stop_cloud_game_by_server);
  exports.function("network_error", &InstantNativeContent::network_error);
  exports.function("network_error_retry", &InstantNativeContent::network_error_retry);
  exports.function("cloud_error", &InstantNativeContent::cloud_error);
  // What the instant set lacks answers by name with the interface's failure.
  describe_unimplemented(exports,
                         {"get_storage_error", "get_download_finish", "stop_cloud_game_with_finish_download",
                          "stop_cloud_game_by_server_and_download_finish", "cloud_error_without_download",
                          "set_download_progress"});
}

}  // namespace vuvodez
