#include "vuvodez/vendors/home/qk_pc.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/home/skyrel_v2.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_qk_pc#";
constexpr std::string_view kOfficialChannel = "998233";
constexpr std::string_view kChannel = "KESGAMES";
constexpr int kPageLoginFailed = -1;

}  // namespace

QkPc::QkPc(Sdk& sdk) : AccountVendor(sdk, "QK_PC", operations_of<QkPc>(), {Ability::kAccount}) {}

void QkPc::set_qk_login_function(const Value& cb) {
  if (!cb.is_callback()) return use<Log>().debug(kTag, "set_qk_login_function: not a function");
  platform_login_ = cb.callback();
}

void QkPc::set_auth_listener(const Value& cb) {
  if (!cb.is_callback()) return use<Log>().debug(kTag, "set_auth_listener: not a function");
  auth_listener_ = cb.callback();
}

std::string QkPc::channel_id() {
  const Value channel = use<Config>().get_config(config_key::PACKAGE_META)["channel_id"];
  if (channel.is_nil()) {
    use<Log>().warn(kTag, "sdkconfig.json not has channel_id");
    return "";
  }
  return to_text(channel);
}

bool QkPc::is_official_channel_id() { return channel_id() == kOfficialChannel; }

void QkPc::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  cb(true);
}

void QkPc::login(const Value&) {
  use<SkyrelV2>().exec_login(
      [this](bool ok, const Value& token, const Value& brand, const Value& account_os) {
        if (!ok) {
          auth_listener_(false, map({{"code", kPageLoginFailed}, {"msg", "PC H5 login failed"}}), map());
          return;
        }
        on_account(token, brand, account_os);
      });
}

void QkPc::on_account(const Value& token, const Value& brand, const Value& account_os) {
  if (!platform_login_) return use<Log>().error(kTag, "no platform login function, the login is lost");
  const std::string channel = channel_id();
  const Value params =
      map({{"channelId", channel},
           {"ex", map({{"token", token.or_else("")}, {"skyrel", brand}, {"accountOs", account_os}})}});
  platform_login_(params, [this, channel](bool ok, const Value& body) {
    if (!ok) {
      auth_listener_(false, map({{"code", body["code"]}, {"msg", body["message"].or_else("")}}), map());
      return;
    }
    const Value outsource = map({{"platform", channel},
                                 {"with", kChannel},
                                 {"ptoken", body["token"]},
                                 {"pid", ""},
                                 {"guest", false},
                                 {"ext", map()}});
    auth_listener_(true, outsource, map());
  });
}

void QkPc::logout(const Value&) {
  use<SkyrelV2>().logout(Value());
  opt_.logout_listener();
}

void QkPc::open_user_center() { use<SkyrelV2>().show_user_center(); }

void QkPc::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("set_qk_login_function", &QkPc::set_qk_login_function);
  exports.function("set_auth_listener", &QkPc::set_auth_listener);
  exports.function("is_official_channel_id", &QkPc::is_official_channel_id);
}

}  // namespace vuvodez
