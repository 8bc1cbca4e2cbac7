/*
 * Keeps a trie of code points in one vector and offers it to the SDK as host functions. A node's
 * handle is its index in that vector, so `insert` adds nodes at the end, and the lookups check a
 * handle against the vector's size before using it.
 */
#include "sandbox/host/sensitive_words_service.h"

namespace vuvodez::sandbox {
namespace {

constexpr int64_t kRoot = 1;
constexpr std::string_view kNames[] = {"root_node", "insert", "clean", "is_empty",
                                       "get_node",  "is_end", "size"};

}  // namespace

void SensitiveWordsService::install_trie() {
  // Slot 0 is a filler and slot 1 the empty root, which is why an empty trie has size 2 here and
  // in `is_empty`.
  nodes_.assign(2, {});  // Handle 0 is never given out.
  host_.sync_function("sensitive_words.root_node", [] { return kRoot; });
  host_.sync_function("sensitive_words.insert", [this](const Value& points) {
    int64_t node = kRoot;
    for (const Value& point : points.items()) {
      auto& children = nodes_[node].children;
      const auto found = children.find(point.integer_or(0));
      if (found != children.end()) {
        node = found->second;
        continue;
      }
      nodes_.push_back({});
      const auto added = static_cast<int64_t>(nodes_.size() - 1);
      // Looked up again because `push_back` may have moved the nodes, which leaves `children`
      // dangling.
      nodes_[node].children.emplace(point.integer_or(0), added);
      node = added;
    }
    // Inserting 97, 98 into an empty trie makes nodes 2 and 3 and marks 3.
    nodes_[node].end = true;
  });
  host_.sync_function("sensitive_words.clean", [this] { nodes_.assign(2, {}); });
  host_.sync_function("sensitive_words.is_empty", [this] { return nodes_.size() == 2; });
  host_.sync_function("sensitive_words.get_node", [this](int64_t node, int64_t point) -> Value {
    if (node <= 0 || node >= static_cast<int64_t>(nodes_.size())) return {};
    const auto found = nodes_[node].children.find(point);
    return found == nodes_[node].children.end() ? Value() : Value(found->second);
  });
  host_.sync_function("sensitive_words.is_end", [this](int64_t node) {
    return node > 0 && node < static_cast<int64_t>(nodes_.size()) && nodes_[node].end;
  });
  host_.sync_function("sensitive_words.size", [this] { return static_cast<int64_t>(nodes_.size() - 2); });
}

void SensitiveWordsService::remove() {
  for (const std::string_view name : kNames)
    host_.Host::remove(std::string("sensitive_words.") + std::string(name));
}

}  // namespace vuvodez::sandbox
