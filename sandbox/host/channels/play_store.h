// Google Play billing, behind the channel "GOOGLE" and behind Android's older billing commands. Every
// purchase succeeds, and is reported again, across restarts, until it is consumed.
#pragma once

#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class PlayStore final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Records {productId, signatureData, signature}, the oldest first.
  const std::vector<Value>& unconsumed() const { return unconsumed_; }

 private:
  void install_channel();
  void install_legacy_commands();
  void post_legacy_event(int code, const Value& record = {});

  // Both take the parameters of the call.
  Value buy(const Value& params);
  bool consume(const Value& params);

  std::vector<Value> unconsumed_;
};

}  // namespace vuvodez::sandbox
