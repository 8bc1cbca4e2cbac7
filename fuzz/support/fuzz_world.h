// What the fuzz targets share: one world for the process, with a device on each OS that starts its app over
// now and then, so that one input's state does not grow without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/world.h"

namespace vuvodez::fuzz {

// The input after its first byte, which chose the OS, and what is left of that byte: a choice that a target
// may make beside the OS without changing the form of its inputs.
struct Input {
  Os os;
  std::string_view rest;
  size_t variant = 0;
};
Input split(const uint8_t* data, size_t size);

// The rest after its first byte, which chose one of `count` cases; none when the rest is empty.
struct Choice {
  size_t index;
  std::string_view text;
};
std::optional<Choice> choose(std::string_view rest, size_t count);

// An input's OS and case, with the text after them: `split`, then `choose`.
struct Case {
  Os os;
  size_t index;
  std::string_view text;
};
std::optional<Case> pick(const uint8_t* data, size_t size, size_t count);

sandbox::World& world();
// The device of that OS, whose app runs; the host's complaints of earlier inputs are dropped.
sandbox::Device& device(Os os);
// The device of that OS with its app ended: the next `sdk()` starts a new one, which an input that plays
// what a start reads may give its files first and then hand to the readers without configuring or starting
// it. A new app costs little while the one before it did not start either.
sandbox::Device& fresh(Os os);
// Aborts when memory has leaked: what nothing reaches any more. `device` and `fresh` call it every two
// thousand inputs, and so does `count_input` for an input that reaches neither.
void check_leaks();
void count_input();
// The device of that OS with a session: the app is configured with the friend, word-filter and launcher
// components, started, logged in and in a role. A start does that once; a login that an input ended is made
// again. Serving stops first.
sandbox::Device& entered(Os os);
// From now on the backend answers each request whose path holds the fragment of a route with its body, as
// JSON, until `stop_serving`; the first route that fits answers. Other paths answer as ever.
struct Route {
  std::string fragment;
  std::string body;
};
void serve(std::vector<Route> routes);
void stop_serving();
// Calls a function of a module by its dotted name, as the host bridge does; an argument of the wrong kind is
// the caller's Error and is swallowed.
void call(Sdk& sdk, std::string_view module, std::string_view function, Args args);
// The same with the arguments as a JSON list, in which each text "<cb>" stands for a callback that takes
// anything.
void call(Sdk& sdk, std::string_view module, std::string_view function, std::string_view arguments);
// Writes a file as an earlier run or a broken disk left it, making its folder.
void plant(const std::string& path, std::string_view text);
// Ticks until nothing is due, lets a virtual minute (or the time given) pass, and drops the host's
// complaints: a strict host complains of what a peer sends, and that is not the library's fault. A shorter
// time runs fewer of the periodic jobs for each input.
void settle(sandbox::Device& device, Seconds time = Seconds(60));
// A new app on the device's host without the start's loader and facade, for an input that hands it to one
// reader, after `fresh`; `settle` with it ticks that app, which the world does not know.
std::unique_ptr<Sdk> bare_app(sandbox::Device& device);
void settle(sandbox::Device& device, Sdk& app, Seconds time);
// Long enough for a reply and its retries, not for the minute-long polls.
inline constexpr Seconds kReplyTime{10};

}  // namespace vuvodez::fuzz
