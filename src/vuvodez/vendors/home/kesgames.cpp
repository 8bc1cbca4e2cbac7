#include "vuvodez/vendors/home/kesgames.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/home/channel_messages.h"
#include "vuvodez/vendors/home/kesgames_commands.h"
#include "vuvodez/vendors/home/kesgames_pages.h"
#include "vuvodez/vendors/home/kesgames_qr.h"
#include "vuvodez/vendors/home/qk_login_proxy.h"
#include "vuvodez/vendors/home/qk_pc.h"
#include "vuvodez/vendors/home/skyrel_v2.h"
#include "vuvodez/vendors/home/win_official_pay.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#";
constexpr std::string_view kErrorCodeMarker = "错误码=";
// The account-centre page closed without a login.
constexpr std::string_view kPageLoginFailed = "iOS H5 login failed";

}  // namespace

Kesgames::Kesgames(Sdk& sdk)
    : AccountVendor(sdk, std::string(kKesgamesChannel), operations_of<Kesgames>(),
                    {Ability::kAccount, Ability::kPay, Ability::kCustomService}) {}

void Kesgames::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  state().opt = opt;

  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::INITED, on_inited_);
  topics.subscribe(topic::quarvel::LOGIN, on_login_);
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO_WITH_TYPE, on_role_);
  topics.subscribe(topic::config::CONFIG_CHANGED, on_config_changed_);
  follow_channel();

  // Without a callback, so that the registry hears of this vendor's start-up once.
  if (need_go_new_qk_login_protocol_windows()) use<QkPc>().init(opt, {});
  use<WinOfficialPay>().uni_init();
  cb(true);
}

void Kesgames::follow_channel() {
  Zuvoze& bridge = use<Zuvoze>();
  bridge.register_pay_listener(kKesgamesChannel, [this](bool succ, const Value& order_id, const Value& ext) {
    handle_pay_result(succ, order_id, ext);
  });
  bridge.register_login_listener(kKesgamesChannel,
                                 [this](bool succ, const Value& info, const Value& ext_params) {
                                   succ ? on_signed_in(info, ext_params) : on_sign_in_failed(info);
                                 });
  bridge.register_logout_listener(kKesgamesChannel,
                                  [this](const Value& ext_params) { logout_callback(ext_params); });
  bridge.register_exit_cb(kKesgamesChannel, [this](const Value& succ) { opt_.exit_listener(succ); });
  bridge.register_event_cb(kKesgamesChannel,
                           [this](const Value& type, const Value& body) { on_native_event(type, body); });
}

// --- Routes ---

bool Kesgames::need_go_new_qk_login_protocol_ios() {
  return on_ios() && use<QkLoginProxy>().check_if_support_chimra_login();
}

bool Kesgames::need_go_new_qk_login_protocol_windows() {
  return on_windows() && use<QkLoginProxy>().check_if_support_orvani_login_v2();
}

bool Kesgames::need_go_orvani_login_v2_ios() {
  return on_ios() && use<QkLoginProxy>().check_if_support_orvani_login_v2();
}

// --- Login ---

void Kesgames::login(const Value& /*ext*/) {
  use<Log>().tips(kTag, "If you get a login error");
  if (need_go_new_qk_login_protocol_windows() || need_go_new_qk_login_protocol_ios()) {
    QkLoginProxy& router = use<QkLoginProxy>();
    router.set_auth_listener(Callback([this](const Value& succ, const Value& params, const Value& ext) {
      opt_.auth_listener(succ, params, ext);
    }));
    return router.login();
  }
  if (on_windows()) return use<KesgamesQr>().start_login();
  if (need_go_orvani_login_v2_ios()) return login_with_account_centre();

  Crypt& crypt = use<Crypt>();
  use<Zuvoze>().login(kKesgamesChannel, map({{"nonce", crypt.base64encode(crypt.randomkey())}}));
}

