#include "vuvodez/badge/badge_facade.h"

#include <utility>

#include "vuvodez/badge/badge_tree.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/services/server_api/badge_api.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "BADGE_SERVER#badge";
constexpr Seconds kTimeout{5};

}  // namespace

BadgeFacade::FetchKey BadgeFacade::fetch_key(const Value& app_id, const Value& tree_id) {
  std::optional<std::string> key = BadgeTreeCache::cal_key(app_id, tree_id);
  return key ? FetchKey{0, std::move(*key)} : FetchKey{++keyless_fetches_, concat(app_id, "/", tree_id)};
}

void BadgeFacade::fetch(const FetchKey& key, const Value& app_id, const Value& tree_id, Callback cb) {
  const std::string& name = key.second;
  Fetch& fetch = fetches_[key];
  if (!fetch.waiters.add(std::move(cb))) {
    use<Log>().debug(kTag, "the request of ", name, " is under way");
    return;
  }
  const auto answered = std::make_shared<bool>(false);
  // A fetch of its own is over once answered.
  const auto answer = [this, key](Args results) {
    fetches_[key].waiters.answer(results);
    if (key.first != 0) fetches_.erase(key);
  };
  use<Timer>().once(kTimeout, [this, key, name, answered, answer] {
    if (*answered) return;
    *answered = true;
    use<Log>().warn(kTag, "request of ", name, " timed out");
    answer({false, REQUEST_TIME_OUT, "请求超时"});
  });
  const SessionScope::Mark role = use<SessionScope>().mark();
  use<BadgeApi>().get_badge_tree(
      app_id, tree_id, [this, name, app_id, tree_id, answered, answer, role](Args reply) {
        if (*answered) return;  // After the time-out: neither cached nor delivered.
        *answered = true;
        if (reply[0].truthy()) {
          const Value data = reply[2];
          // A tree of a role that has left is delivered to those who asked for it, but not kept for the next.
          if (use<SessionScope>().lasts(role, SessionScope::Bound::kRole)) {
            use<BadgeTreeCache>().add_badge_tree(app_id, tree_id, data["tree_info"], data["deactivate_mode"],
                                                 data["cache_ttl"].or_if_nil(BadgeTreeCache::kDefaultTtl));
          }
          use<Log>().debug(kTag, "fetched ", name);
          answer({true, data});
        } else {
          use<Log>().warn(kTag, "request of ", name, " failed: ", reply[1], " ", reply[2]);
          answer(reply);
        }
      });
}

void BadgeFacade::get_badge_tree(const Value& badge_app_id, const Value& badge_tree_id, Callback cb) {
  const Value cached = use<BadgeTreeCache>().get_cache_tree(badge_app_id, badge_tree_id);
  if (!cached.is_nil()) {
    cb(true, deep_copy(cached["tree_info"]));
    return;
  }
  fetch(fetch_key(badge_app_id, badge_tree_id), badge_app_id, badge_tree_id,
        [cb = std::move(cb)](Args answer) {
          answer[0].truthy() ? cb(true, deep_copy(answer[1]["tree_info"])) : cb.apply(answer);
        });
}

void BadgeFacade::deactivate_node(const Value& badge_app_id, const Value& badge_tree_id, const Value& node_id,
                                  Callback cb) {
  const Value cached = use<BadgeTreeCache>().get_cache_tree(badge_app_id, badge_tree_id);
  if (!cached.is_nil()) {
    clear(badge_app_id, badge_tree_id, cached["tree_info"], node_id, cached["deactivate_mode"]);
    cb(true, deep_copy(cached["tree_info"]));
    return;
  }
  const FetchKey key = fetch_key(badge_app_id, badge_tree_id);
  fetches_[key].clearings.push_back({badge_app_id, badge_tree_id, node_id, std::move(cb)});
  fetch(key, badge_app_id, badge_tree_id, [this, key, badge_app_id, badge_tree_id](Args answer) {
    settle_clearings(key, badge_app_id, badge_tree_id, answer);
  });
}

void BadgeFacade::clear(const Value& app_id, const Value& tree_id, const Value& root, const Value& node_id,
                        const Value& rule) {
  if (!deactivate_node_in(root, node_id, rule_of(rule))) return;
  use<BadgeApi>().report_visit_node(app_id, tree_id, list({node_id}), [this, node_id](Args answer) {
    use<Log>().debug(kTag, "visit of ", node_id, " reported: ", answer[0], " ", answer[1], " ", answer[2]);
  });
}

// The newest clearing first, so that the oldest caller sees every clearing applied.
void BadgeFacade::settle_clearings(const FetchKey& key, const Value& app_id, const Value& tree_id,
                                   Args answer) {
  std::vector<Clearing> taken;
  std::vector<Clearing>& clearings = fetches_[key].clearings;
  for (auto it = clearings.begin(); it != clearings.end();) {
    if (it->app_id == app_id && it->tree_id == tree_id) {
      taken.push_back(std::move(*it));
      it = clearings.erase(it);
    } else {
      ++it;
    }
  }
  const Value data = answer[1];
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    if (!answer[0].truthy()) {
      it->cb.apply(answer);
      continue;
    }
    clear(app_id, tree_id, data["tree_info"], it->node_id, data["deactivate_mode"]);
    it->cb(true, deep_copy(data["tree_info"]));
  }
}

void BadgeFacade::describe(Exports& exports) {
  exports.constant("Status", map({{"REQUEST_TIME_OUT", REQUEST_TIME_OUT}}));
  exports.function("get_badge_tree", &BadgeFacade::get_badge_tree);
  exports.function("deactivate_node", &BadgeFacade::deactivate_node);
}

}  // namespace vuvodez
