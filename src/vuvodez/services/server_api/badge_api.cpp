#include "vuvodez/services/server_api/badge_api.h"

#include <utility>

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};

// cb(true, data.field, data)
Callback with_data_field(Callback cb, std::string_view field) {
  return [cb = std::move(cb), field](Args answer) {
    if (!answer[0].truthy()) {
      cb.apply(answer);
      return;
    }
    const Value data = answer[1]["data"];
    cb(true, data[field], data);
  };
}

}  // namespace

void BadgeApi::load() { api_.emplace(sdk(), "badge"); }

void BadgeApi::get_badge_tree(const Value& app_id, const Value& tree_id, Callback cb) {
  api_->post("/v1/get_tree", {}, map({{"app_id", app_id}, {"tree_id", tree_id}}), kAsPlayer,
             with_data_field(std::move(cb), "tree_info"));
}

void BadgeApi::report_visit_node(const Value& app_id, const Value& tree_id, const Value& node_ids,
                                 Callback cb) {
  api_->post("/v1/collect", {}, map({{"app_id", app_id}, {"tree_id", tree_id}, {"node_ids", node_ids}}),
             kAsPlayer,
             [cb = std::move(cb)](Args answer) { answer[0].truthy() ? cb(true) : cb.apply(answer); });
}

void BadgeApi::batch_get_tree(const Value& query, Callback cb) {
  // Like every empty table of this service, an empty query goes out as {}.
  const Value batch_query = query.is_table() && !query.empty() ? query : map();
  api_->post("/v1/batch_get_trees", {}, map({{"batch_query", batch_query}}), kAsPlayer,
             with_data_field(std::move(cb), "batch_result"));
}

void BadgeApi::describe(Exports& exports) {
  exports.function("get_badge_tree", &BadgeApi::get_badge_tree);
  exports.function("report_visit_node", &BadgeApi::report_visit_node);
  exports.function("batch_get_tree", &BadgeApi::batch_get_tree);
}

}  // namespace vuvodez
