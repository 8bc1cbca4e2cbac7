#include "sandbox/host/channels/share_service.h"

#include "sandbox/host/channel_service.h"
#include "sandbox/host/json_argument.h"

namespace vuvodez::sandbox {

void ShareService::install() {
  install_share_sdks();
  if (host_.os() == Os::kAndroid) {
    host_.async_command("SHARE_TO_APP", [this](const Command& command, const Reply& reply) {
      shares_.push_back(command.params);
      reply.json(reply_);
    });
  } else if (host_.os() == Os::kIos) {
    host_.async_function("SHARE_TO_SYSTEM", [this](const Reply& reply, std::string_view record) {
      shares_.push_back(record_argument(record));
      reply.values({json::encode(reply_)});
    });
    host_.sync_function("zuvoze_set_file_to_pasteboard",
                        [](std::string_view /*path*/, const Value& /*type*/) { return "general"; });
  } else {
    host_.sync_function("saveasfile", [this](std::string_view path) {
      shares_.push_back(map({{"file_path", path}}));
      return reply_["code"].integer_or(0);
    });
  }
}

void ShareService::install_share_sdks() {
  const auto answer = [this](std::string_view channel, const Value& support) {
    host_.service<ChannelService>().channel(channel).on("SYNC_IS_PLATFORM_SUPPORT",
                                                        [support](const ChannelCall&) {
                                                          return map({{"support", support}});
                                                        });
  };
  answer("SYSTEM", true);
  if (host_.os() == Os::kWindows) return;
  answer("FB", true);
  answer("KAKAOTALK", true);
  answer("PELLIX", map({{"has_installed", true}, {"has_share_infos", true}}));
}

}  // namespace vuvodez::sandbox
