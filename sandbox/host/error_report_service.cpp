/*
 * Records each error report that a PC's script layer sends as one entry of `reports`, in the order
 * of the calls, for a test to read.
 */
#include "sandbox/host/error_report_service.h"

namespace vuvodez::sandbox {

void ErrorReportService::install() {
  // Other systems do not get the function, so nothing is gathered there.
  if (host_.os() != Os::kWindows) return;
  host_.sync_function("error_report",
                      [this](const Value& type, const Value& level, const Value& message,
                             const Value& stack_trace, const Value& stack_hash, const Value& extra) {
                        // The keys follow the order of the positional arguments; the two lists
                        // must change together.
                        reports.push(map({{"logType", type},
                                          {"logLevel", level},
                                          {"errMsg", message},
                                          {"stackTrace", stack_trace},
                                          {"stackHash", stack_hash},
                                          {"extra", extra}}));
                      });
}

}  // namespace vuvodez::sandbox
