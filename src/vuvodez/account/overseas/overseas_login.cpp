#include "vuvodez/account/overseas/overseas_login.h"

#include <utility>

#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/account/realname/popup_handler.h"
#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/vendor_keys.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

using namespace OFFICIAL_ERR_CODES;

constexpr std::string_view kTag = "overseas#login";
constexpr std::string_view kGuestType = "ULTO";
constexpr std::string_view kPlayGamesType = "PGA_LOGIN";
constexpr std::string_view kDmmType = "DMM_LOGIN";
constexpr int kBindConflict = 2001000;  // The account centre's ERR_ULTO_ROLE_BIND_CONFLICT.
constexpr int kRestartLogin = 428;      // The gateway wants the login to start over.
constexpr std::string_view kLastVendorStore = "com.mivo.sdk.lua";
constexpr std::string_view kLastVendorKey = "LAST_LOGIN_SUCC_VENDOR";
constexpr std::string_view kChannelLoginFailed = "登录失败，请使用DMM GAME PLAYER重新启动游戏";

// Sign-in types that log in automatically only with the app that they need.
constexpr std::pair<std::string_view, std::string_view> kAndroidThirdpartyApps[] = {
    {"GOOGLE_PLAY", "com.google.android.play.games"},
};

// The callback in that place of `login`, which reads its arguments itself. Nil and false are none.
Callback callback_argument(const Value& given, int place) {
  if (given.truthy() && !given.is_callback()) {
    fail(concat("bad argument #", place, " (function expected, got ", given.type_name(), ")"));
  }
  return given.callback();
}

Value token_of(const Value& response) {
  const Value token = response["body"]["token"];
  return response["succ"].is_true() && token.has_text() ? token : Value();
}

bool has_type(const std::vector<std::string>& types, const Value& type) {
  return type.is_text() && std::find(types.begin(), types.end(), type.text()) != types.end();
}

}  // namespace

// --- Logins ---

void OverseasLogin::login(const Value& login_type, const Value& second, const Value& third) {
  // The type is stored in the login history and names the vendor.
  if (!login_type.is_text())
    fail(concat("bad argument #1 (string expected, got ", login_type.type_name(), ")"));
  if (second.is_table()) {
    start_login(login_type, callback_argument(third, 3), second);
    use<QualityLog>().commit_action_main("al_login_invoke", login_type);
    return;
  }
  const Callback callback = second.is_nil() ? callback_argument(third, 3) : callback_argument(second, 2);
  if (login_type == kGuestType && use<Official>().has_marked_ulto_official()) {
    bridge_response::fail_callback(callback, CODE_ULTO_HAS_BOUND, "游客已转正");
    return;
  }
  start_login(login_type, callback, map());
  use<QualityLog>().commit_action_main("al_login_invoke", login_type);
}

void OverseasLogin::create_new_guest(Callback callback) {
  use<Official>().clear_ulto_official_sign();
  start_login(kGuestType, callback, map());
}

void OverseasLogin::ignore_bind_ulto(Callback callback) {
  run_held(create_new_account_, std::move(callback));
}

void OverseasLogin::bind_ulto(Callback callback) { run_held(bind_guest_, std::move(callback)); }

void OverseasLogin::run_held(Callback& action, Callback callback) {
  if (!action) return;
  login_callback_ = std::move(callback);
  std::exchange(action, {})();
}

void OverseasLogin::login_with_challenge_info(const Value& challenge_info, Callback callback) {
  login_callback_ = std::move(callback);
  use<ChannelManager>().login_with_challenge_info(challenge_info);
}

void OverseasLogin::start_login(const Value& login_type, const Callback& callback, const Value& options) {
  use<Log>().info(kTag, "login, type: ", login_type);
  remember_login_type(login_type);

  create_new_account_ = {};
  bind_guest_ = {};
  login_callback_ = callback;
  last_reply_body_ = {};
  is_from_login_ = true;

  const Value pass_ext = options.or_else(map());
  const Callback router = [this, login_type, pass_ext, login = cancels_.mark()](Args outcome) {
    route(login_type, pass_ext, login, outcome);
  };
  use<Gateway>()._acquire_token_global(login_type, {},
                                       map({{"override_acquire_listener", router}, {"pass_ext", pass_ext}}));
}

bool OverseasLogin::is_routed_to_caller(const Value& options) const {
  const Value origin = options["login_from"].or_else("h5");
  if (origin == "local") return static_cast<bool>(login_callback_);
  return origin == "h5" && (is_webview_open_ || (is_from_login_ && use<WebView>().is_opened()));
}

