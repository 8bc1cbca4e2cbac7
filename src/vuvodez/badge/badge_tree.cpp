#include "vuvodez/badge/badge_tree.h"

#include <set>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "BADGE_SERVER#tree";

bool is_lit(const Value& node) { return node["is_activated"].is_true(); }
bool has_children(const Value& node) { return node["children"].is_table() && !node["children"].empty(); }
Value linked_root(const Value& node) {
  return node["ref_tree_info"].is_table() ? node["ref_tree_info"] : Value();
}

bool matches(const Value& node, const Value& id, IdType kind) {
  const Value field = kind == IdType::kRefTree ? node["ref_tree_id"] : node["node_id"];
  return !field.is_nil() && field == id;
}

bool find_from(const Value& node, const Value& id, std::vector<Value>& path, IdType kind, bool search_links,
               int depth) {
  if (!node.is_table() || depth > kMaxDepth) return false;
  if (matches(node, id, kind)) {
    path.push_back(node);
    return true;
  }
  for (const Value& child : node["children"].items()) {
    if (find_from(child, id, path, kind, search_links, depth + 1)) {
      path.push_back(node);
      return true;
    }
  }
  if (search_links && find_from(linked_root(node), id, path, kind, search_links, depth + 1)) {
    path.push_back(node);
    return true;
  }
  return false;
}

// Depth first; each node record is searched once, however often it is shared.
struct FindAll {
  const Value& id;
  IdType kind;
  Value paths = list();
  std::vector<Value> ancestors;
  std::set<const void*> visited;

  void visit(const Value& node) {
    if (!node.is_table() || ancestors.size() > kMaxDepth || !visited.insert(node.identity()).second) return;
    if (matches(node, id, kind)) {
      const Value path = list({node});
      for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) path.push(*ancestor);
      paths.push(path);
      return;
    }
    ancestors.push_back(node);
    for (const Value& child : node["children"].items()) visit(child);
    visit(linked_root(node));
    ancestors.pop_back();
  }
};

void clear_below(const Value& node, int depth) {
  if (!node.is_table() || depth > kMaxDepth) return;
  node.set("is_activated", false);
  for (const Value& child : node["children"].items()) clear_below(child, depth + 1);
  // Only a node without any children field passes the clearing on to its linked tree.
  if (!node.has("children")) clear_below(linked_root(node), depth + 1);
}

bool apply_rule(const Value& node, std::string_view rule) {
  if (!is_lit(node)) return false;
  if (rule == deactivate_mode::DEFAULT) {
    if (node_state(node)) return false;
    node.set("is_activated", false);
    return true;
  }
  if (rule == deactivate_mode::REMOVE_FORCE) {
    clear_below(node, 0);
    return true;
  }
  return false;
}

// Recomputes the nodes from `first` on, until one keeps its state.
void carry_up(const Value& path, size_t first) {
  for (size_t i = first; i < path.size(); ++i) {
    const Value node = path.at(i);
    const bool state = node_state(node);
    if (state == is_lit(node)) return;
    node.set("is_activated", state);
  }
}

}  // namespace

std::string_view rule_of(const Value& rule) { return rule.is_nil() ? deactivate_mode::DEFAULT : rule.view(); }

bool node_state(const Value& node) {
  const Value linked = linked_root(node);
  if (!has_children(node) && linked.is_nil()) return false;
  for (const Value& child : node["children"].items()) {
    if (is_lit(child)) return true;
  }
  return is_lit(linked);
}

bool find_node(const Value& root, const Value& id, const Value& path, IdType kind, bool search_links) {
  std::vector<Value> found;
  if (!find_from(root, id, found, kind, search_links, 0)) return false;
  if (path.is_table()) {
    for (const Value& node : found) path.push(node);
  }
  return true;
}

Value find_all_nodes(const Value& root, const Value& id, IdType kind) {
  FindAll search{id, kind};
  search.visit(root);
  return search.paths;
}

