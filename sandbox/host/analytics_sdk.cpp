/*
 * Answers the analytics calls on the "JF" channel and reads the events back from that channel's
 * recorded calls, with no list of its own. `events` therefore gives nothing when the host's
 * `record_calls` is off.
 */
#include "sandbox/host/analytics_sdk.h"

#include <string_view>

#include "sandbox/host/channel_service.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kCommit = "CAST_COMMIT_EVENT";
constexpr std::string_view kUpload = "CAST_UPLOAD_EVENT";

Channel& channel_of(SandboxHost& host) { return host.service<ChannelService>().channel("JF"); }

}  // namespace

void AnalyticsSdk::install() {
  Channel& channel = channel_of(host_);
  channel.on("SYNC_IS_SUPPORT_PRIORITY_HIGH", [](const ChannelCall&) { return map({{"support", true}}); });
  for (std::string_view code : {kCommit, kUpload}) {
    // The channel records a call before running this, so a malformed event draws a complaint and
    // still shows up in `events`.
    channel.on(code, [this](const ChannelCall& call) {
      if (!call.params["event_name"].is_text() || !call.params["params"].is_table()) {
        host_.complain("JF: an event needs a name and params");
      }
      return Value();
    });
  }
}

std::vector<Value> AnalyticsSdk::events() const {
  std::vector<Value> events;
  for (const ChannelCall& call : channel_of(host_).calls()) {
    if (call.code == kCommit || call.code == kUpload) events.push_back(call.params);
  }
  return events;
}

}  // namespace vuvodez::sandbox
