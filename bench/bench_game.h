// A game on a sandbox host whose own work does not count.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sandbox/world.h"

namespace vuvodez {
class Init;
}

namespace vuvodez::bench {

class BenchGame {
 public:
  // Where the game's files lie: on the disk, as for every row that times work with files, or in memory,
  // where the host's sync of a file it writes answers at once, for a row that counts bytes.
  enum class Storage { kDisk, kMemory };

  explicit BenchGame(Os os, Storage storage = Storage::kDisk);
  // Another device in the world of `first`, whose role is `player_id`.
  BenchGame(BenchGame& first, std::string player_id, Storage storage = Storage::kDisk);

  sandbox::World& world() { return world_; }
  sandbox::SandboxHost& host() { return device_.host(); }
  Sdk& sdk() { return device_.sdk(); }

  // From a new Sdk to a guest with a role in the game, with the components that `add_components` registers
  // beside the gateway's. Each step is an Error unless it succeeds.
  void start(const std::function<void(Init&)>& add_components = {});
  // The same as a native game with every feature of its mask on, started through the native API.
  void start_native();
  void log_in();
  void log_out();

  // Puts functions that do nothing in the place of the host's queue, loggers and bridge output.
  void silence_host();
  // The time that the work takes outside the host's functions, and so outside the backend.
  Seconds library_time(const std::function<void()>& work);
  // From now on library_time also leaves out the time spent in the functions that this host has now: the
  // host of another device of the same world.
  void meter(sandbox::SandboxHost& host);
  // Ends the Sdk and gives the bytes that this frees.
  int64_t end_sdk();

 private:
  // A folder of the game's own, removed after the world; empty for a temporary one of the host's.
  struct Folder {
    std::string path;
    ~Folder();
  } folder_;
  std::unique_ptr<sandbox::World> own_world_;
  sandbox::World& world_;
  sandbox::Device& device_;
  std::string player_id_ = "7001";
  bool is_metered_ = false;
  bool is_in_host_ = false;
  Seconds host_time_{0};
};

}  // namespace vuvodez::bench
