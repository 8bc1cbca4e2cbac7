// What the install-attribution flows share: steps that wait at most 5 s and are retried by one rule, and the
// upload of the flow's record to the platform's log service, which ends in the flow's final statistic.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/time.h"

namespace vuvodez {

// Each asynchronous step waits this long for its answer.
inline constexpr Seconds kAttributionStepWait = 5s;

// The retries of one step: at most `limit` after the first attempt.
class RetryCounter {
 public:
  explicit RetryCounter(int limit) : limit_(limit) {}

  // Counts a retry and says true, or says false once the limit is reached, and starts over.
  bool take();
  void reset() { count_ = 0; }

 private:
  int limit_;
  int count_ = 0;
};

// Starts an operation with its answer callback, and a timer. Whichever comes first runs: the answer with its
// arguments, or `on_timeout`. The other is ignored.
void wait_bounded(Sdk& sdk, const std::function<void(Callback on_answer)>& start, Callback on_answer,
                  Callback on_timeout);

class AttributionUpload {
 public:
  struct Names {
    std::string_view action;         // "asa" or "cba": of "asa_succ", "asa_fail", "asa_req_platform_timeout"
    std::string_view success_event;  // Of the uploaded analytics record, without an error code...
    std::string_view failure_event;  // ...and with one.
    int failure_code;                // The record's error code after the last failed upload.
    std::string_view use_scene;      // Of the platform request; "" for none.
  };

  AttributionUpload(Sdk& sdk, Names names, Value record)
      : sdk_(sdk), names_(names), record_(std::move(record)) {}

  // Uploads the record, retrying on its own, and then sends the final statistic.
  void request_platform_service();
  // What follows a failed upload: a retry, or at the last the record's upload error and the final statistic.
  void request_platform_service_retry_action(const Value& code, const Value& msg, bool is_timeout);
  // The final statistic: success without an error code in the record, else failure.
  void final_report();

 private:
  Sdk& sdk_;
  Names names_;
  Value record_;
  RetryCounter retries_{3};
};

}  // namespace vuvodez
