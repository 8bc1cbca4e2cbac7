// The poll runs of one QR module, one at a time. Every end of a run but its replacement publishes
// "qrcode_scan_query_finish". A run is a sign-in attempt of the session scope: a logout cuts it off, its
// caller hears (false, 7000002, "qrcode login cut off by logout") at a later tick, and no grant that comes
// afterwards counts.
#pragma once

#include <cstdint>
#include <functional>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/sdk.h"

namespace vuvodez {

class QrPoll {
 public:
  struct Run {
    // Sends one query, whose callback takes (true, reply) or a failure. Without it the run stays silent.
    std::function<void(Callback)> ask;
    std::function<bool(const Value& reply)> is_granted;
    std::function<void(const Value& reply)> on_granted;
    Callback on_failure;
    bool starts_fast = false;  // A poll every second for the first minute, instead of every three.
  };

  explicit QrPoll(Sdk& sdk) : sdk_(sdk) {}

  // Polls at once. Nothing more is heard of an earlier run.
  void start(Run run);
  // Stops the next poll; an answer that is on its way is still handled.
  void cancel();

 private:
  void poll();
  void on_reply(Args results);
  bool is_cut_off();

  Sdk& sdk_;
  Run run_;
  Generation runs_;
  Seconds wait_{0};
  bool is_on_ = false;
  bool is_asking_ = false;  // Whether an answer is on its way.
  int64_t held_ = 0;        // The run's caller, in the session scope.
};

}  // namespace vuvodez
