// The red-dot trees of the badge feature, as the service sends them:
//
//   BadgeTreeNode   {node_id, is_activated, children: [BadgeTreeNode], ref_tree_id, ref_tree_info}
//   BadgeTreeRecord {app_id, tree_id, tree_info: BadgeTreeNode, deactivate_mode, cache_ttl}
//
// A node with children is an inner node whose state follows them; one without children but with
// `ref_tree_info` links another tree of the application, whose root it embeds. Other fields pass untouched.
// `vuvodez_badge_tree_op` finds nodes and clears red dots in place; `vuvodez_badge_tree_cache` keeps fetched
// trees for the badge facade until their time to live runs out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace deactivate_mode {
// Clears only the node, and only when nothing below it is lit.
inline constexpr std::string_view DEFAULT = "CURRENT";
// Clears the node and everything below it.
inline constexpr std::string_view REMOVE_FORCE = "RECURSION";
}  // namespace deactivate_mode

enum class IdType { kNode = 1, kRefTree = 2 };

// The clearing rule that a tree or a caller gives: only an absent one is the default, and any other value
// that names no rule clears nothing.
std::string_view rule_of(const Value& rule);

// Whether a node ought to be lit by what lies below it: a child that is lit, or the root of its linked tree.
bool node_state(const Value& node);

// Appends the path of the first match to `path`: the node, its parent, ... up to the root.
bool find_node(const Value& root, const Value& id, const Value& path, IdType kind = IdType::kNode,
               bool search_links = true);
// The paths of every match; nothing below a match is searched, and linked trees always are.
Value find_all_nodes(const Value& root, const Value& id, IdType kind = IdType::kNode);
// Clears node_id (not searched in linked trees) by the rule, and carries the change up to the root and,
// through outer_path (from the link node that embeds this tree up to the outer root), up the outer tree.
// True when the node stands in the tree.
bool deactivate_node_in(const Value& root, const Value& node_id, std::string_view rule,
                        const Value& outer_path = {});

class BadgeTreeOp final : public Module {
 public:
  using Module::Module;
  void describe(Exports& exports) override;
};

class BadgeTreeCache final : public Module {
 public:
  static constexpr double kDefaultTtl = 300;

  using Module::Module;

  // The trees are the role's: they are dropped when it ends (another role, the role offline, a logout).
  void load() override;

  // "app_id/tree_id"; none when either id is nil or a bool, which name no tree. A table is an Error.
  static std::optional<std::string> cal_key(const Value& app_id, const Value& tree_id);
  // Replaces the tree's entry and stamps it now; trees without a key are not cached. The tree is held by
  // reference.
  void add_badge_tree(const Value& app_id, const Value& tree_id, const Value& tree_info,
                      const Value& deactivate_mode, const Value& cache_ttl);
  // {tree_info, deactivate_mode, create_ts, cache_ttl}, or nil when there is none or it has expired (and is
  // then removed).
  Value get_cache_tree(const Value& app_id, const Value& tree_id);

  void describe(Exports& exports) override;

 private:
  struct Entry {
    Value tree_info;
    Value deactivate_mode;
    int64_t create_ts;
    double cache_ttl;
  };

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vuvodez
