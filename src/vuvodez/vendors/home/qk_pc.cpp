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
constexpr int kPageLoginFailed = -1;

}  // namespace

QkPc::QkPc(Sdk& sdk) : PlatformLoginVendor(sdk, "QK_PC", operations_of<QkPc>(), kTag, RefusalLevel::kDebug) {}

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
  const std::string channel = channel_id();
  const Value params =
      map({{"channelId", channel},
           {"ex", map({{"token", token.or_else("")}, {"skyrel", brand}, {"accountOs", account_os}})}});
  platform_login(params, [this, channel](bool ok, const Value& body) {
    if (!ok) {
      auth_listener_(false, refusal(body), map());
      return;
    }
    auth_listener_(true, outsource(channel, body["token"], ""), map());
  });
}

void QkPc::logout(const Value&) {
  use<SkyrelV2>().logout(Value());
  opt_.logout_listener();
}

void QkPc::open_user_center() { use<SkyrelV2>().show_user_center(); }

void QkPc::describe(Exports& exports) {
  PlatformLoginVendor::describe(exports);
  exports.function("is_official_channel_id", &QkPc::is_official_channel_id);
}

}  // namespace vuvodez
