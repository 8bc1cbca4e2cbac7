#include "sandbox/backend/services/badge_backend.h"

#include "sandbox/backend/services/service_reply.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

std::string key_of(const Value& app_id, const Value& tree_id) { return concat(app_id, "\n", tree_id); }

void darken(const Value& node, const Value& node_id, int depth = 0) {
  if (!node.is_table() || depth > kMaxDepth) return;
  if (node["node_id"] == node_id) node.set("is_activated", false);
  for (const Value& child : node["children"].items()) darken(child, node_id, depth + 1);
}

}  // namespace

void BadgeBackend::install() {
  const auto for_players = [this](Backend::Handler handler) {
    return [this, handler](const Request& request) {
      return backend_.service<UserInfoService>().sender_of(request) ? handler(request) : token_missing();
    };
  };
  backend_.route("/v1/get_tree", for_players([this](const Request& request) {
                   const Value record = record_of(request.json()["app_id"], request.json()["tree_id"]);
                   return record.is_nil() ? service_reply(404, "no such tree") : service_success(record);
                 }));
  backend_.route("/v1/batch_get_trees", for_players([this](const Request& request) {
                   const Value found = list();
                   for (const Value& query : request.json()["batch_query"].items()) {
                     const Value record = record_of(query["app_id"], query["tree_id"]);
                     if (!record.is_nil()) found.push(record);
                   }
                   return service_success(map({{"batch_result", found}}));
                 }));
  backend_.route("/v1/collect", for_players([this](const Request& request) {
                   const Value body = request.json();
                   const auto tree = trees_.find(key_of(body["app_id"], body["tree_id"]));
                   for (const Value& node_id : body["node_ids"].items()) {
                     visits.push_back(to_text(node_id));
                     if (tree != trees_.end()) darken(tree->second["tree_info"], node_id);
                   }
                   return service_success();
                 }));
}

void BadgeBackend::put_tree(const Value& record) {
  trees_[key_of(record["app_id"], record["tree_id"])] = deep_copy(record);
}

Value BadgeBackend::record_of(const Value& app_id, const Value& tree_id) const {
  const auto found = trees_.find(key_of(app_id, tree_id));
  return found == trees_.end() ? Value() : deep_copy(found->second);
}

}  // namespace vuvodez::sandbox
