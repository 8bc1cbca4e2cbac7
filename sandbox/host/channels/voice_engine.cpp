#include "sandbox/host/channels/voice_engine.h"

#include "sandbox/host/channel_service.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kChannel = "AGORA";
constexpr int kNotInChannel = 18;

}  // namespace

void VoiceEngineSdk::install() {
  Channel& engine = host_.service<ChannelService>().channel(kChannel);
  engine.on("SYNC_IS_COMPAT_NEW_API", [this](const ChannelCall&) {
    return token_join ? map({{"value", *token_join}}) : Value();
  });
  const auto join = [this](const ChannelCall& call, bool with_token) {
    if (!answers) return Value();
    if (join_error) {
      report("EVT_ERROR", map({{"code", *join_error}, {"message", "join refused"}}));
      join_error.reset();
      return Value();
    }
    channel = call.params["voice_channel"].text_or("");
    // Joined under its voice user id, the engine knows no player id.
    report("EVT_JOIN_CHANNEL_SUCC", map({{"channel", call.params["voice_channel"]},
                                         {"uid", with_token ? Value("") : call.params["uid"]},
                                         {"voice_user_id", call.params["voice_user_id"]}}));
    return Value();
  };
  engine.on("CAST_JOIN_CHANNEL", [join](const ChannelCall& call) { return join(call, false); });
  engine.on("CAST_JOIN_CHANNEL_WITH_TOKEN", [join](const ChannelCall& call) { return join(call, true); });
  engine.on("CAST_LEAVE_CHANNEL", [this](const ChannelCall&) {
    if (!answers) return Value();
    if (!channel) {
      report("EVT_ERROR", map({{"code", kNotInChannel}, {"message", "not in channel"}}));
    } else {
      channel.reset();
      report("EVT_LEAVE_CHANNEL_SUCC", map());
    }
    return Value();
  });
  engine.on("SYNC_GET_COUNT", [this](const ChannelCall&) {
    return map({{"value", static_cast<int64_t>(playback_devices.size())}});
  });
  engine.on("SYNC_ENUMERATE_PLAYBACK_DEVICES", [this](const ChannelCall&) {
    return map({{"value", playback_devices}});
  });
}

void VoiceEngineSdk::report(std::string_view type, const Value& body) const {
  if (host_.os() == Os::kWindows) {
    host_.post(kChannel, {0, *json::encode(map({{"type", type}, {"body", body}})), ""});
    return;
  }
  host_.service<ChannelService>().channel(kChannel).report_event(type, body);
}

}  // namespace vuvodez::sandbox
