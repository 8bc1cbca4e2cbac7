// `badge.vuvodez_badge`: the game's door to red-dot trees. Trees come from the tree cache while they live,
// else from the badge service, with one request and one 5-second time-out for everyone who waits for the same
// tree. The game always receives copies.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/core/waiters.h"

namespace vuvodez {

class BadgeFacade final : public Module {
 public:
  static constexpr int REQUEST_TIME_OUT = 10001;

  using Module::Module;

  // cb(true, a copy of the root) or cb(false, code, message, ...). At once when a live tree is cached.
  void get_badge_tree(const Value& badge_app_id, const Value& badge_tree_id, Callback cb);
  // Clears the node in the cached tree by the tree's rule and reports it to the service; cb(true, a copy of
  // the root after the clearing), also when the node is not in the tree. Without a cached tree it waits for
  // the fetch.
  void deactivate_node(const Value& badge_app_id, const Value& badge_tree_id, const Value& node_id,
                       Callback cb);

  void describe(Exports& exports) override;

 private:
  struct Clearing {
    Value app_id, tree_id, node_id;
    Callback cb;
  };
  struct Fetch {
    Waiters waiters;
    std::vector<Clearing> clearings;
  };

  // Where a fetch waits: the tree's key, or for ids that make none a place of its own (first above 0), so
  // that no other call joins it.
  using FetchKey = std::pair<uint64_t, std::string>;

  FetchKey fetch_key(const Value& app_id, const Value& tree_id);
  void fetch(const FetchKey& key, const Value& app_id, const Value& tree_id, Callback cb);
  void clear(const Value& app_id, const Value& tree_id, const Value& root, const Value& node_id,
             const Value& rule);
  void settle_clearings(const FetchKey& key, const Value& app_id, const Value& tree_id, Args answer);

  std::map<FetchKey, Fetch> fetches_;
  uint64_t keyless_fetches_ = 0;
};

}  // namespace vuvodez
