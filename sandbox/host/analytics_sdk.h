// The native analytics SDK on the channel "JF". It sends nothing anywhere.
#pragma once

#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class AnalyticsSdk final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // The {event_name, params, opts} of every commit and upload so far, in order.
  std::vector<Value> events() const;
};

}  // namespace vuvodez::sandbox
