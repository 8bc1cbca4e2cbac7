// A PC's error reports, which the crash-report SDK uploads in the place of the script layer's own logs.
#pragma once

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class ErrorReportService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Each report: {logType, logLevel, errMsg, stackTrace, stackHash, extra}.
  Value reports = list();
};

}  // namespace vuvodez::sandbox
