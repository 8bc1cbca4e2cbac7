// The launcher service: announcements by type and the server list, each read by a ticket whose hash follows
// the content and a detail by that hash; partner vendors; and the trace events of the launch.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class LauncherBackend final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // Publishes the announcements of a type; the type's hash changes with them.
  void publish(std::string_view type, const Value& announcements);
  // Publishes the server list: LauncherServerInfo records.
  void publish_servers(const Value& servers);
  // The hash that a ticket of the type names now.
  std::string hash_of(std::string_view type) const;
  std::string servers_hash() const { return servers_hash_; }

  Value vendors = list({"alpha", "beta"});
  std::vector<Value> trace_events;

 private:
  std::string store_detail(const Value& document);
  Value ticket_of(const std::string& type) const;
  Response detail(const Request& request, std::string_view prefix) const;

  std::map<std::string, std::string, std::less<>> hashes_;   // By type.
  std::map<std::string, std::string, std::less<>> details_;  // By hash: every version ever published.
  Value servers_ = list();
  std::string servers_hash_;
};

}  // namespace vuvodez::sandbox
