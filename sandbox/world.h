// Devices that share one clock and one backend, and the frame loop that keeps them running.
#pragma once

#include <memory>
#include <vector>

#include "sandbox/backend/backend.h"
#include "sandbox/clock.h"
#include "sandbox/host/sandbox_host.h"
#include "vuvodez/core/sdk.h"

namespace vuvodez::sandbox {

// A host with the app that runs on it.
class Device {
 public:
  Device(Clock& clock, Backend& backend, HostOptions options, uint64_t seed);
  ~Device();

  SandboxHost& host() { return host_; }
  // Changes count from the next start.
  Settings& settings() { return *settings_; }

  // The first call starts the app: a new Sdk with its loader installed and its facade built.
  Sdk& sdk();
  bool is_running() const { return sdk_ != nullptr; }
  // Ends the app's process. The next `sdk()` starts a new one on the same storage.
  void restart();

 private:
  SandboxHost host_;
  std::unique_ptr<Settings> settings_;
  uint64_t seed_;
  std::unique_ptr<Sdk> sdk_;
};

class World {
 public:
  explicit World(Clock::Kind clock = Clock::Kind::kVirtual, uint64_t seed = 1);
  ~World();

  Clock& clock() { return clock_; }
  Backend& backend() { return backend_; }
  Device& add_device(HostOptions options);

  // Ticks every running device until no event is left and nothing is due.
  void settle();
  // Lets the time pass, settling whenever something falls due.
  void wait(Seconds time);

 private:
  Clock clock_;
  Backend backend_;
  uint64_t seed_;
  std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace vuvodez::sandbox
