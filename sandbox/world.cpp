#include "sandbox/world.h"

#include <algorithm>

#include "sandbox/deployment.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/loader.h"

namespace vuvodez::sandbox {
namespace {

// On the real clock transfers make progress only when the host is polled.
constexpr Seconds kRealFrame = 2ms;
constexpr Seconds kClockResolution = 1us;

}  // namespace

Device::Device(Clock& clock, Backend& backend, HostOptions options, uint64_t seed)
    : host_(clock, backend, std::move(options)),
      settings_(std::make_unique<Settings>(sandbox_settings())),
      seed_(seed) {}

Device::~Device() = default;

Sdk& Device::sdk() {
  if (!sdk_) {
    sdk_ = std::make_unique<Sdk>(host_, *settings_, host_.environment(seed_++));
    sdk_->use<Loader>().install(Loader::Kind::kResource);
    sdk_->use<Facade>();
  }
  return *sdk_;
}

void Device::restart() {
  host_.restart();
  sdk_.reset();
}

World::World(Clock::Kind clock, uint64_t seed) : clock_(clock), backend_(clock_), seed_(seed) {}

World::~World() = default;

Device& World::add_device(HostOptions options) {
  constexpr uint64_t kSeedsPerDevice = 1000;
  const uint64_t seed = seed_ + kSeedsPerDevice * devices_.size();
  return *devices_.emplace_back(std::make_unique<Device>(clock_, backend_, std::move(options), seed));
}

void World::settle() {
  for (bool busy = true; busy;) {
    busy = false;
    clock_.run_due();
    for (const auto& device : devices_) {
      if (device->is_running() && device->sdk().use<HostCalls>().tick(true)) busy = true;
    }
  }
}

void World::wait(Seconds time) {
  settle();
  const Seconds end = clock_.elapsed() + time;
  while (end - clock_.elapsed() > kClockResolution / 2) {
    const Seconds step = std::min(clock_.next_due().value_or(end), end) - clock_.elapsed();
    clock_.pass(clock_.is_virtual() ? step : std::min(step, kRealFrame));
    settle();
  }
}

}  // namespace vuvodez::sandbox
