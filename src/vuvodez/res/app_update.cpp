#include "vuvodez/res/app_update.h"

#include <limits>
#include <memory>

#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "app_update";
constexpr Seconds kAnswerTime{5};
constexpr std::string_view kFailedAction = "sdk_app_update_failed";
constexpr std::string_view kDefaultMessage = "发现新的版本";
constexpr int kUpdateNowButton = 1;
constexpr std::string_view kPcValueKeys[] = {"app_version_code", "app_version_name", "package_name"};

namespace KEY {
constexpr std::string_view MSG = "msg";
constexpr std::string_view UPDATE_URL = "updateUrl";
constexpr std::string_view IS_NEED_UPDATE = "is_need_update";
constexpr std::string_view FORCE_UPDATE = "force_update";
}  // namespace KEY

namespace CONFIG_KEY {
constexpr std::string_view KEY_UPDATE_INFO_DOWN_URL = "LauncherDownloadUrl";
constexpr std::string_view KEY_UPDATE_INFO_VER_CODE = "LauncherVersionCode";
constexpr std::string_view KEY_UPDATE_INFO_FORCE = "forceUpdate";
constexpr std::string_view KEY_UPDATE_MESSAGE = "LauncherUpdateMessage";
}  // namespace CONFIG_KEY

// A version code from the configuration or the host: a whole number from 0, else 0, which a PC has.
int64_t read_version_code(const Value& code) {
  return read_count_or(code, 0, std::numeric_limits<int64_t>::max(), 0);
}

}  // namespace

void AppUpdate::check_update_app_version(Callback cb) {
  auto answered = std::make_shared<bool>(false);
  use<Timer>().once(kAnswerTime, [this, answered, cb] {
    if (std::exchange(*answered, true) || !cb) return;
    use<Stat>().stat_action_fail(kFailedAction, {}, QUARVEL_ERROR_CODE::QUARVEL_ERROR_REQUEST_TIMEOUT,
                                 "request app update timeout");
    cb(true);
  });
  use<UserCenterApi>().usercenter_check_version_update(version_request(), [this, answered, cb](Args reply) {
    if (std::exchange(*answered, true)) return;
    on_version_reply(reply, cb);
  });
}

Value AppUpdate::version_request() {
  if (on_windows()) {
    const Value request = map();
    const Value values = pc_values_.is_table() ? pc_values_ : map();
    request.set("versionCode", values["app_version_code"]);
    request.set("versionName", values["app_version_name"]);
    request.set("packageName", values["package_name"]);
    return request;
  }
  Sysinfo& sysinfo = use<Sysinfo>();
  const Value name = sysinfo.app_version_name();
  return map({{"versionCode", sysinfo.app_version_code()},
              {"versionName", name.has_text() ? name : Value("0")},
              {"packageName", sysinfo.package_name()}});
}

void AppUpdate::on_version_reply(Args reply, const Callback& cb) {
  if (!reply[0].truthy()) {
    if (cb) {
      use<Stat>().stat_action_fail(kFailedAction, {}, reply[1], reply[2]);
      cb(true);
    }
    return;
  }
  const Value data = reply[1];
  if (!data.is_map()) {
    if (cb) cb(true);
    return;
  }
  if (data["isNeedUpdate"] == 1) data.set(KEY::IS_NEED_UPDATE, true);
  if (data["updateType"] == 0) data.set(KEY::FORCE_UPDATE, true);
  open_app_update_modal(data, cb);
}

void AppUpdate::open_app_update_modal(const Value& params, Callback cb) {
  const Value data = params.is_map() ? params : map();
  // The texts come from the server and go to the host, which takes only texts.
  const Value message = data[KEY::MSG].is_text() ? data[KEY::MSG] : Value(kDefaultMessage);
  if (data[KEY::FORCE_UPDATE].is_true()) return show_forced(data, message, cb);
  if (data[KEY::IS_NEED_UPDATE].is_true()) return show_optional(data, message, cb);
  if (cb) cb(true);
}

void AppUpdate::show_forced(const Value& data, const Value& message, const Callback& cb) {
  if (on_windows() && alert_) {
    return show_alert(data, [cb] {
      if (cb) cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_FORCE_UPDATE, "force update close");
    });
  }
  const Value option = map({{"buttons", list({use<UiStrings>().getString("update_now")})}});
  if (!on_windows()) option.set("message", message);
  open_forced_dialog(on_windows() ? message : Value(""), option, data[KEY::UPDATE_URL]);
}

