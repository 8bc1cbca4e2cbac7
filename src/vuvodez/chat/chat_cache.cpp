#include "vuvodez/chat/chat_cache.h"

#include "vuvodez/chat/chat_log.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_cache";
constexpr std::string_view kExpriedTimeMustBeNumber = "expried_time must be number";

Value as_set(const Value& ids) {
  Value set = map();
  for (const Value& id : ids.items()) {
    if (is_table_key(id)) set.put(id, true);
  }
  return set;
}

Value administrators(const Value& group) { return as_set(group["attr"]["voice_channel_administrator"]); }

// A channel administrator is never muted by management.
void unmute_administrator(const Value& user, const Value& admins) {
  if (user.is_map() && is_table_key(user["user_id"]) && admins.get(user["user_id"]).truthy())
    user.set("management_mute", false);
}

}  // namespace

void ChatCache::init(const Value& expried_time) {
  call("init", LOG_LEVEL::HIGH, expried_time);
  if (expried_time.is_nil()) return;
  require(expried_time.is_number(), kExpriedTimeMustBeNumber);
  expried_time_ = expried_time;
}

Value ChatCache::get_all_groups() const {
  call("get_all_groups", LOG_LEVEL::LOW);
  Value by_type = map();
  for (const Value& group : groups_.items()) {
    const Value type = group["info"]["type"];
    if (!is_table_key(type)) continue;  // Without a type, or with one of another kind from the server.
    Value of_type = by_type.get(type);
    if (of_type.is_nil()) {
      of_type = list();
      by_type.put(type, of_type);
    }
    of_type.push(deep_copy(group));
  }
  if (writes(LOG_LEVEL::LOW)) {
    Value summaries = map();
    for (const auto& [type, groups] : by_type.entries()) {
      summaries.put(type, ChatLogUtil::simple_group_infos(groups));
    }
    returned("get_all_groups", summaries);
  }
  return by_type;
}

Value ChatCache::get_group(const Value& group_id) const {
  call("get_group", LOG_LEVEL::LOW, group_id);
  const Value group = group_id.is_nil() ? Value() : deep_copy(groups_.get(group_id));
  if (writes(LOG_LEVEL::LOW)) returned("get_group", ChatLogUtil::simple_group_info(group));
  return group;
}

Value ChatCache::find_group(std::string_view group_id) const { return groups_[group_id]; }

void ChatCache::store(const Value& group) {
  const Value id = group["group_id"];
  if (id.is_nil()) return;
  // An id of another kind from the server cannot key the cache.
  if (!is_table_key(id))
    return use<Log>().warn(kTag, "a group whose group_id is no text or number is not cached");
  const Value copy = deep_copy(group);
  const Value admins = administrators(copy);
  for (const Value& user : copy["voice_channel_users"].items()) unmute_administrator(user, admins);
  groups_.put(id, copy);
}

void ChatCache::login_group(const Value& groups) {
  if (writes(LOG_LEVEL::HIGH)) {
    for (const Value& section : ApiLog::list_by_section(ChatLogUtil::simple_group_infos(groups)).items()) {
      call("login_group", LOG_LEVEL::HIGH, section);
    }
  }
  for (const Value& group : groups.items()) store(group);
}

void ChatCache::create_group(const Value& group) {
  if (writes(LOG_LEVEL::HIGH)) call("create_group", LOG_LEVEL::HIGH, ChatLogUtil::simple_group_info(group));
  store(group);
}

void ChatCache::update_group(const Value& group) {
  if (writes(LOG_LEVEL::HIGH)) call("update_group", LOG_LEVEL::HIGH, ChatLogUtil::simple_group_info(group));
  store(group);
}

void ChatCache::delete_group(const Value& group_id) {
  call("delete_group", LOG_LEVEL::HIGH, group_id);
  // Under the id it was stored with: a number from the server is not its text.
  if (is_table_key(group_id)) groups_.put(group_id, Value());
}