void OverseasLogin::route(const Value& login_type, const Value& options, const Generation::Mark& login,
                          Args outcome) {
  const bool to_caller = is_routed_to_caller(options);
  // The game has heard this login end in the cancel of its page, and hears no second end of it.
  if (!to_caller && !login.is_current()) {
    return use<Log>().info(kTag, "the outcome of a login whose page was closed is dropped");
  }
  is_from_login_ = false;

  if (outcome[0].truthy()) {
    const Value& token = outcome[1];
    last_reply_body_ = outcome[2];
    if (to_caller) return bridge_response::succ_callback(login_callback_, map({{"token", token}}));
    return notify_login(true, token, {});
  }

  const Value &code = outcome[1], &message = outcome[2], &detail = outcome[3];
  use<Official>().reset_last_official_login();
  if (code == kBindConflict) hold_conflict(login_type, detail);
  if (code == kRestartLogin) return restart_login();
  if (!to_caller) return notify_login(false, code, message);
  bridge_response::fail_callback(login_callback_, code, message, detail["ext_info"].or_else(map()));
}

// Either choice repeats the account-centre step. A Play Games sign-in needs a fresh auth code for it, since
// the first one has been used.
void OverseasLogin::hold_conflict(const Value& login_type, const Value& detail) {
  const Value ptoken = detail["ext_info"]["ptoken"];
  const auto with_token = [this, login_type, ptoken](Callback choice) -> Callback {
    return [this, login_type, ptoken, choice] {
      Vendor* play_games = login_type == kPlayGamesType && ptoken.has_text()
                               ? use<VendorRegistry>().get(kPlayGamesType)
                               : nullptr;
      if (!play_games || !play_games->has(VendorOp::get_auth_code)) {
        choice();
        return;
      }
      play_games->get_auth_code(
          [ptoken, choice](const Value& succ, const Value& result) {
            const Value auth_code = result["auth_code"];
            const Value decoded = json::decode(ptoken.text());
            if (!succ.truthy() || !auth_code.has_text() || !decoded.is_map()) {
              choice();
              return;
            }
            decoded.set("code", auth_code);
            choice(json::encode(decoded));
          },
          true);
    };
  };
  create_new_account_ = with_token(detail["create_new_account"].callback());
  bind_guest_ = with_token(detail["bind_ulto"].callback());
  is_from_login_ = true;
}

// Nobody hears of this outcome. The login page starts again once the one showing has gone, so that the queue
// does not take the new page for the closing one.
void OverseasLogin::restart_login() {
  if (is_webview_open_) {
    restarts_after_close_ = true;
    use<WebView>().close();
    return;
  }
  if (use<WebView>().is_opened()) use<WebView>().close();
  use<Gateway>().acquire_token({}, {});
}

void OverseasLogin::notify_login(const Value& succ, const Value& token_or_code, const Value& message) {
  const Callback listener = use<Gateway>().get_listener()["acquire_listener"].callback();
  if (!listener) return;
  if (succ.truthy()) {
    listener(true, token_or_code, last_reply_body_);
    use<QualityLog>().commit_action_succ_main("al_h5_login_end");
  } else {
    listener(false, token_or_code, message);
    use<QualityLog>().commit_action_fail_main("al_h5_login_end", {}, token_or_code, message);
  }
}

void OverseasLogin::get_ulto_token(Callback callback) {
  use<GuestToken>().get_token([callback](const Value& token) {
    bridge_response::succ_callback(callback, map({{"ulto_token", token}}));
  });
}

void OverseasLogin::handle_realname(const Value& user_data, Callback callback) {
  const Value front_param = user_data["frontParam"];
  if (front_param.is_nil()) {
    callback(true, user_data);
    return;
  }
  if (use<WebView>().is_opened()) {
    is_handling_realm_ = true;
    use<WebView>().close();
  }
  use<PopupHandler>().handle_overseas_realname_page(
      use<Official>().get_api_url("login_intercept"), SCENE_TYPE::SCENE_AFTER_LOGIN, true,
      map({{"frontParam", front_param}}), [this, callback](const Value& status) {
        is_handling_realm_ = false;
        callback(status == USERCENTER_REALNAME_STATUS::STATUS_SUCCESS, status);
      });
}

// --- The account page ---

void OverseasLogin::available_login_list(Callback callback) {
  if (!callback) return;
  const Value list = login_list();
  if (list.is_nil()) return bridge_response::fail_callback(callback, CODE_NOT_REQUEST_CONFIG, "获取配置失败");
  bridge_response::succ_callback(callback, list);
}

Value OverseasLogin::login_list() {
  const Value configured = deep_copy(use<SystemConfig>().get("login"));
  if (!configured.is_table() || configured.empty()) return {};
  const std::vector<Value> ordered = in_history_order(configured);
  const std::vector<std::string> vendors = use<VendorRegistry>().get_native_vendors(Ability::kAccount);
  Value result = list({});
  for (const Value& entry : ordered) {
    if (has_type(vendors, entry["type"])) result.push(entry);
  }
  mark_entries(result);
  return result;
}

