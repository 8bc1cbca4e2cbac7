#include "sandbox/host/channels/sign_in_sdks.h"

#include <string>

#include "sandbox/host/channel_service.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void SignInSdks::install() {
  ChannelService& channels = host_.service<ChannelService>();
  const auto sign_in_with = [&channels](std::string_view name, const Value& ext_params) {
    Channel& channel = channels.channel(name);
    channel.on_login = [&channel, prefix = to_lower(name), ext_params](const Value&) {
      channel.report_login(prefix + "-user", prefix + "-credential", ext_params);
    };
  };
  sign_in_with("LINE", map({{"channelId", "line-channel"}}));
  sign_in_with("APPLE_LOGIN", map({{"userId", "apple_login-user"},
                                   {"identityToken", "apple_login-credential"},
                                   {"authorizationCode", "apple_login-code"},
                                   {"fullName", "Ada Player"},
                                   {"email", "ada@example.com"},
                                   {"realNameStatus", 1},
                                   {"bundleID", "com.example.game"}}));

  channels.channel("FB").on("SYNC_IS_CHROME_TABS_SUPPORT", [](const ChannelCall&) {
    return map({{"support", true}});
  });
  channels.channel("GOOGLE").on("SYNC_IS_SUPPORT_PLAY_SERVICE", [](const ChannelCall&) {
    return map({{"supported", true}});
  });
  channels.channel("PGA_LOGIN")
      .on_async("ASYNC_GET_AUTH_CODE", [this](const ChannelCall&, const ChannelReply& reply) {
        reply(0, map({{"auth_code", concat("pga_login-credential-", ++auth_codes_issued_)}}));
      });
  if (host_.os() == Os::kIos) install_game_center();
}

void SignInSdks::install_game_center() {
  constexpr int kAuthenticated = 0;
  host_.sync_function("gamecenter_enable", [this] {
    host_.post("GAMECENTER_EVENT",
               {kAuthenticated, map({{"player_id", "apple-user"},
                                     {"team_player_id", "apple-team-user"},
                                     {"game_player_id", "apple-game-user"},
                                     {"displayName", "Ada Player"},
                                     {"alias", "ada"},
                                     {"bundle_id", "com.example.game"},
                                     {"underage", false},
                                     {"public_key_url", "https://keys.example.com/gc.cer"},
                                     {"signature", "\xff\xfe\xfd"},
                                     {"salt", "\x01\x02\x03"},
                                     {"timestamp", 1'700'000'000'000}})});
  });
}

}  // namespace vuvodez::sandbox
