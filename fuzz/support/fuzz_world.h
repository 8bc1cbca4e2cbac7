// What the fuzz targets share: one world for the process, with a device on each OS that starts its app over
// now and then, so that one input's state does not grow without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sandbox/world.h"

namespace vuvodez::fuzz {

// The input after its first byte, which chose the OS.
struct Input {
  Os os;
  std::string_view rest;
};
Input split(const uint8_t* data, size_t size);

// The rest after its first byte, which chose one of `count` cases; none when the rest is empty.
struct Choice {
  size_t index;
  std::string_view text;
};
std::optional<Choice> choose(std::string_view rest, size_t count);

sandbox::World& world();
// The device of that OS, whose app runs; the host's complaints of earlier inputs are dropped.
sandbox::Device& device(Os os);
// Aborts when memory has leaked: what nothing reaches any more. `device` calls it at each start.
void check_leaks();
// Ticks until nothing is due, lets a virtual minute pass, and drops the host's complaints: a strict host
// complains of what a peer sends, and that is not the library's fault.
void settle(sandbox::Device& device);

}  // namespace vuvodez::fuzz
