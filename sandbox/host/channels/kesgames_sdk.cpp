#include "sandbox/host/channels/kesgames_sdk.h"

#include "sandbox/host/bridge_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kChannel = "KESGAMES";

}  // namespace

void KesgamesSdk::install() {
  Channel& channel = host_.service<ChannelService>().channel(kChannel);
  channel.on_login = [this, &channel](const Value&) {
    const std::string vendor = account_vendor();
    if (vendor.empty()) return sign_in();
    ask_vendor(vendor, "exec_login", [this, &channel](const Value& results) {
      if (!results.at(0).is_true()) return channel.report_login_failure(-1, "account login failed");
      account_tokens.push_back(results.at(1).text());
      sign_in();
    });
  };
  channel.on_logout = [this, &channel](const Value&) {
    const std::string vendor = account_vendor();
    if (vendor.empty()) return channel.report_logout();
    ask_vendor(vendor, "exec_logout", [this, &channel](const Value&) {
      ++account_logouts;
      channel.report_logout();
    });
  };
  install_questions();
  install_requests();
}

void KesgamesSdk::sign_in() {
  const Channel& channel = host_.service<ChannelService>().channel(kChannel);
  const std::string token = concat("kesgames-token-", ++logins_);
  channel.report_event("EVENT_NOTIFY_ACCOUNT_DATA", map({{"token", token}, {"sid", "kesgames-sid"}}));
  channel.report_login("kesgames-user", token);
}

std::string KesgamesSdk::account_vendor() const {
  const Value listing = host_.service<SamplePackage>().listing();
  if (listing.has("KESGAMES_WHITE_BRAND")) return "vendors.kesgames_white_brand";
  if (host_.os() == Os::kAndroid && listing.has("SKYREL_V2")) return "vendors.skyrel_v2";
  return "";
}

// As the real SDK does: a call through the host bridge whose one argument is the callback.
void KesgamesSdk::ask_vendor(const std::string& vendor, std::string_view function,
                             std::function<void(const Value& results)> on_answer) {
  const std::string id = concat("kesgames-sdk-", ++bridge_calls_);
  BridgeService& bridge = host_.service<BridgeService>();
  bridge.on_callback(id, std::move(on_answer));
  bridge.send(map({{"module", vendor},
                   {"function", function},
                   {"params", list({map({{"_func_id", id}})})},
                   {"_func_id", ""}}));
}

bool KesgamesSdk::is_packaged() const { return host_.service<SamplePackage>().listing().has(kChannel); }

void KesgamesSdk::install_questions() {
  Channel& channel = host_.service<ChannelService>().channel(kChannel);
  // The answer is a record of its own, or one of {value}.
  const auto answer = [this, &channel](std::string_view code, std::function<Value()> record) {
    channel.on(code, [this, record](const ChannelCall&) { return is_packaged() ? record() : Value(); });
  };
  const auto value = [&answer](std::string_view code, std::function<Value()> value_of) {
    answer(code, [value_of] { return map({{"value", value_of()}}); });
  };
  value("SYNC_GET_CHANNELID", [this] { return channel_id; });
  value("SYNC_GET_SUB_CHANNELID", [] { return "0"; });
  value("SYNC_PZDID", [] { return "kesgames-pzdid"; });
  value("SYNC_GET_FT_VERSION", [this] { return Value(ft_version); });
  value("SYNC_IS_SUPPORT_KESPAY_AUTH", [this] { return supports_kes_auth; });
  answer("SYNC_IS_SUPPORT_IOS_LOGOUT", [this] { return map({{"support", supports_logout}}); });
  answer("SYNC_GET_DEVICE_ID", [] { return map({{"device_id", "kesgames-device"}}); });
  answer("SYNC_GET_PUSH_TOKEN", [] { return map({{"token", "kesgames-push"}}); });
}

void KesgamesSdk::install_requests() {
  Channel& channel = host_.service<ChannelService>().channel(kChannel);
  // Android gives the payment app's answer as text, iOS as a record.
  const auto authorise = [this](const ChannelCall& call, const ChannelReply& reply) {
    if (!supports_kes_auth) return reply(1, map({{"msg", "no payment app"}}));
    const Value result = map({{"auth_code", "kespay-code"}, {"user_id", call.params["auth_info"]}});
    if (host_.os() == Os::kIos) return reply(0, map({{"resultStatus", 9000}, {"result", result}}));
    reply(0, map({{"result", concat("resultStatus={9000};memo={};result={auth_code=\"kespay-code\"}")}}));
  };
  channel.on_async("ASYNC_KESPAY_AUTH", authorise);
  channel.on_async("ASYNC_KESPAY_AUTH_V2", authorise);
  channel.on_async("ASYNC_READ_APK_CHANNEL_EXTRA_INFO",
                   [this](const ChannelCall& call, const ChannelReply& reply) {
                     const Value info = apk_extra_info[call.params["channel_extra_info_key"].text()];
                     reply(0, info.is_nil() ? map() : map({{"result", info}}));
                   });
}

}  // namespace vuvodez::sandbox