bool deactivate_node_in(const Value& root, const Value& node_id, std::string_view rule,
                        const Value& outer_path) {
  if (!root.is_table()) return false;
  const Value path = list();
  if (!find_node(root, node_id, path, IdType::kNode, false)) return false;

  const bool root_was_lit = is_lit(root);
  if (!apply_rule(path.at(0), rule)) return true;
  carry_up(path, 1);
  const bool found_the_root = path.size() == 1;
  if (outer_path.is_table() && (found_the_root || (root_was_lit && !is_lit(root)))) carry_up(outer_path, 0);
  return true;
}

void BadgeTreeOp::describe(Exports& exports) {
  exports.constant("deactivate_mode", map({{"DEFAULT", deactivate_mode::DEFAULT},
                                           {"REMOVE_FORCE", deactivate_mode::REMOVE_FORCE}}));
  exports.constant("ID_TYPE", map({{"NODE", 1}, {"REF_TREE", 2}}));
  const auto kind_of = [](const Value& kind) { return kind == 2 ? IdType::kRefTree : IdType::kNode; };
  exports.function("find", [kind_of](const Value& root, const Value& id, const Value& path, const Value& kind,
                                     const Value& search_links) {
    return find_node(root, id, path, kind_of(kind), !search_links.is_false());
  });
  exports.function("find_all", [kind_of](const Value& root, const Value& id, const Value& kind) {
    return find_all_nodes(root, id, kind_of(kind));
  });
  exports.function("deactivate", [this](const Value& root, const Value& node_id, const Value& rule,
                                        const Value& outer_path) {
    if (deactivate_node_in(root, node_id, rule_of(rule), outer_path)) return true;
    use<Log>().debug(kTag, "deactivate: no node ", node_id, " in the tree");
    return false;
  });
}

void BadgeTreeCache::load() {
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] { entries_.clear(); });
}

std::optional<std::string> BadgeTreeCache::cal_key(const Value& app_id, const Value& tree_id) {
  const std::string app = id_text(app_id, "app_id"), tree = id_text(tree_id, "tree_id");
  if (!read_key(app_id) || !read_key(tree_id)) return std::nullopt;
  return concat(app, "/", tree);
}

void BadgeTreeCache::add_badge_tree(const Value& app_id, const Value& tree_id, const Value& tree_info,
                                    const Value& deactivate_mode, const Value& cache_ttl) {
  const std::optional<std::string> key = cal_key(app_id, tree_id);
  if (!key) return;
  const double ttl = read_duration(cache_ttl, Seconds(kDefaultTtl)).count();
  entries_.insert_or_assign(*key, Entry{tree_info, deactivate_mode, sdk().wall_time(), ttl});
  use<Log>().debug(kTag, "cached ", *key, " for ", ttl, " s");
}

Value BadgeTreeCache::get_cache_tree(const Value& app_id, const Value& tree_id) {
  const std::optional<std::string> key = cal_key(app_id, tree_id);
  if (!key) return {};
  const auto found = entries_.find(*key);
  if (found == entries_.end()) return {};
  const Entry& entry = found->second;
  if (static_cast<double>(sdk().wall_time() - entry.create_ts) > entry.cache_ttl) {
    use<Log>().debug(kTag, "expired ", found->first);
    entries_.erase(found);
    return {};
  }
  return map({{"tree_info", entry.tree_info},
              {"deactivate_mode", entry.deactivate_mode},
              {"create_ts", entry.create_ts},
              {"cache_ttl", entry.cache_ttl}});
}

void BadgeTreeCache::describe(Exports& exports) {
  exports.function("cal_key", [](const Value& app_id, const Value& tree_id) -> Value {
    const std::optional<std::string> key = cal_key(app_id, tree_id);
    return key ? Value(*key) : Value();
  });
  exports.function("add_badge_tree", &BadgeTreeCache::add_badge_tree);
  exports.function("get_cache_tree", &BadgeTreeCache::get_cache_tree);
}

}  // namespace vuvodez
