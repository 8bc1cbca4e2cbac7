#include "vuvodez/badge/badge_manager.h"

#include <utility>
#include <vector>

#include "vuvodez/badge/badge_tree.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/services/server_api/badge_api.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "BADGE_SERVER#";
constexpr std::string_view kPushDestination = "badge";

// An id from the host or a server; nil and tables name nothing, which gives "".
std::string text_of(const Value& id) { return read_key(id).value_or(""); }

// Whether a stored tree shows a red dot; the root's own mark is not consulted.
bool shows_dot(const Value& node, int depth = 0) {
  if (!node.is_table() || depth > kMaxDepth) return false;
  if (!node.has("children")) return shows_dot(node["ref_tree_info"], depth + 1);
  for (const Value& child : node["children"].items()) {
    if (child["is_activated"].is_true()) return true;
    const Value linked = child["ref_tree_info"];
    if (linked["children"].is_table() && shows_dot(linked, depth + 1)) return true;
  }
  return false;
}

Seconds ttl_of(const Value& record) {
  return read_duration(record["cache_ttl"], BadgeManager::kDefaultInterval);
}

std::string failure_text(std::string_view prefix, Args answer) {
  const auto part = [](const Value& value) { return value.is_nil() ? std::string("nil") : to_text(value); };
  return concat(prefix, part(answer[1]), ",msg: ", part(answer[2]));
}

}  // namespace

void BadgeManager::load() {
  sdk().register_cb(host_names::BADGE_MGR_CALL,
                    [this](const Value& call_id, const Value& text) { on_host_call(call_id, text); });
}

void BadgeManager::init() {
  if (inited_) {
    use<Log>().info(kTag, "badge has init, could not init again, now return");
    return;
  }
  inited_ = true;
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::ACQUIRE, [this] { notify_host(); });
  // The trees are the role's: they end with it (another role, the role offline, a logout).
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] { on_role_end(); });
  topics.subscribe(topic::quarvel::PLAYER_ONLINE, [this] { start_chat_tick(); });
  topics.subscribe(topic::chat::UPDATE_STATE,
                   [this](const Value& state, const Value& result) { on_chat_state(state, result); });
  use<RoleChat>().real_init({}, {});
  use<ChatPushDispatcher>().register_chat_handlers(
      kPushDestination, [this](const Value& header, const Value& message) { on_push(header, message); });
}

BadgeManager::Trees* BadgeManager::trees_of(const Value& app_id) {
  const std::string app = text_of(app_id);
  if (app.empty()) return nullptr;
  return &store_[app];
}

void BadgeManager::store(const Value& record, bool sets_interval) {
  Trees* trees = trees_of(record["app_id"]);
  const std::string tree = text_of(record["tree_id"]);
  if (!trees || tree.empty()) return;
  (*trees)[tree] = record;
  if (sets_interval) intervals_[text_of(record["app_id"])] = ttl_of(record);
  notify_host();
}

Value BadgeManager::host_configuration() {
  const Value configuration = map();
  for (const auto& [app, trees] : store_) {
    const Value by_tree = map();
    for (const auto& [tree, record] : trees) {
      record.set("is_activated", shows_dot(record["tree_info"]));
      by_tree.set(tree, record);
    }
    configuration.set(app, by_tree);
  }
  return configuration;
}

void BadgeManager::notify_host() {
  const Value configuration = host_configuration();
  if (on_ios()) {
    HostCalls& calls = use<HostCalls>();
    if (calls.has_function(host_names::kUpdateBadgeConfig)) {
      calls.sync_call(host_names::kUpdateBadgeConfig, JsonRecord{configuration});
    }
  } else if (on_android()) {
    use<HostCalls>().invoke(host_names::UPDATE_BADGE_CONFIG, configuration);
  }
}

void BadgeManager::batch_get_tree(const Value& queries, Callback cb) {
  std::vector<Value> entries;
  for (const Value& entry : queries.items()) entries.push_back(entry);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]["app_id"] != badge_anns::APP_ANNOUNCEMENT) continue;
    start_announcements(entries[i]["app_id"], entries[i]["ann_type"]);
    queries.clear();  // The caller's own list loses the entry.
    for (size_t j = 0; j < entries.size(); ++j) {
      if (j != i) queries.push(entries[j]);
    }
    break;
  }
  if (use<Gateway>().player_info()["player_id"].is_nil()) {
    cb(false, -1, "no login");
    return;
  }
  const SessionScope::Mark role = use<SessionScope>().mark();
  use<BadgeApi>().batch_get_tree(queries, [this, role, cb = std::move(cb)](Args answer) {
    if (!answer[0].truthy()) {
      use<Log>().warn(kTag, failure_text("batch request badge failed, code: ", answer));
    } else if (use<SessionScope>().lasts(role, SessionScope::Bound::kRole)) {
      for (const Value& record : answer[1].items()) {
        Trees* trees = trees_of(record["app_id"]);
        if (!trees) continue;
        const std::string app = text_of(record["app_id"]), tree = text_of(record["tree_id"]);
        const bool is_new = !trees->contains(tree);
        store(record);
        if (!is_new) continue;
        const Generation::Mark loop = loops_[app].mark();
        use<Timer>().once(ttl_of(record), [this, app, tree, loop] { refetch(app, tree, loop); });
      }
    }
    cb.apply(answer);
  });
}

