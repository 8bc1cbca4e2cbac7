// The voice engine behind the channel "AGORA". Unscripted, it supports the token join, joins and leaves at
// once and reports each as the engine would: through the multi-SDK bridge on phones, and through the host
// callback "AGORA" on Windows. No audio is made.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class VoiceEngineSdk final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override { channel.reset(); }

  // Nothing: the host does not answer whether the token join is there.
  std::optional<bool> token_join = true;
  // Answers the next join with this engine error instead of a success (17: already in a channel).
  std::optional<int> join_error;
  // Whether joins and leaves are answered at all; a test may report them itself.
  bool answers = true;
  // The channel that the engine is in.
  std::optional<std::string> channel;
  Value playback_devices = list();

  // An engine event {type, body}, on the road of the OS.
  void report(std::string_view type, const Value& body) const;
};

}  // namespace vuvodez::sandbox
