// The time of a sandbox, shared by its hosts and its backend, with the work that is scheduled on it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "vuvodez/core/time.h"

namespace vuvodez::sandbox {

class Clock {
 public:
  enum class Kind { kVirtual, kReal };

  // A virtual clock starts at a fixed date and moves only when it is told to.
  explicit Clock(Kind kind = Kind::kVirtual);

  bool is_virtual() const { return kind_ == Kind::kVirtual; }
  // Steady, since the clock was made.
  Seconds elapsed() const;
  // Since 1970: the true date, which the backend knows. A device's own may differ (SandboxHost::wall_time).
  Seconds wall_time() const;

  // Runs the work from `run_due` once the delay has passed, unless its owner has cancelled.
  void after(Seconds delay, const void* owner, std::function<void()> work);
  void cancel(const void* owner);
  // The `elapsed` time of the next work, if there is any.
  std::optional<Seconds> next_due() const;
  void run_due();

  // Lets time pass without running anything. The real clock sleeps.
  void pass(Seconds time);

 private:
  struct Work {
    const void* owner;
    std::function<void()> run;
  };

  Kind kind_;
  Seconds start_date_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::microseconds virtual_elapsed_{0};
  std::multimap<std::chrono::microseconds, Work> schedule_;
};

}  // namespace vuvodez::sandbox