void Kesgames::login_with_account_centre() {
  use<SkyrelV2>().exec_login(
      [this](bool ok, const Value& token, const Value& brand, const Value& account_os) {
        if (!ok) {
          use<Log>().warn(kTag, "account centre login failed");
          return opt_.auth_listener(false, map({{"code", -1}, {"msg", kPageLoginFailed}}), map());
        }
        const std::string channel = use<PackageMeta>().get_channel();
        const Value ex = map({{"loginType", "phone"},
                              {"skyrel", brand},
                              {"token", token},
                              {"accountOs", account_os.has_text() ? account_os : Value("ios")}});
        use<QkLoginProxy>().login_to_qk_service(
            map({{"channelId", channel}, {"ex", ex}}), [this, channel](bool ok, const Value& reply) {
              if (!ok) {
                return opt_.auth_listener(
                    false, map({{"code", reply["code"]}, {"msg", reply["msg"].or_if_nil("")}}), map());
              }
              const Value outsource = map({{"platform", channel},
                                           {"ptoken", reply["token"]},
                                           {"pid", ""},
                                           {"with", kKesgamesChannel},
                                           {"ext", map()}});
              opt_.auth_listener(true, outsource, map());
            });
      });
}

void Kesgames::on_signed_in(const Value& info, const Value& ext_params) {
  const Value channel_id = use<Zuvoze>().sync_call(kKesgamesChannel, "SYNC_GET_CHANNELID", map())["value"];
  const Value auth_info = map({{"platform", text_of(channel_id)},
                               {"ptoken", info["token"]},
                               {"guest", false},
                               {"with", kKesgamesChannel},
                               {"ext", map({{"opcode", ext_params["opcode"]}})}});
  state().auth_info = auth_info;

  if (const Value cloud = ext_params["cloudGameExt"]; !cloud.is_nil()) {
    if (cloud["cloudGameLogin"].is_true()) {
      use<PackageInfo>().set_channel_cloud_game_tag(true);
      use<Stat>().stat_action("channel_cloud_game_login", {}, true, cloud);
    } else {
      use<Log>().info(kTag, "cloud game ext without a cloud login: ", cloud);
    }
  }

  if (ext_params["is_switch"].is_true()) return opt_.switch_listener(auth_info, map());
  opt_.auth_listener(true, auth_info, map());
}

void Kesgames::on_sign_in_failed(const Value& info) {
  state().auth_info = map();
  const Value failure = table_or_empty(info);
  if (failure.has("msg")) {
    const std::string message = to_text(failure["msg"]);
    const Value code = text_of(failure["code"]).empty() ? Value() : failure["code"];
    const auto or_code = [&code](const std::optional<std::string>& found) {
      return found ? Value(*found) : code;
    };
    failure.set("qk_code", or_code(code_after(message, kErrorCodeMarker)));
    failure.set("qk_server_code", or_code(code_in_parentheses(message)));
  }
  opt_.auth_listener(false, failure);
}

void Kesgames::on_native_event(const Value& type, const Value& body) {
  if (type == "EVENT_NOTIFY_ACCOUNT_DATA") login_data_ = body;
}

KesgamesState& Kesgames::state() const { return use<KesgamesState>(); }

Value Kesgames::get_auth_info() { return state().auth_info; }

Value Kesgames::get_current_login_user_data() const { return login_data_.is_nil() ? map() : login_data_; }

// --- Logout and exit ---

void Kesgames::logout(const Value& /*manual*/) {
  login_data_ = Value();
  if (on_android()) return use<Zuvoze>().logout(kKesgamesChannel);
  if (need_go_new_qk_login_protocol_ios() || need_go_new_qk_login_protocol_windows()) {
    return use<QkLoginProxy>().logout();
  }
  if (need_go_orvani_login_v2_ios()) {
    use<SkyrelV2>().exec_logout();
    return logout_callback(map());
  }
  if (on_ios()) return logout_from_channel();
  logout_callback(map());
}

