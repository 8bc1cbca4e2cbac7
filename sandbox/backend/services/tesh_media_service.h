// The profile service's player-facing extras: the photo album and media groups (whose files go through the
// log collector's object store), live-stream schedules and customer-service records. Every route needs the
// player token.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class TeshMediaService final : public BackendService {
 public:
  // The largest file that a policy allows.
  static constexpr size_t kMaxBytes = 1024;

  using BackendService::BackendService;
  void install() override;

  // The album's photos: {id, name, info, group_id, ticket_id, media_data {key, mimeType, size}}.
  const std::vector<Value>& photos() const { return photos_; }
  // The customer-service records that arrived.
  std::vector<Value> records;

  // What the next heartbeat of a live schedule answers as its data; {next_interval 60} when it is nil.
  Value next_heartbeat;

 private:
  void route(std::string_view path, std::function<Response(const Request&)> handler);
  Value issue_policy(std::string_view media_type);
  Value commit(const Value& ticket_id, const Value& fields);
  Response list_photos(const Value& body) const;

  int tickets_issued_ = 0;
  std::map<std::string, std::string> media_types_;  // By ticket.
  std::vector<Value> photos_;
};

}  // namespace vuvodez::sandbox
