/*
 * Keeps a virtual or real time line and a queue of work sorted by due time. `pass` only moves
 * time; due work waits for the next `run_due`.
 */
#include "sandbox/clock.h"

#include <algorithm>
#include <thread>

namespace vuvodez::sandbox {
namespace {

using std::chrono::microseconds;

constexpr Seconds kVirtualStartDate{1767268800};  // 2026-01-01 12:00 UTC.
constexpr Seconds kLongestDelay = std::chrono::hours(24 * 365 * 100);

// Whole microseconds add up exactly, so work that is due after 3 s runs in a wait of 1 s and 2 s.
microseconds exact(Seconds time) {
  // Negative times become 0, and the cap of 100 years keeps the count of microseconds within its
  // integer.
  return time.count() > 0 ? std::chrono::round<microseconds>(std::min(time, kLongestDelay)) : microseconds(0);
}

}  // namespace

Clock::Clock(Kind kind)
    : kind_(kind),
      start_date_(is_virtual() ? kVirtualStartDate : std::chrono::system_clock::now().time_since_epoch()),
      start_(std::chrono::steady_clock::now()) {}

Seconds Clock::elapsed() const {
  return is_virtual() ? virtual_elapsed_ : exact(std::chrono::steady_clock::now() - start_);
}

Seconds Clock::wall_time() const { return start_date_ + elapsed(); }

void Clock::after(Seconds delay, const void* owner, std::function<void()> work) {
  // Work due at the same time keeps the order in which it was scheduled, as a multimap inserts
  // equal keys last.
  schedule_.emplace(exact(elapsed()) + exact(delay), Work{owner, std::move(work)});
}

void Clock::cancel(const void* owner) {
  std::erase_if(schedule_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

std::optional<Seconds> Clock::next_due() const {
  if (schedule_.empty()) return std::nullopt;
  return schedule_.begin()->first;
}

void Clock::run_due() {
  while (!schedule_.empty() && schedule_.begin()->first <= exact(elapsed())) {
    // The entry leaves the queue before it runs, so work may schedule or cancel freely; new work
    // already due runs in this same loop.
    schedule_.extract(schedule_.begin()).mapped().run();
  }
}

void Clock::pass(Seconds time) {
  if (is_virtual()) {
    virtual_elapsed_ += exact(time);
  } else {
    std::this_thread::sleep_for(exact(time));
  }
}

}  // namespace vuvodez::sandbox