// Channel SDKs that predate the logout would ask the player for a new verification code.
void Kesgames::logout_from_channel() {
  Zuvoze& bridge = use<Zuvoze>();
  if (bridge.sync_call(kKesgamesChannel, "SYNC_IS_SUPPORT_IOS_LOGOUT", map())["support"].is_true()) {
    return bridge.logout(kKesgamesChannel);
  }
  logout_callback(map());
}

void Kesgames::logout_callback(const Value& params) {
  opt_.logout_listener(table_or_empty(params));
  state().auth_info = map();
  login_data_ = Value();
}

void Kesgames::exit() {
  if (on_android()) return use<Zuvoze>().exit(kKesgamesChannel);
  opt_.exit_listener(true);
}

// --- What the channel SDK is told ---

void Kesgames::send_client_data() {
  ext_params_.set("mobileRunMode",
                  use<PackageInfo>().get_cloud_game_info()[PKG_INFO_KEY::KEY_CLOUD_GAME_RUN_MODE]);
  ext_params_.set("productCode", to_lower(text_of(use<Config>().get_config(config_key::PRODUCT))));
  use<Zuvoze>().cast(kKesgamesChannel, "CAST_UPDATE_KESGAMES_CLIENT_EXTRA_DATA", ext_params_, {});
  product_code_.set(ext_params_["productCode"]);
}

// At start the code goes out in lower case, after a change of the configuration as configured.
void Kesgames::check_product_code() {
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  if (product == ext_params_["productCode"]) return;
  ext_params_.set("productCode", product);
  use<Zuvoze>().cast(kKesgamesChannel, "CAST_UPDATE_KESGAMES_CLIENT_EXTRA_DATA", ext_params_, {});
  product_code_.set(product);
}

void Kesgames::set_role(const Value& player_info, const Value& type) {
  state().role_info = map({{"roleId", player_info["player_id"]},
                           {"roleName", player_info["player_name"]},
                           {"roleLevel", player_info["level"]},
                           {"zoneId", player_info["server_id"]},
                           {"zoneName", player_info["server_name"]},
                           {"opportunityType", type}});
  use<Zuvoze>().set_player_info(kKesgamesChannel, player_info, type);
}

// --- Pages ---

void Kesgames::open_user_center() { use<KesgamesPages>().open_user_center({}); }

void Kesgames::show_custom_service(const Value& params, const Callback& cb) {
  use<KesgamesPages>().show_custom_service(params, cb);
}

void Kesgames::describe(Exports& exports) {
  Vendor::describe(exports);
  for (const std::string_view event :
       {"EVT_SWITCH_USER_SUCC", "EVT_SWITCH_USER_CANCEL", "EVT_SWITCH_USER_FAIL"}) {
    exports.constant(event, event);
  }
  exports.variable("AUTH_INFO", Callback([this] { return state().auth_info; }));
  exports.variable("kesgames_login_data", Callback([this] { return login_data_; }));
  exports.variable("kesgames_ext_params", Callback([this] { return ext_params_; }));
  exports.variable("role_info", Callback([this] { return state().role_info; }));
  exports.function("get_current_login_user_data", &Kesgames::get_current_login_user_data);
  exports.function("need_go_new_qk_login_protocol_ios", &Kesgames::need_go_new_qk_login_protocol_ios);
  exports.function("need_go_new_qk_login_protocol_windows", &Kesgames::need_go_new_qk_login_protocol_windows);
  exports.function("need_go_orvani_login_v2_ios", &Kesgames::need_go_orvani_login_v2_ios);
  exports.function("logout_callback", &Kesgames::logout_callback);
  describe_payment(exports);
  // After the operations: the pages' hookable functions take the place of the plain ones. The QR road
  // describes itself under the same name.
  exports.include(use<KesgamesPages>());
  exports.include(use<KesgamesCommands>());
}

}  // namespace vuvodez
