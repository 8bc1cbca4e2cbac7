#include "vuvodez/chat/chat_cache.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/player/player_info_cache.h"

namespace vuvodez {
namespace {

Value as_set(const Value& ids) {
  Value set = map();
  for (const Value& id : ids.items()) {
    if (!id.is_nil()) set.put(id, true);
  }
  return set;
}

}  // namespace

Value ChatCache::get_all_groups() const {
  Value by_type = map();
  for (const Value& group : groups_.items()) {
    const Value type = group["info"]["type"];
    if (type.is_nil()) continue;
    Value of_type = by_type.get(type);
    if (of_type.is_nil()) {
      of_type = list();
      by_type.put(type, of_type);
    }
    of_type.push(deep_copy(group));
  }
  return by_type;
}

Value ChatCache::get_group(const Value& group_id) const {
  if (group_id.is_nil()) return {};
  return deep_copy(groups_.get(group_id));
}

Value ChatCache::find_group(std::string_view group_id) const { return groups_[group_id]; }

void ChatCache::set_groups(const Value& groups) {
  groups_ = map();
  for (const Value& group : groups.items()) update_group(group);
}

void ChatCache::update_group(const Value& group) {
  const Value id = group["group_id"];
  if (!id.is_nil()) groups_.put(id, group);
}

void ChatCache::remove_group(std::string_view group_id) { groups_.erase(group_id); }

void ChatCache::clear() {
  groups_ = map();
  ignored_sessions_ = map();
  ignored_group_types_ = map();
}

bool ChatCache::is_ignore_session(std::string_view session_id) const {
  if (ignored_sessions_[session_id].truthy()) return true;
  if (ignored_group_types_.empty()) return false;
  const Value type = groups_[session_id]["info"]["type"];
  return !type.is_nil() && ignored_group_types_.get(type).truthy();
}

void ChatCache::set_ignore_data(const Value& ignore_data) {
  ignored_sessions_ = as_set(ignore_data["sessions"]);
  ignored_group_types_ = as_set(ignore_data["group_types"]);
}

Value ChatCache::get_ignore_data() const {
  return map({{"sessions", deep_copy(ignored_sessions_)}, {"group_types", deep_copy(ignored_group_types_)}});
}

void ChatCache::set_expried_time(const Value& minutes) {
  require(minutes.is_number(), "expried_time must be number");
  use<PlayerInfoCache>().set_expire_time(minutes);
}

void ChatCache::describe(Exports& exports) {
  exports.function("get_all_groups", &ChatCache::get_all_groups);
  exports.function("get_group", &ChatCache::get_group);
  exports.function("is_ignore_session", [this](std::string id) { return is_ignore_session(id); });
  exports.function("set_ignore_data", &ChatCache::set_ignore_data);
  exports.function("get_ignore_data", &ChatCache::get_ignore_data);
  exports.function("set_expried_time", &ChatCache::set_expried_time);
  exports.function("clear", &ChatCache::clear);
}

}  // namespace vuvodez
