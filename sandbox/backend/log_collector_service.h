// Where log files arrive: the log collector, by direct upload or through its object store, and the
// performance monitor's ingester.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class LogCollectorService final : public BackendService {
 public:
  struct Upload {
    std::string file_name;
    std::string bytes;
    Value record;  // The "_json" part, the commit's body, or the "resource" part.
  };

  static constexpr std::string_view kBucketPath = "/log-bucket";
  static constexpr std::string_view kIngesterPath = "/v1/files";

  using BackendService::BackendService;
  void install() override;

  // One that came through the object store counts from its commit on.
  const std::vector<Upload>& uploads() const { return uploads_; }

  // For other services that hand out the store's policies: one object under the ticket, of at most so
  // many bytes, else the store answers "EntityTooLarge".
  Value object_policy(std::string_view ticket, size_t max_bytes) const;
  // Takes what was stored under the ticket, if anything.
  std::optional<Upload> take_object(std::string_view ticket);

 private:
  Response take_form(const Request& request, std::string_view record_part);
  Response issue_policy();
  Response store_object(const Request& request);
  Response commit(const Request& request);

  int tickets_issued_ = 0;
  std::map<std::string, Upload> objects_;  // By key, which is the ticket.
  std::vector<Upload> uploads_;
};

}  // namespace vuvodez::sandbox