// The type goes to the front of the stored history; a history that cannot be read now is not written over.
void OverseasLogin::remember_login_type(const Value& login_type) {
  const std::optional<Value> stored = login_history_.load();
  if (!stored) return use<Log>().warn(kTag, "the login history cannot be read; it stays as it is");
  const Value history = list({login_type});
  for (const Value& name : stored->items()) {
    if (name != login_type) history.push(name);
  }
  login_history_.set(history);
}

std::vector<Value> OverseasLogin::in_history_order(const Value& configured) {
  std::vector<Value> remaining;
  for (const Value& entry : configured.items()) remaining.push_back(entry);
  const Value sort = use<Zuvoze>().get_sdk_info(kUmbrellaKey)["meta"]["sort_login_list"];
  if (sort.is_false()) return remaining;
  std::vector<Value> ordered;
  for (const Value& name : login_history_.get().items()) {
    const auto found = std::find_if(remaining.rbegin(), remaining.rend(),
                                    [&name](const Value& entry) { return entry["type"] == name; });
    if (found == remaining.rend()) continue;
    ordered.push_back(*found);
    remaining.erase(std::next(found).base());
  }
  ordered.insert(ordered.end(), remaining.begin(), remaining.end());
  return ordered;
}

void OverseasLogin::mark_entries(const Value& entries) {
  const auto first_of = [&entries](const Value& type) {
    for (const Value& entry : entries.items()) {
      if (entry["type"] == type) return entry;
    }
    return Value();
  };
  const Value last_vendor =
      SPKeyStore(sdk(), std::string(kLastVendorStore), std::string(kLastVendorKey)).get();
  if (last_vendor.has_text()) {
    if (const Value entry = first_of(last_vendor); entry.is_table()) entry.set("last_login", true);
  }
  if (Vendor* play_games = use<VendorRegistry>().has_vendor(kPlayGamesType)) {
    if (const Value entry = first_of(kPlayGamesType); entry.is_table()) {
      const bool can_continue =
          use<Official>().can_pga_autologin() ||
          (play_games->has(VendorOp::show_continue_login) && play_games->show_continue_login());
      entry.set("can_continue_login", can_continue);
    }
  }
}

bool OverseasLogin::needs_channel_login(const Value& launch_args) {
  const Value channel = launch_args["channel"];
  if (!launch_args.is_table() || launch_args.empty() || !channel.is_text()) return false;
  return use<VendorRegistry>().get(to_upper(channel.text())) != nullptr;
}

void OverseasLogin::channel_login(const Value& launch_args) {
  const std::string channel = to_upper(launch_args["channel"].text());
  Vendor* vendor = use<VendorRegistry>().get(channel);
  const std::string failure = channel == kDmmType
                                  ? use<UiStrings>().getString("dmm_login_err_msg", kChannelLoginFailed)
                                  : std::string(kChannelLoginFailed);
  const Value params = vendor->has(VendorOp::check_args) ? vendor->check_args(launch_args) : Value();
  const auto show_failure = [this](const std::string& message, Callback on_closed) {
    use<Modal>().open("", map({{"message", message}, {"type", "simple"}}), std::move(on_closed));
  };

  if (!params.is_table()) {
    show_failure(failure, [this, channel] {
      notify_login(false, CODE_LOGIN_NOT_SUPPORT, concat("Missing Login Parameters: ", channel));
    });
    return;
  }
  params.set("autologin", true);
  params.set("login_from", "local");
  login(channel, params, Callback([this, failure, show_failure](const Value& response) {
          if (const Value token = token_of(response); token.truthy()) return notify_login(true, token, {});
          const Value code = response["body"]["err_code"];
          const std::string message =
              !response["succ"].is_true() && !code.is_nil() ? concat(failure, "\ncode: ", code) : failure;
          show_failure(message, [this, failure] { notify_login(false, CODE_LOGIN_NOT_SUPPORT, failure); });
        }));
}

void OverseasLogin::open_login_webview(const Value& preferred, const Value& fallback) {
  const Value launch_args = use<Config>().get_config(config_key::INIT_ARGS);
  if (needs_channel_login(launch_args)) return channel_login(launch_args);

  const Value startup_data = use<Official>().page_startup_data();
  startup_data.set("available_login_list", login_list());
  const Value injection = map({{"startupData", startup_data}, {"transparent", true}});
  const Value second = fallback.is_table() ? fallback : map({{"url", ""}, {"host", ""}});

  const Value options = map({{"compactMode", true},
                             {"use_fragment", true},
                             {"hide_close_btn", true},
                             {"use_cutout", true},
                             {"fallback_url", second["url"].or_else("")}});
  for (const auto& [key, value] : injected_options_.entries()) options.put(key, value);

  // An empty host would match every page as a suffix.
  const Value hosts = map();
  for (const Value& host : {preferred["host"], second["host"]}) {
    if (host.has_text()) hosts.set(host.text(), injection);
  }
  use<WebView>().open(preferred["url"], hosts, options, {}, [this] { on_page_closed(); });
  is_webview_open_ = true;
  use<QualityLog>().commit_action_main("al_show_h5_login");
}

