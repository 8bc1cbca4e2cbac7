// The badge service: red-dot trees by application and tree id, for players whose token it knows. A visit
// report darkens the nodes in its own copy; what a client sees changes at its next fetch.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class BadgeBackend final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // Publishes a tree record {app_id, tree_id, tree_info, deactivate_mode, cache_ttl}, replacing the last.
  void put_tree(const Value& record);
  // The node ids of every visit report, in order.
  std::vector<std::string> visits;

 private:
  Value record_of(const Value& app_id, const Value& tree_id) const;

  std::map<std::string, Value> trees_;
};

}  // namespace vuvodez::sandbox
