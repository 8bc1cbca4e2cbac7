// The log-forwarding service. It knows one application, and answers a record with a wrong HMAC with 403.
#pragma once

#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class LogForwardingService final : public BackendService {
 public:
  static constexpr std::string_view kAppId = "sandbox-app";
  static constexpr std::string_view kSecret = "sandbox-log-secret";

  using BackendService::BackendService;
  void install() override;

  // The accepted records and batch envelopes.
  const std::vector<Value>& records() const { return records_; }

 private:
  Response take(const Request& request, bool is_batch);

  std::vector<Value> records_;
};

}  // namespace vuvodez::sandbox