void OverseasLogin::inject_webview_options(const Value& options) {
  if (!options.is_nil()) injected_options_ = options;
}

void OverseasLogin::on_page_closed() {
  is_webview_open_ = false;
  is_from_login_ = false;
  if (std::exchange(restarts_after_close_, false)) return use<Gateway>().acquire_token({}, {});
  if (is_handling_realm_ || use<Session>().USER_INFO.get("token").has_text()) return;
  use<Gateway>().logout(true);
  cancels_.advance();
  notify_login(false, CODE_LOGIN_CANCEL, "取消登录");
}

void OverseasLogin::try_auto_login(Callback answer) {
  if (auto_login_mark_.get().truthy()) {
    answer(false);
    return;
  }
  auto_login_mark_.set(1);
  try_play_games_login([this, answer](bool succeeded) {
    if (!succeeded) try_configured_login(answer);
  });
}

void OverseasLogin::try_play_games_login(const Callback& on_done) {
  Vendor* play_games = use<VendorRegistry>().has_vendor(kPlayGamesType);
  if (!play_games || needs_channel_login(use<Config>().get_config(config_key::INIT_ARGS)) ||
      !play_games->has(VendorOp::get_auth_code)) {
    on_done(false);
    return;
  }
  play_games->get_auth_code(
      [this, on_done](const Value& succ) {
        if (!succ.truthy()) {
          on_done(false);
          return;
        }
        const Value options = map({{"login_from", "local"}, {"register_disabled", true}});
        login(kPlayGamesType, options, Callback([this, on_done](const Value& response) {
                const Value token = token_of(response);
                if (token.truthy()) notify_login(true, token, {});
                on_done(token.truthy());
              }));
      },
      false);
}

void OverseasLogin::try_configured_login(const Callback& callback) {
  const Value configured = deep_copy(use<SystemConfig>().get("autoLogin"));
  if (!configured.is_table() || configured.empty()) {
    callback(false);
    return;
  }

  const std::vector<std::string> vendors = use<VendorRegistry>().get_native_vendors(Ability::kAccount);
  for (const Value& entry : configured.items()) {
    const Value type = entry["type"];
    if (!has_type(vendors, type) || type == "SKYREL" || type == "TWITTER_LOGIN") continue;
    if (!supports_auto_login(type.text())) continue;
    login(type, map({{"login_from", "local"}}), Callback([this, callback](const Value& response) {
            const Value token = response["body"]["token"];
            if (response["succ"].truthy() && token.truthy()) notify_login(true, token, {});
            callback(response["succ"].is_true());
          }));
    return;
  }
  callback(false);
}

bool OverseasLogin::supports_auto_login(std::string_view type) {
  if (type.empty()) return false;
  if (!on_android()) return true;
  if (type == "GOOGLE") {
    return use<Zuvoze>().sync_call("GOOGLE", "SYNC_IS_SUPPORT_PLAY_SERVICE", map())["supported"].is_true();
  }
  for (const auto& [app_type, app] : kAndroidThirdpartyApps) {
    if (type == app_type) return use<Sysinfo>().is_app_install(app);
  }
  return true;
}

void OverseasLogin::describe(Exports& exports) {
  exports.function("login", &OverseasLogin::login);
  exports.function("create_new_guest", &OverseasLogin::create_new_guest);
  exports.function("ignore_bind_ulto", &OverseasLogin::ignore_bind_ulto);
  exports.function("bind_ulto", &OverseasLogin::bind_ulto);
  exports.function("login_with_challenge_info", &OverseasLogin::login_with_challenge_info);
  exports.function("notify_login", &OverseasLogin::notify_login);
  exports.function("get_ulto_token", &OverseasLogin::get_ulto_token);
  exports.function("handle_realname", &OverseasLogin::handle_realname);
  exports.function("available_login_list", &OverseasLogin::available_login_list);
  exports.function("open_login_webview", &OverseasLogin::open_login_webview);
  exports.function("inject_webview_options", &OverseasLogin::inject_webview_options);
  exports.function("try_auto_login", &OverseasLogin::try_auto_login);
  exports.variable("is_webview_open", [this] { return is_webview_open_; });
  exports.variable("is_from_login", [this] { return is_from_login_; });
  exports.variable("is_handling_realm", [this] { return is_handling_realm_; });
}

}  // namespace vuvodez
