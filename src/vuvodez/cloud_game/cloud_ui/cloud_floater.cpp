/*
 * Drives the floater that the streaming host draws, through `CloudGameVendor`. `load()` builds the
 * panel description once and `show_floater()` hands that same value over at each show, so `load()`
 * has to run first. The public tip methods differ in text and colour and all go through
 * `show_tip()`, which shows the tip and sets the timer that ends it. The floater's permission flag
 * does not apply to tips: they depend on the cloud game being visible.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_floater.h"

#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_ui/local_pages.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/webview/page_bridge.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_floater#";
constexpr std::string_view kWarningColor = "#F45829";
constexpr std::string_view kPlainColor = "#FFFFFF";

// The Android key of the panel page has no leading "/".
std::string injection_key(Sdk& sdk, const LocalPage& page) {
  // `substr(1)` turns "/a/b.html" into "a/b.html"; the path must not be empty, because `substr`
  // would then throw `std::out_of_range`.
  return sdk.os() == Os::kIos ? page.path : page.path.substr(1);
}

}  // namespace

void CloudFloater::load() {
  const LocalPage page = cloud_local_page(sdk(), "control.html");
  const Value injection = map();
  injection.set(injection_key(sdk(), page),
                map({{"transparent", true}, {"startupData", map({{"init_params", map()}})}}));
  injection.set(settings().default_domain, map());
  injection.set(settings().test_domain, map());
  panel_ = map({{"panel_url", page.url},
                {"injection", injection},
                {"option", map({{"compactMode", true},
                                {"hide_close_btn", true},
                                {"use_cutout", true},
                                {"disable_backkey_press", true}})}});
}

bool CloudFloater::mark_can_show_floater() {
  // The permission is stored before the connection check, so a call made while disconnected
  // answers false but still lets a later `show_floater()` through.
  can_show_ = true;
  if (!use<CloudStateManager>().is_cloud_connected()) return false;
  show_floater();
  return true;
}

void CloudFloater::show_floater() {
  if (!can_show_) return use<Log>().debug(kTag, "the floater may not show yet");
  if (!page_bridge_ready_) {
    // The bridge is set up at the first permitted show, and the flag keeps later shows from
    // repeating it.
    page_bridge_ready_ = true;
    use<PageBridge>().init();
  }
  use<CloudGameVendor>().show_floater(panel_);
}

// Hiding leaves the permission in place, so `show_floater()` can bring the floater back.
void CloudFloater::hide_floater() { use<CloudGameVendor>().hide_floater(); }

void CloudFloater::show_tip(const std::string& text, std::string_view color, double show_time) {
  // A tip that comes while the game is not visible is dropped, not queued, and `current_tip_`
  // keeps the earlier text so that tip's timer still works.
  if (!use<CloudGameFacade>().is_cloud_game_visible()) return;
  current_tip_ = text;
  use<CloudGameVendor>().show_floater_tips(text, color);
  // Tips are told apart by their text: the earlier of two equal texts also ends the later one.
  use<Timer>().once(read_duration(show_time, 0s), [this, text] {
    if (current_tip_ == text) use<CloudGameVendor>().hide_floater_tips();
  });
}

void CloudFloater::show_try_play_time_coming(double show_time) {
  show_tip("免费时长即将到期", kWarningColor, show_time);
}
void CloudFloater::show_download_complete_coming(double show_time) {
  show_tip("完整版即将下载完成", kPlainColor, show_time);
}
void CloudFloater::show_download_with_mobile_net(double show_time) {
  show_tip("请注意流量消耗", kPlainColor, show_time);
}
void CloudFloater::show_download_complete(double minutes, double show_time) {
  show_tip(concat(Value(minutes), "分钟后将自动打开完整版"), kPlainColor, show_time);
}
void CloudFloater::show_pkg_installed(double show_time) {
  show_tip("完整版本已准备好", kPlainColor, show_time);
}
void CloudFloater::show_install_pkg(double show_time) {
  show_tip("下载官方完整版可获得更优体验", kPlainColor, show_time);
}

void CloudFloater::describe(Exports& exports) {
  // The C++ default arguments do not apply to exported calls, so an omitted time is replaced by
  // `kDefaultShowTime` here.
  const auto seconds = [](const std::optional<double>& given) { return given.value_or(kDefaultShowTime); };
  exports.function("mark_can_show_floater", &CloudFloater::mark_can_show_floater);
  exports.function("show_floater", &CloudFloater::show_floater);
  exports.function("hide_floater", &CloudFloater::hide_floater);
  exports.function("show_try_play_time_coming",
                   [this, seconds](std::optional<double> time) { show_try_play_time_coming(seconds(time)); });
  exports.function("show_download_complete_coming", [this, seconds](std::optional<double> time) {
    show_download_complete_coming(seconds(time));
  });
  exports.function("show_download_with_mobile_net", [this, seconds](std::optional<double> time) {
    show_download_with_mobile_net(seconds(time));
  });
  exports.function("show_download_complete", [this, seconds](double minutes, std::optional<double> time) {
    show_download_complete(minutes, seconds(time));
  });
  exports.function("show_pkg_installed",
                   [this, seconds](std::optional<double> time) { show_pkg_installed(seconds(time)); });
  exports.function("show_install_pkg",
                   [this, seconds](std::optional<double> time) { show_install_pkg(seconds(time)); });
}

}  // namespace vuvodez
