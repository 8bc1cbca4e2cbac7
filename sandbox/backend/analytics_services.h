// The services that take reports about a run: PC analytics, crash records and once-only media events.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

// "/log/gbi_log", and "/client/" for a PC that was never told that address.
class AnalyticsCollector final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The records of each accepted upload, as a list.
  const std::vector<Value>& batches() const { return batches_; }
  // All of them, in order of arrival.
  std::vector<Value> records() const;

 private:
  Response collect(const Request& request);

  std::vector<Value> batches_;
};

// "/dl/<product>/create".
class CrashCollector final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  const std::vector<Value>& records() const { return records_; }

 private:
  std::vector<Value> records_;
};

// "/client/queryEventSeq": keeps the first seq of each event per device and per account.
class MediaLogService final : public BackendService {
 public:
  struct Event {
    std::string seq, package_name, account_id, device_id, name;
    int64_t timestamp = 0;
  };

  using BackendService::BackendService;
  void install() override;

  // Those whose record was sound.
  const std::vector<Event>& events() const { return events_; }

 private:
  using FirstSeqs = std::map<std::pair<std::string, std::string>, std::string>;  // By owner and event name.

  Response query(const Request& request);

  std::vector<Event> events_;
  FirstSeqs by_device_, by_account_;
};

}  // namespace vuvodez::sandbox
