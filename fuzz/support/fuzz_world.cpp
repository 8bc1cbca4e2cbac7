#include "fuzz/support/fuzz_world.h"

#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "sandbox/backend/ingester_service.h"
#include "sandbox/host/log_file_service.h"
#include "sandbox/host/sandbox_host.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/loader.h"

// Allocation stacks of ten frames name the code that allocated; recording the default thirty took a good
// part of each input's time. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "malloc_context_size=10"; }

namespace vuvodez::fuzz {
namespace {

constexpr int kInputsPerStart = 200;
// A leak is found within this many inputs, whether or not an app starts meanwhile.
constexpr int kInputsPerLeakCheck = 2000;

// The devices' storage: in memory where the system offers it, since the host syncs every file it writes and
// the disk would take most of an input's time. Removed when the process ends.
std::string storage_folder() {
  std::error_code failed;
  const std::filesystem::path memory = "/dev/shm";
  const std::filesystem::path base =
      std::filesystem::is_directory(memory, failed) ? memory : std::filesystem::temp_directory_path();
  static std::string folder = (base / "vuvodez-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

struct State {
  sandbox::World world;
  std::array<sandbox::Device*, 3> devices{};
  std::array<int, 3> inputs{};
  int checked_inputs = 0;
  std::vector<Route> routes;  // What `serve` answers.
};

const Route* served(const State& state, std::string_view path) {
  for (const Route& route : state.routes) {
    if (path.find(route.fragment) != std::string_view::npos) return &route;
  }
  return nullptr;
}

State& state() {
  static State* const kState = [] {
    auto* made = new State;
    made->world.backend().record_requests(false);
    made->world.backend().add_filter(
        [made](const sandbox::Request& request, const sandbox::Backend::Handler& next) {
          const Route* route = served(*made, request.path);
          if (!route) return next(request);
          sandbox::Response response = sandbox::Response::text(route->body);
          response.headers["content-type"] = "application/json";
          return response;
        });
    const std::string storage = storage_folder();
    for (Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
      made->devices[static_cast<size_t>(os)] = &made->world.add_device(
          {.os = os, .data_dir = concat(storage, '/', name_of(os)), .record_calls = false});
    }
    return made;
  }();
  return *kState;
}

}  // namespace

Input split(const uint8_t* data, size_t size) {
  if (size == 0) return {Os::kAndroid, {}};
  return {static_cast<Os>(data[0] % 3), std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
          static_cast<size_t>(data[0] / 3)};
}

std::optional<Choice> choose(std::string_view rest, size_t count) {
  if (rest.empty() || count == 0) return std::nullopt;
  return Choice{static_cast<uint8_t>(rest[0]) % count, rest.substr(1)};
}

std::optional<Case> pick(const uint8_t* data, size_t size, size_t count) {
  const Input input = split(data, size);
  const std::optional<Choice> choice = choose(input.rest, count);
  if (!choice) return std::nullopt;
  return Case{input.os, choice->index, choice->text};
}

sandbox::World& world() { return state().world; }

// The world lives on from input to input, so libFuzzer cannot tell held memory from leaked memory and turns
// its own check off; this one looks for what nothing reaches any more.
void check_leaks() {
  if (__lsan_do_recoverable_leak_check() != 0) std::abort();
}

// What the world keeps grows with the inputs run, and so would each leak check, which scans it all: the
// monitoring documents that the backend keeps for tests are dropped before it.
void count_input() {
  if (++state().checked_inputs % kInputsPerLeakCheck != 0) return;
  world().backend().service<sandbox::IngesterService>().forget_documents();
  check_leaks();
}

namespace {

// An app leaves a log file or more for each run, and every report lists them all.
void remove_logs(sandbox::Device& device) {
  std::error_code ignored;
  std::filesystem::remove_all(device.host().service<sandbox::LogFileService>().path_of(""), ignored);
}

}  // namespace

sandbox::Device& device(Os os) {
  count_input();
  const auto index = static_cast<size_t>(os);
  sandbox::Device& chosen = *state().devices[index];
  if (++state().inputs[index] % kInputsPerStart == 0) {
    chosen.restart();
    remove_logs(chosen);
  }
  chosen.sdk();
  chosen.host().take_complaints();
  return chosen;
}

sandbox::Device& fresh(Os os) {
  count_input();
  sandbox::Device& chosen = *state().devices[static_cast<size_t>(os)];
  chosen.restart();
  chosen.host().take_complaints();
  return chosen;
}

sandbox::Device& entered(Os os) {
  stop_serving();
  sandbox::Device& chosen = device(os);
  Sdk& sdk = chosen.sdk();
  Gateway& gateway = sdk.use<Gateway>();
  Init& init = sdk.use<Init>();
  const bool is_started = init.is_module_registered("friend");
  if (is_started && gateway.user_info()["token"].has_text()) return chosen;
  if (!is_started) {
    init.config({}, map());
    init.quarvel(Value(), map()).tesh().friends().favor().block().launcher(map());
    init.init();
    world().settle();
  }
  gateway.acquire_token("guest");
  world().settle();
  gateway.login_with_token("s1", gateway.user_info()["token"]);
  world().settle();
  gateway.set_player_info(map({{"server_id", "s1"}, {"player_id", "7001"}, {"player_name", "Ada"}}));
  settle(chosen);
  return chosen;
}

void serve(std::vector<Route> routes) { state().routes = std::move(routes); }

void stop_serving() { state().routes.clear(); }

void call(Sdk& sdk, std::string_view module, std::string_view function, Args args) {
  try {
    const Callback found = sdk.use<Loader>().load_module(with_module_root(module)).function(function);
    if (found) found.apply(args);
  } catch (const Error&) {
  }
}

void call(Sdk& sdk, std::string_view module, std::string_view function, std::string_view arguments) {
  Values args;
  for (const Value& argument : json::decode(arguments).items()) {
    args.push(argument == "<cb>" ? Value(Callback([](Args) {})) : argument);
  }
  call(sdk, module, function, Args(args));
}

void plant(const std::string& path, std::string_view text) {
  std::error_code failed;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failed);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

void settle(sandbox::Device& device, Seconds time) {
  world().settle();
  world().wait(time);
  device.host().take_complaints();
}

std::unique_ptr<Sdk> bare_app(sandbox::Device& device) {
  static uint64_t seed = 1;
  return std::make_unique<Sdk>(device.host(), device.settings(), device.host().environment(seed++));
}

void settle(sandbox::Device& device, Sdk& app, Seconds time) {
  sandbox::Clock& clock = world().clock();
  const auto run = [&] {
    for (bool busy = true; busy;) {
      clock.run_due();
      busy = app.use<HostCalls>().tick(true);
    }
  };
  run();
  const Seconds end = clock.elapsed() + time;
  constexpr Seconds kHalfTick = std::chrono::microseconds(1) / 2.0;  // The clock counts whole microseconds.
  while (end - clock.elapsed() > kHalfTick) {
    clock.pass(std::min(clock.next_due().value_or(end), end) - clock.elapsed());
    run();
  }
  device.host().take_complaints();
}

}  // namespace vuvodez::fuzz
