#include "sandbox/host/channels/app_auth_sdks.h"

#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kCancelled = 6001;

}  // namespace

bool AppAuthSdks::is_packaged(std::string_view channel) const {
  return host_.service<SamplePackage>().listing().has(channel);
}

void AppAuthSdks::install() {
  for (const std::string_view name : {"BIX", "BAZARO"}) {
    const std::string channel(name);
    host_.service<ChannelService>().channel(channel).on_async(
        "ASYNC_GET_ACCESS_TOKEN", [this, channel](const ChannelCall&, const ChannelReply& reply) {
          if (!is_packaged(channel)) return;
          if (!confirms) return reply(kCancelled, map({{"error_msg", "user cancelled"}}));
          reply(0, map({{"token", concat(to_lower(channel), "-token-", ++issued_)},
                        {"user_id", concat(to_lower(channel), "-user")}}));
        });
  }
  Channel& one = host_.service<ChannelService>().channel("ONE");
  one.on_login = [this, &one](const Value&) {
    if (!is_packaged("ONE")) return;
    if (!confirms) return one.report_login_failure(kCancelled, "user cancelled");
    one.report_login("one-user", concat("one-code-", ++issued_));
  };
}

}  // namespace vuvodez::sandbox