void AppUpdate::open_download(const Value& url) {
  if (!url.is_text()) return use<Log>().warn(kTag, "no download address: ", url);
  use<Sysinfo>().open_url(url);
}

// The game's notice answers once; a further word from it is only logged.
void AppUpdate::show_alert(const Value& data, std::function<void()> closed) {
  auto answered = std::make_shared<bool>(false);
  alert_(data, [this, answered, closed = std::move(closed)](Args done) {
    use<Log>().info(kTag, "update alert closed: ", done[0], " ", done[1], " ", done[2]);
    if (!std::exchange(*answered, true)) closed();
  });
}

// The dialog cannot be left: every answer opens it again before the download page.
void AppUpdate::open_forced_dialog(const Value& title, const Value& option, const Value& url) {
  use<Modal>().open(title, option, [this, title, option, url] {
    open_forced_dialog(title, option, url);
    open_download(url);
  });
}

void AppUpdate::show_optional(const Value& data, const Value& message, const Callback& cb) {
  if (on_windows() && alert_) {
    return show_alert(data, [cb] {
      if (cb) cb(true);
    });
  }
  UiStrings& strings = use<UiStrings>();
  const Value option =
      map({{"message", message},
           {"buttons", list({strings.getString("cancel"), strings.getString("update_now")})}});
  const Value url = data[KEY::UPDATE_URL];
  use<Modal>().open(on_windows() ? message : Value(""), option, [this, url, cb](const Value& button) {
    if (button == kUpdateNowButton) open_download(url);
    if (cb) cb(true);
  });
}

void AppUpdate::set_windows_alert_callback(const Value& param, Callback cb) {
  pc_values_ = param;
  alert_ = std::move(cb);
  if (!on_windows()) return;
  Config& config = use<Config>();
  for (const std::string_view key : kPcValueKeys) {
    const Value value = param[key];
    if (value.is_nil()) {
      use<Log>().debug(kTag, "windows alert param has no ", key);
    } else {
      config.set_config(key, value);
    }
  }
}

void AppUpdate::check_update_info(const Value& update_info, Callback cb) {
  const int64_t newest = read_version_code(update_info[CONFIG_KEY::KEY_UPDATE_INFO_VER_CODE]);
  const Value url = update_info[CONFIG_KEY::KEY_UPDATE_INFO_DOWN_URL];
  // A PC names no version code; it counts as 0 there.
  const int64_t current = read_version_code(use<Sysinfo>().app_version_code());
  if (!url.has_text() || newest <= current) {
    cb(true);
    return;
  }
  open_app_update_modal(map({{KEY::FORCE_UPDATE, update_info[CONFIG_KEY::KEY_UPDATE_INFO_FORCE].is_true()},
                             {KEY::IS_NEED_UPDATE, true},
                             {KEY::MSG, update_info[CONFIG_KEY::KEY_UPDATE_MESSAGE]},
                             {KEY::UPDATE_URL, url}}),
                        std::move(cb));
}

void AppUpdate::describe(Exports& exports) {
  exports.function("check_update_app_version", &AppUpdate::check_update_app_version);
  exports.function("set_windows_alert_callback", &AppUpdate::set_windows_alert_callback);
  exports.function("check_update_info", &AppUpdate::check_update_info);
  exports.function("open_app_update_modal", &AppUpdate::open_app_update_modal);
  exports.constant("KEY", map({{"MSG", KEY::MSG},
                               {"UPDATE_URL", KEY::UPDATE_URL},
                               {"IS_NEED_UPDATE", KEY::IS_NEED_UPDATE},
                               {"FORCE_UPDATE", KEY::FORCE_UPDATE}}));
  exports.constant("CONFIG_KEY", map({{"KEY_UPDATE_INFO_DOWN_URL", CONFIG_KEY::KEY_UPDATE_INFO_DOWN_URL},
                                      {"KEY_UPDATE_INFO_VER_CODE", CONFIG_KEY::KEY_UPDATE_INFO_VER_CODE},
                                      {"KEY_UPDATE_INFO_FORCE", CONFIG_KEY::KEY_UPDATE_INFO_FORCE},
                                      {"KEY_UPDATE_MESSAGE", CONFIG_KEY::KEY_UPDATE_MESSAGE}}));
}

}  // namespace vuvodez
