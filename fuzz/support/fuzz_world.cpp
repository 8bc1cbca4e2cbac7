#include "fuzz/support/fuzz_world.h"

#include <sanitizer/lsan_interface.h>

#include <array>
#include <cstdlib>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::fuzz {
namespace {

constexpr int kInputsPerStart = 200;

struct State {
  sandbox::World world;
  std::array<sandbox::Device*, 3> devices{};
  std::array<int, 3> inputs{};
};

State& state() {
  static State* const kState = [] {
    auto* made = new State;
    for (Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
      made->devices[static_cast<size_t>(os)] = &made->world.add_device({.os = os, .record_calls = false});
    }
    return made;
  }();
  return *kState;
}

}  // namespace

Input split(const uint8_t* data, size_t size) {
  if (size == 0) return {Os::kAndroid, {}};
  return {static_cast<Os>(data[0] % 3), std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
}

std::optional<Choice> choose(std::string_view rest, size_t count) {
  if (rest.empty() || count == 0) return std::nullopt;
  return Choice{static_cast<uint8_t>(rest[0]) % count, rest.substr(1)};
}

sandbox::World& world() { return state().world; }

// The world lives on from input to input, so libFuzzer cannot tell held memory from leaked memory and turns
// its own check off; this one looks for what nothing reaches any more.
void check_leaks() {
  if (__lsan_do_recoverable_leak_check() != 0) std::abort();
}

sandbox::Device& device(Os os) {
  const auto index = static_cast<size_t>(os);
  sandbox::Device& chosen = *state().devices[index];
  if (++state().inputs[index] % kInputsPerStart == 0) {
    chosen.restart();
    check_leaks();
  }
  chosen.sdk();
  chosen.host().take_complaints();
  return chosen;
}

void settle(sandbox::Device& device) {
  world().settle();
  world().wait(Seconds(60));
  device.host().take_complaints();
}

}  // namespace vuvodez::fuzz
