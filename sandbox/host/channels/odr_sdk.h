// Apple's on-demand resources behind the channel "MIVO_ODR". A tag is available once it has loaded (or was
// there from the start); a test drives the loading with `progress`, `load`, `low_space` and `error`.
// Windows and Android have no such SDK, but the channel answers there too.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class OdrSdk final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Tags that are on the device.
  std::set<std::string> available;
  // The tags requested, in order.
  std::vector<std::string> requested;
  // A code other than 0 fails "ASYNC_ODR_TAGS_AVAILABLE" with it.
  int availability_failure = 0;

  // The SDK's events. `timestamp` is in milliseconds.
  void progress(std::string_view tag, double progress, double timestamp) const;
  // The tag loads: a progress of 1, then the loaded event.
  void load(std::string_view tag, double timestamp = 0);
  void low_space() const;
  void error(std::string_view tag, int code, std::string_view message) const;
};

}  // namespace vuvodez::sandbox
