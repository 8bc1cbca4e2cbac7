/*
 * Brings a game on a simulated device to a logged-in role, so that a benchmark can time or weigh
 * the SDK apart from its host. Start-up and login settle the world after a request, since the next
 * step reads what that request left behind. The host's cost is removed in two ways: some functions
 * are replaced by empty ones, and the rest can be wrapped in timers that add to host_time_, which
 * library_time then subtracts.
 */
#include "bench/bench_game.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <utility>

#include "bench/heap.h"
#include "sandbox/base64.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/native/native_init.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::bench {
namespace {

using Stopwatch = std::chrono::steady_clock;

// A new folder on the system's shared-memory file system; empty where there is none.
std::string memory_folder() {
  std::string path = "/dev/shm/vuvodez-bench-XXXXXX";
  std::error_code error;
  // mkdtemp writes the chosen name over the X's in path itself. On failure the empty result also
  // tells Folder's destructor that there is nothing to remove.
  if (!std::filesystem::is_directory("/dev/shm", error) || mkdtemp(path.data()) == nullptr) return {};
  return path;
}

}  // namespace

BenchGame::BenchGame(Os os, Storage storage)
    : folder_{storage == Storage::kMemory ? memory_folder() : std::string()},
      own_world_(std::make_unique<sandbox::World>()),
      world_(*own_world_),
      device_(world_.add_device({.os = os, .data_dir = folder_.path, .record_calls = false})) {
  world_.backend().record_requests(false);
}

// own_world_ stays null here and world_ refers to the world of `first`, so `first` must outlive
// this game.
BenchGame::BenchGame(BenchGame& first, std::string player_id, Storage storage)
    : folder_{storage == Storage::kMemory ? memory_folder() : std::string()},
      world_(first.world_),
      device_(world_.add_device({.os = first.host().os(), .data_dir = folder_.path, .record_calls = false})),
      player_id_(std::move(player_id)) {}

BenchGame::Folder::~Folder() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

void BenchGame::start(const std::function<void(Init&)>& add_components) {
  Init& init = sdk().use<Init>();
  init.config();
  init.quarvel({}, map()).tesh();
  if (add_components) add_components(init);
  init.init();
  world_.settle();
  require(sdk().use<Gateway>().is_inited(), "the SDK did not initialise");
  log_in();
}

void BenchGame::start_native() {
  // Sets the bit of SUPPORT_BADGE and all bits below it: a flag of 8 would give 15. A feature with
  // a higher bit would be left out.
  constexpr int64_t kEveryFeature = (NativeInit::SUPPORT_BADGE << 1) - 1;
  bool is_inited = false;
  sdk().use<NativeInit>().init(map({{"features", kEveryFeature}}), map(),
                               [&is_inited](bool ok) { is_inited = ok; });
  world_.settle();
  require(is_inited && sdk().use<Gateway>().is_inited(), "the native game did not initialise");
  log_in();
}

void BenchGame::log_in() {
  Gateway& gateway = sdk().use<Gateway>();
  gateway.acquire_token("guest");
  world_.settle();
  gateway.login_with_token("s1", gateway.user_info()["token"]);
  world_.settle();
  gateway.set_player_info(map({{"server_id", "s1"}, {"player_id", player_id_}, {"player_name", "Ada"}}));
  world_.settle();
  require(gateway.player_info().has("player_token"), "the role did not come online");
}

void BenchGame::log_out() {
  Gateway& gateway = sdk().use<Gateway>();
  gateway.player_offline();
  gateway.logout();
  world_.settle();
  require(!gateway.user_info().has("token"), "the session did not end");
}

void BenchGame::silence_host() {
  constexpr std::string_view kSilenced[] = {"tick", "tick_nopcall", "log", "log2",
                                            host_names::kBridgeOutputFunction};
  for (const std::string_view name : kSilenced) {
    // A function that the host lacks stays absent, so a check for it gives the same answer as
    // before.
    if (host().has(name)) host().define(name, [] {});
  }
  host().define("crypt.base64encode", [](std::string_view bytes) { return sandbox::base64_encode(bytes); });
  host().define("crypt.base64decode", [](std::string_view text) { return sandbox::base64_decode(text); });
}

Seconds BenchGame::library_time(const std::function<void()>& work) {
  // Wraps the host's functions once, on the first call. A function defined later, as by
  // silence_host, is not timed and counts as the library's, so silence the host first.
  if (!std::exchange(is_metered_, true)) meter(host());
  host_time_ = 0s;
  const auto start = Stopwatch::now();
  work();
  return Stopwatch::now() - start - host_time_;
}

void BenchGame::meter(sandbox::SandboxHost& host) {
  for (const std::string& name : host.function_names()) {
    host.define(name, [this, function = host.function(name)](Args args) {
      // A host function called from within another runs untimed, as the outer one's time already
      // covers it: 5 ms with 2 ms nested adds 5, not 7.
      if (std::exchange(is_in_host_, true)) return function.apply(args);
      const auto start = Stopwatch::now();
      Values results = function.apply(args);
      host_time_ += Stopwatch::now() - start;
      is_in_host_ = false;
      return results;
    });
  }
}

int64_t BenchGame::end_sdk() {
  host().restart();  // What the host lets go of is not the library's.
  const int64_t before = bytes_in_use();
  device_.restart();
  return before - bytes_in_use();
}

}  // namespace vuvodez::bench
