// The performance monitor's ingester: it grants a token and takes stats, logs and traces documents that carry
// it as a resource attribute. Its "/v1/logs" shares a path with log forwarding, so it answers by host.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class IngesterService final : public BackendService {
 public:
  static constexpr std::string_view kToken = "sandbox-apm-token";
  // The documents that it keeps, the latest, so that a session that reports often stays flat.
  static constexpr size_t kKeptDocuments = 1000;

  using BackendService::BackendService;
  void install() override;

  // The latest accepted documents, oldest first, by the last segment of their path ("stats", "logs" or
  // "traces"), and the crash reports as "crash" and the flamegraph uploads as "flamegraph" ({path, file_name,
  // data, resource}).
  std::vector<Value> documents(std::string_view kind) const;
  int token_requests() const { return token_requests_; }
  // Why each refused stats, logs or traces document is not of the OTLP form, in order of arrival.
  const std::vector<std::string>& malformed() const { return malformed_; }
  // Forgets what was taken so far, for a world that runs on and on.
  void forget_documents();

 private:
  Response take(const Request& request, std::string_view kind);
  bool is_ingester(const Request& request) const;

  std::deque<std::pair<std::string, Value>> documents_;
  std::vector<std::string> hosts_;
  std::vector<std::string> malformed_;
  int token_requests_ = 0;
};

}  // namespace vuvodez::sandbox