void ChatCache::voice_channel_user_change_update_group(const Value& group_id, const Value& removes,
                                                       const Value& updates) {
  call("voice_channel_user_change_update_group", LOG_LEVEL::LOW, group_id);
  const Value group = group_id.is_nil() ? Value() : groups_.get(group_id);
  if (!group.is_table()) return;
  Value users = group["voice_channel_users"];
  if (!users.is_list()) {
    users = list();
    group.set("voice_channel_users", users);
  }
  if (removes.is_table() && !removes.empty()) {
    const Value kept = list();
    for (const Value& user : users.items()) {
      if (!removes.get(user["user_id"]).truthy()) kept.push(user);
    }
    group.set("voice_channel_users", kept);
    users = kept;
  }
  if (!updates.is_table() || updates.empty()) return;
  const Value admins = administrators(group);
  const Value by_id = map();
  for (const Value& user : users.items()) {
    if (is_table_key(user["user_id"])) by_id.put(user["user_id"], user);
  }
  for (const auto& [id, fields] : updates.entries()) {
    Value user = by_id.get(id);
    if (user.is_table()) {
      if (fields.is_table()) user.update(fields);
    } else {
      user = fields.is_table() ? fields : map();
      users.push(user);
    }
    unmute_administrator(user, admins);
  }
}

void ChatCache::clear() {
  call("clear", LOG_LEVEL::HIGH);
  groups_ = map();
  ignored_sessions_ = map();
  ignored_group_types_ = map();
}

bool ChatCache::is_ignore_session(std::string_view session_id) const {
  call("is_ignore_session", LOG_LEVEL::LOW, session_id);
  bool ignored = ignored_sessions_[session_id].truthy();
  if (!ignored && !ignored_group_types_.empty()) {
    const Value group = groups_[session_id];
    if (group.is_table()) ignored = ignored_group_types_.get(group["info"]["type"].or_else("")).truthy();
  }
  if (writes(LOG_LEVEL::LOW)) returned("is_ignore_session", ignored);
  return ignored;
}

void ChatCache::set_ignore_data(const Value& ignore_data) {
  call("set_ignore_data", LOG_LEVEL::HIGH, ignore_data);
  ignored_sessions_ = as_set(ignore_data["sessions"]);
  ignored_group_types_ = as_set(ignore_data["group_types"]);
}

Value ChatCache::get_ignore_data() const {
  call("get_ignore_data", LOG_LEVEL::LOW);
  const Value data =
      map({{"sessions", deep_copy(ignored_sessions_)}, {"group_types", deep_copy(ignored_group_types_)}});
  if (writes(LOG_LEVEL::LOW)) returned("get_ignore_data", data);
  return data;
}

void ChatCache::set_expried_time(const Value& minutes) {
  call("set_expried_time", LOG_LEVEL::HIGH, minutes);
  require(minutes.is_number(), kExpriedTimeMustBeNumber);
  expried_time_ = minutes;
  use<PlayerInfoCache>().set_expire_time(minutes);
}

bool ChatCache::writes(std::string_view level) const {
  return use<Log>().passes(level == LOG_LEVEL::HIGH ? LogLevel::kInfo : LogLevel::kDebug, kTag);
}

void ChatCache::call(std::string_view api, std::string_view level, const Value& params) const {
  if (writes(level))
    use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, api, level, map({{"params", params}}));
}

void ChatCache::returned(std::string_view api, const Value& result) const {
  use<ApiLog>().call_api_sync_return(use<ChatLogUtil>().header(), kTag, api, LOG_LEVEL::LOW,
                                     map({{"params", result}}));
}

void ChatCache::describe(Exports& exports) {
  exports.function("init", &ChatCache::init);
  exports.function("set_expried_time", &ChatCache::set_expried_time);
  exports.function("login_group", &ChatCache::login_group);
  exports.function("create_group", &ChatCache::create_group);
  exports.function("update_group", &ChatCache::update_group);
  exports.function("delete_group", &ChatCache::delete_group);
  exports.function("voice_channel_user_change_update_group",
                   &ChatCache::voice_channel_user_change_update_group);
  exports.function("get_group", &ChatCache::get_group);
  exports.function("get_all_groups", &ChatCache::get_all_groups);
  exports.function("is_ignore_session", [this](std::string id) { return is_ignore_session(id); });
  exports.function("set_ignore_data", &ChatCache::set_ignore_data);
  exports.function("get_ignore_data", &ChatCache::get_ignore_data);
  exports.function("clear", &ChatCache::clear);
  exports.variable("EXPRIED_TIME", [this] { return expried_time_; });
}

}  // namespace vuvodez
