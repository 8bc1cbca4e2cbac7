#include "sandbox/host/channels/odr_sdk.h"

#include "sandbox/host/channel_service.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kChannel = "MIVO_ODR";
constexpr int kNotAvailable = 4001;

}  // namespace

void OdrSdk::install() {
  Channel& channel = host_.service<ChannelService>().channel(kChannel);
  channel.on("SYNC_ODR_REQUEST_TAGS", [this](const ChannelCall& call) {
    requested.push_back(call.params["tag"].text());
    return Value(true);
  });
  channel.on_async("ASYNC_ODR_TAGS_AVAILABLE", [this](const ChannelCall& call, ChannelReply reply) {
    if (availability_failure != 0) return reply(availability_failure, map({{"error_msg", "failed"}}));
    bool all = true;
    for (const Value& tag : call.params.items()) all = all && available.contains(tag.text());
    reply(0, map({{"available", all}}));
  });
  channel.on_async("ASYNC_ODR_ACCESS_TAG", [this](const ChannelCall& call, ChannelReply reply) {
    if (available.contains(call.params["tag"].text())) return reply(0, map());
    reply(kNotAvailable, "tag not available");
  });
}

void OdrSdk::progress(std::string_view tag, double progress, double timestamp) const {
  host_.service<ChannelService>().channel(kChannel).report_event(
      "EVT_ON_NOTIFY_LOAD_PROGRESS", map({{"tag", tag}, {"progress", progress}, {"timestamp", timestamp}}));
}

void OdrSdk::load(std::string_view tag, double timestamp) {
  available.insert(std::string(tag));
  progress(tag, 1, timestamp);
  host_.service<ChannelService>().channel(kChannel).report_event("EVT_ON_NOTIFY_LOAD_SUCC",
                                                                 map({{"tag", tag}}));
}

void OdrSdk::low_space() const {
  host_.service<ChannelService>().channel(kChannel).report_event("EVT_ON_NOTIFY_LOW_SPACE", map());
}

void OdrSdk::error(std::string_view tag, int code, std::string_view message) const {
  host_.service<ChannelService>().channel(kChannel).report_event(
      "EVT_ON_NOTIFY_ERROR", map({{"tag", tag}, {"code", code}, {"message", message}}));
}

}  // namespace vuvodez::sandbox
