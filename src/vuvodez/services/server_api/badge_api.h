// `server_api.vuvodez_badge`: the client of the badge service, which keeps red dots as trees of nodes under
// an application and a tree id. Every request carries the player token. Failures are the server-API base's:
// cb(false, code, message, body) or cb(false, status, "HTTP error").
#pragma once

#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class BadgeApi final : public Module {
 public:
  using Module::Module;
  void load() override;

  // cb(true, tree_info, the tree record).
  void get_badge_tree(const Value& app_id, const Value& tree_id, Callback cb);
  // Tells the service that the user has seen the nodes; it decides whether they go dark. cb(true).
  void report_visit_node(const Value& app_id, const Value& tree_id, const Value& node_ids, Callback cb);
  // query [{app_id, tree_id}]: cb(true, the tree records, the reply's data).
  void batch_get_tree(const Value& query, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
