#include "vuvodez/gateway/substitute_notice.h"

#include "vuvodez/core/host.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kFirstWindowsVersion = "2.5.3.1";
constexpr std::string_view kFirstIosVersion = "2.11.0";
constexpr Seconds kToastTime = 2s;

bool is_native_sdk_at_least(Sdk& sdk, std::string_view version) {
  return compare_versions(sdk.use<Sdkinfo>().getSDKVersionName(kNativeSdkName).text(), version) >= 0;
}

void show_modal(Sdk& sdk, const std::string& message) {
  const Callback to_code_page = sdk.host().function("utf8_to_acp");
  if (!is_native_sdk_at_least(sdk, kFirstWindowsVersion) || !to_code_page) return;
  sdk.use<Modal>().open(
      to_code_page("替身登录").first(),
      map({{"message", to_code_page(message).first()}, {"buttons", list({"确认"})}, {"type", "simple"}}));
}

}  // namespace

void show_substitute_notice(Sdk& sdk, const Value& reply) {
  const Value staff_uid = reply["substitute"]["uid"];
  if (!staff_uid.truthy()) return;
  const std::string message = concat("当前为替身登录，替身账号ID:", reply["uid"], "\n员工账号ID:", staff_uid);
  sdk.use<Log>().debug(kGatewayTag, message);

  if (sdk.os() == Os::kWindows) return show_modal(sdk, message);
  if (sdk.os() == Os::kIos && !is_native_sdk_at_least(sdk, kFirstIosVersion)) return;
  sdk.use<Toast>().show(message);
  sdk.use<Timer>().once(kToastTime, [&sdk] { sdk.use<Toast>().hide(); });
}

}  // namespace vuvodez