// Never stops by itself; the role's end, which clears the application, ends it.
void BadgeManager::refetch(const std::string& app_id, const std::string& tree_id, Generation::Mark loop) {
  if (!loop.is_current()) return;
  use<BadgeApi>().get_badge_tree(app_id, tree_id, [this, app_id, tree_id, loop](Args answer) {
    if (!loop.is_current()) return;
    if (answer[0].truthy()) {
      store(answer[2]);
    } else {
      use<Log>().warn(kTag, failure_text("request badge failed, code: ", answer));
    }
    const auto interval = intervals_.find(app_id);
    use<Timer>().once(interval == intervals_.end() ? kDefaultInterval : interval->second,
                      [this, app_id, tree_id, loop] { refetch(app_id, tree_id, loop); });
  });
}

void BadgeManager::start_announcements(const Value& app_id, const Value& ann_type) {
  BadgeAnns& announcements = use<BadgeAnns>();
  announcements.init();
  if (!ann_type.has_text()) return;
  announcements.subscribe(ann_type, [this, app_id, ann_type](const Value& tree) {
    const Value record = tree.is_table() ? tree : map();
    record.set("app_id", app_id);
    record.set("tree_id", ann_type);
    store(record, false);
  });
}

void BadgeManager::requery() {
  const Value queries = list();
  for (const auto& [app, trees] : store_) {
    for (const auto& [tree, record] : trees) queries.push(map({{"app_id", app}, {"tree_id", tree}}));
  }
  batch_get_tree(queries);
}

void BadgeManager::get_badge_tree(const Value& app_id, const Value& tree_id, Callback cb) {
  Trees* trees = trees_of(app_id);
  if (!trees) {
    cb(false);
    return;
  }
  const auto found = trees->find(text_of(tree_id));
  if (found == trees->end() || text_of(found->second["tree_id"]) != text_of(tree_id)) {
    cb(false);
    return;
  }
  cb(true, json::encode(found->second["tree_info"]).value_or("{}"));
}

void BadgeManager::consume(const Value& app_id, const Value& tree_id, const Value& node_id, Callback cb) {
  if (app_id == badge_anns::APP_ANNOUNCEMENT) {
    const bool result = use<BadgeAnns>().consume(tree_id, node_id);
    cb(result);
    return;
  }
  const std::string app = text_of(app_id), tree = text_of(tree_id);
  // Nothing is cleared or reported for an incomplete node, but a caller still hears that once, later.
  if (app.empty() || tree.empty() || text_of(node_id).empty()) {
    return use<HostCalls>().answer_later(std::move(cb),
                                         {false, -1, "consume needs an app_id, a tree_id and a node_id"});
  }

  bool found = false;
  Trees& trees = store_[app];
  if (const auto record = trees.find(tree); record != trees.end()) {
    found = deactivate_node_in(record->second["tree_info"], node_id, deactivate_mode::DEFAULT);
  }
  for (const auto& [other, record] : trees) {
    for (const Value& path : find_all_nodes(record["tree_info"], tree, IdType::kRefTree).items()) {
      found =
          deactivate_node_in(path.at(0)["ref_tree_info"], node_id, deactivate_mode::DEFAULT, path) || found;
    }
  }
  if (found) {
    notify_host();
  } else {
    use<Log>().warn(kTag, "consume failed: tree_info cache not found");
  }
  use<BadgeApi>().report_visit_node(app_id, tree_id, list({node_id}), [this, cb](Args answer) {
    use<Log>().debug(kTag, "visit reported: ", answer[0], " ", answer[1], " ", answer[2]);
    cb.apply(answer);
  });
}

void BadgeManager::on_push(const Value& header, const Value& message) {
  const Value record = message["event_msg"];
  if (header["destination"] != kPushDestination || message["event"] != "badge_change") return;
  if (!record.is_table() || record.empty()) return;
  store(record);
}

void BadgeManager::on_host_call(const Value& call_id, const Value& text) {
  use<Log>().info(kTag, "badge manager event: ", call_id);
  if (call_id != kConsumeCall) return;
  const Value call = json::decode(text.text());
  if (call["app_id"].is_nil() || call["tree_id"].is_nil() || call["node_id"].is_nil()) return;
  consume(call["app_id"], call["tree_id"], call["node_id"]);
}

void BadgeManager::on_chat_state(const Value& state, const Value& result) {
  if (state != chat_state::LOGIN_SUCC || result["destination"] != "chat") return;
  requery();
  use<AccountChat>().open(true);
}

void BadgeManager::on_role_end() {
  for (auto& [app, trees] : store_) {
    if (app == badge_anns::APP_ANNOUNCEMENT) continue;
    trees.clear();
    intervals_.erase(app);
    loops_[app].advance();
  }
  notify_host();
}

void BadgeManager::start_chat_tick() {
  if (chat_tick_started_) return;
  chat_tick_started_ = true;
  chat_tick();
}

void BadgeManager::chat_tick() {
  use<Timer>().once(kChatTick, [this] {
    use<ChatServer>().tick();
    chat_tick();
  });
}

void BadgeManager::describe(Exports& exports) {
  exports.function("init", &BadgeManager::init);
  exports.function("batch_get_tree", &BadgeManager::batch_get_tree);
  exports.function("get_badge_tree", &BadgeManager::get_badge_tree);
  exports.function("consume", &BadgeManager::consume);
}

}  // namespace vuvodez
