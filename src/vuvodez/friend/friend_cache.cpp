/*
 * Keeps channel friends as whole records and player friends as sets of ids, two stores that do not
 * affect each other. Records are copied on the way in and on the way out, so a caller who edits
 * one leaves the cache as it was. Methods that change ids reach their set through `ids_of`, which
 * creates a missing one; reads use `ids_or_empty`, which does not. Queued changes touch the sets
 * only when a merge replays them, in the order they were queued.
 */
#include "vuvodez/friend/friend_cache.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/profile_merge.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "friend#friend_cache";

// The channel's user id of a record, or "" when it has none.
std::string channel_user_id(std::string_view channel, const Value& record) {
  // The key depends on the channel: an FB record with channel_ext_info {id: "42"} gives "42",
  // while for Customer chatUserId is read. For any other channel the result is "", and callers
  // then store, change or remove nothing.
  const std::string_view key = channel_id_key(channel);
  if (key.empty()) return {};
  const Value id = record["channel_ext_info"][key];
  return id.is_nil() || !has_id_text(id) ? std::string() : to_text(id);
}

}  // namespace

// Brings the spellings of a relation to one map key: nil and "" both give "friend", and anything
// else goes through id_text.
std::string relation_of(const Value& rtype) {
  return rtype.is_nil() || (rtype.is_text() && rtype.text().empty()) ? std::string(kDefaultRelation)
                                                                     : id_text(rtype, "rtype");
}

std::string_view channel_id_key(std::string_view channel) {
  if (channel == CHANNELS::FB) return "id";
  if (channel == CHANNELS::CUSTOMER) return "chatUserId";
  return {};
}

// is_friend_id uses this pointer without a check, so `load` has to run before it.
void FriendCache::load() { log_ = &use<FriendLogUtil>(); }

void FriendCache::init() {
  use<FriendLogUtil>().call(kTag, "init", LOG_LEVEL::HIGH);
  empty();
}

void FriendCache::clear() {
  use<FriendLogUtil>().call(kTag, "clear", LOG_LEVEL::HIGH);
  empty();
}

void FriendCache::empty() {
  channels_.clear();
  friend_ids_.clear();
  // The pointer leads into friend_ids_, which has just been cleared. Left set, it would make the
  // next lookup of the default relation use a destroyed set.
  default_ids_ = nullptr;
  waiting_.clear();
}

void FriendCache::add_channel_friend(const Value& channel, const Value& record) {
  use<FriendLogUtil>().call(kTag, "add_channel_friend", LOG_LEVEL::LOW);
  const std::string name = id_text(channel, "channel");
  // Creates the channel even when the record turns out to have no id, so from here on the channel
  // reads as an empty list and not as nil.
  auto& friends = channels_[name];
  const std::string id = channel_user_id(name, record);
  // Replaces the whole stored record; update_channel_friend is the one that merges.
  if (!id.empty()) friends[id] = deep_copy(record);
}

void FriendCache::add_channel_friends(const Value& channel, const Value& records) {
  use<FriendLogUtil>().call(kTag, "add_channel_friends", LOG_LEVEL::LOW);
  // The lookup alone creates the channel. After an empty list, get_channel_friends therefore gives
  // [] and not nil, which Friends takes as a cached answer. Friends stored earlier stay, as the
  // new records are added to them.
  channels_[id_text(channel, "channel")];
  for (const Value& record : records.items()) add_channel_friend(channel, record);
}

// The friend is found by the channel's user id inside the record, so a record without
// channel_ext_info removes nothing. The channel stays stored after its last friend has gone.
void FriendCache::remove_channel_friend(const Value& channel, const Value& record) {
  use<FriendLogUtil>().call(kTag, "remove_channel_friend", LOG_LEVEL::LOW);
  const std::string name = id_text(channel, "channel");
  const auto friends = channels_.find(name);
  const std::string id = channel_user_id(name, record);
  if (friends != channels_.end() && !id.empty()) friends->second.erase(id);
}

Value FriendCache::get_channel_friends(const Value& channel) {
  use<FriendLogUtil>().call(kTag, "get_channel_friends", LOG_LEVEL::LOW);
  const auto friends = channels_.find(id_text(channel, "channel"));
  if (friends == channels_.end()) return {};
  Value copies = list();
  // The order is that of the ids as text, so "10" comes before "9".
  for (const auto& [id, record] : friends->second) copies.push(deep_copy(record));
  return copies;
}

// Changes only a friend that is already stored. An unknown channel, an unknown friend or a record
// without an id gives nil and adds nothing.
Value FriendCache::update_channel_friend(const Value& channel, const Value& record) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "update_channel_friend", LOG_LEVEL::LOW);
  Value merged;
  const std::string name = id_text(channel, "channel");
  const auto friends = channels_.find(name);
  const std::string id = channel_user_id(name, record);
  if (friends != channels_.end() && !id.empty()) {
    const auto stored = friends->second.find(id);
    if (stored != friends->second.end()) {
      // Merges a copy, so that tables nested in the caller's record do not become part of the
      // stored one.
      merge_records(stored->second, deep_copy(record));
      merged = deep_copy(stored->second);
    }
  }
  log.returned(kTag, "update_channel_friend", LOG_LEVEL::LOW);
  return merged;
}

// Creates the relation's set when it is missing, so even a removal can leave a new empty set that
// get_cache then shows. The reference holds until `empty` runs, as a std::map does not move its
// elements when others are added.
FriendCache::Ids& FriendCache::ids_of(const Value& rtype) {
  if (default_ids_ && (rtype.is_nil() || rtype == kDefaultRelation)) return *default_ids_;
  if (rtype.is_text() && !rtype.text().empty()) {
    // Found without building a key: a lookup in a frame's loop allocates nothing.
    const auto found = friend_ids_.find(rtype.text());
    if (found != friend_ids_.end()) return found->second;
  }
  // Reached by a relation not seen before and by one that is not plain text, such as nil, "" or a
  // number. An empty text misses both shortcuts above but ends at the same "friend" set.
  Ids& ids = friend_ids_[relation_of(rtype)];
  if (relation_of(rtype) == kDefaultRelation) default_ids_ = &ids;
  return ids;
}

const FriendCache::Ids& FriendCache::ids_or_empty(const Value& rtype) const {
  // One shared empty set for every miss, so the returned reference stays valid after the call.
  static const Ids kNone;
  if (default_ids_ && (rtype.is_nil() || rtype == kDefaultRelation)) return *default_ids_;
  const bool named = rtype.is_text() && !rtype.text().empty();
  // Text is looked up as it is; only nil, "" and values that are not text need relation_of to make
  // a key.
  const auto found = named ? friend_ids_.find(rtype.text()) : friend_ids_.find(relation_of(rtype));
  return found == friend_ids_.end() ? kNone : found->second;
}

int64_t FriendCache::get_friend_ids_cache_length(const Value& rtype) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_ids_cache_length", LOG_LEVEL::LOW);
  const auto length = static_cast<int64_t>(ids_or_empty(rtype).size());
  log.returned(kTag, "get_friend_ids_cache_length", LOG_LEVEL::LOW);
  return length;
}

Value FriendCache::get_all_friend_ids(const Value& rtype) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_all_friend_ids", LOG_LEVEL::LOW);
  Value ids = list();
  ids_or_empty(rtype).for_each([&ids](const Value& id) { ids.push(id); });
  log.returned(kTag, "get_all_friend_ids", LOG_LEVEL::LOW);
  return ids;
}

void FriendCache::add_friend_id(const Value& player_id, const Value& rtype) {
  use<FriendLogUtil>().call(kTag, "add_friend_id", LOG_LEVEL::LOW);
  // Nil is ignored, but the set is not created for it either. The text form is the key, so adding
  // an id twice keeps one entry.
  if (!player_id.is_nil()) ids_of(rtype).insert(id_text(player_id, "player_id"), player_id);
}

void FriendCache::add_friend_ids(const Value& player_ids, const Value& rtype) {
  use<FriendLogUtil>().call(kTag, "add_friend_ids", LOG_LEVEL::LOW);
  Ids& ids = ids_of(rtype);
  // Entries without a text form are skipped, so one bad id does not stop the rest of the list. The
  // single add passes its id to id_text without that check.
  for (const Value& id : player_ids.items()) {
    if (has_id_text(id)) ids.insert(to_text(id), id);
  }
}

void FriendCache::remove_friend_id(const Value& player_id, const Value& rtype) {
  use<FriendLogUtil>().call(kTag, "remove_friend_id", LOG_LEVEL::LOW);
  // Fetched before the nil check, so the relation's set exists afterwards in any case.
  Ids& ids = ids_of(rtype);
  if (!player_id.is_nil()) ids.erase(id_text(player_id, "player_id"));
}

void FriendCache::remove_friend_ids(const Value& player_ids, const Value& rtype) {
  use<FriendLogUtil>().call(kTag, "remove_friend_ids", LOG_LEVEL::LOW);
  Ids& ids = ids_of(rtype);
  for (const Value& id : player_ids.items()) {
    if (has_id_text(id)) ids.erase(to_text(id));
  }
}

void FriendCache::clear_friend_ids(const Value& rtype) {
  use<FriendLogUtil>().call(kTag, "clear_friend_ids", LOG_LEVEL::LOW);
  // Empties the set but keeps it in the map, so default_ids_ stays valid.
  ids_of(rtype).clear();
}

bool FriendCache::is_friend_id(const Value& player_id, const Value& rtype) {
  // Looked up in a frame's loop: one level check, and no key is built for a text id.
  const bool writes = log_->writes(kTag, LOG_LEVEL::LOW);
  // The level is read once and reused below, so the entry and return lines are written both or not
  // at all.
  if (writes) log_->call(kTag, "is_friend_id", LOG_LEVEL::LOW);
  const bool is_default = rtype.is_nil() || rtype == kDefaultRelation;
  // ids_or_empty would find the default set too; testing here saves the call for the usual
  // relation.
  const Ids& ids = default_ids_ && is_default ? *default_ids_ : ids_or_empty(rtype);
  // A nil id is no friend of any relation. Other ids that are not text are compared by their text
  // form, which is how they were stored.
  const bool found = player_id.is_text() ? ids.contains(player_id.view())
                                         : !player_id.is_nil() && ids.contains(to_text(player_id));
  if (writes) log_->returned(kTag, "is_friend_id", LOG_LEVEL::LOW);
  return found;
}

Value FriendCache::get_cache() {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_cache", LOG_LEVEL::LOW);
  Value cache = map();
  // Relations whose set is empty appear as well, each with an empty list.
  for (const auto& [rtype, ids] : friend_ids_) {
    Value copy = list();
    ids.for_each([&copy](const Value& id) { copy.push(id); });
    cache.set(rtype, copy);
  }
  log.returned(kTag, "get_cache", LOG_LEVEL::LOW);
  return cache;
}

void FriendCache::add_wait_operation(const Value& type, const Value& player_ids, const Value& rtype) {
  use<FriendLogUtil>().call(kTag, "add_wait_operation", LOG_LEVEL::LOW);
  // The ids are copied, so later edits of the caller's table do not change the queued operation.
  // The relation is settled now: a change queued with nil or "" reaches the filter of
  // merge_wait_operation_where as "friend".
  waiting_.push_back({type, deep_copy(table_or_empty(player_ids)), relation_of(rtype)});
}

Value FriendCache::get_wait_operation() const {
  Value queue = list();
  for (const WaitOperation& operation : waiting_) {
    // The ids are copied again, so editing the result does not alter the queue.
    queue.push(map({{"type", operation.type},
                    {"player_ids", deep_copy(operation.player_ids)},
                    {"rtype", operation.rtype}}));
  }
  return queue;
}

void FriendCache::merge_wait_operation() {
  merge_wait_operation_where([](std::string_view) { return true; });
}

// Goes through the queue once, in order. With [add "friend", del "x", add "friend"] and a filter
// that accepts only "friend", both adds are applied and [del "x"] stays queued.
void FriendCache::merge_wait_operation_where(const std::function<bool(std::string_view rtype)>& applies) {
  std::vector<WaitOperation> kept;
  // The queue is taken out first: `applies` is the caller's code and may queue another change,
  // which would invalidate a loop over waiting_ itself.
  std::vector<WaitOperation> queue = std::move(waiting_);
  // A moved-from vector has no promised content, so it is emptied explicitly before new changes
  // can land in it.
  waiting_.clear();
  for (const WaitOperation& operation : queue) {
    if (applies(operation.rtype)) {
      apply(operation);
    } else {
      kept.push_back(operation);
    }
  }
  // Changes queued while these were applied stay behind the ones kept.
  kept.insert(kept.end(), waiting_.begin(), waiting_.end());
  waiting_ = std::move(kept);
}

void FriendCache::apply(const WaitOperation& operation) {
  // Checked before the set is fetched, so an unknown type does not create an empty set for its
  // relation.
  if (operation.type != "add" && operation.type != "del") return;
  Ids& ids = ids_of(Value(operation.rtype));
  // Order decides the result: "add" then "del" of the same id leaves it out, and the reverse
  // leaves it in.
  for (const Value& id : operation.player_ids.items()) {
    if (!has_id_text(id)) continue;
    if (operation.type == "add") {
      ids.insert(to_text(id), id);
    } else {
      ids.erase(to_text(id));
    }
  }
}

// merge_wait_operation_where is not exported, so users of the module can merge only the whole
// queue; merging by relation is for C++ callers.
void FriendCache::describe(Exports& exports) {
  exports.function("init", &FriendCache::init);
  exports.function("clear", &FriendCache::clear);
  exports.function("add_channel_friend", &FriendCache::add_channel_friend);
  exports.function("add_channel_friends", &FriendCache::add_channel_friends);
  exports.function("remove_channel_friend", &FriendCache::remove_channel_friend);
  exports.function("get_channel_friends", &FriendCache::get_channel_friends);
  exports.function("update_channel_friend", &FriendCache::update_channel_friend);
  exports.function("get_friend_ids_cache_length", &FriendCache::get_friend_ids_cache_length);
  exports.function("get_all_friend_ids", &FriendCache::get_all_friend_ids);
  exports.function("add_friend_id", &FriendCache::add_friend_id);
  exports.function("add_friend_ids", &FriendCache::add_friend_ids);
  exports.function("remove_friend_id", &FriendCache::remove_friend_id);
  exports.function("remove_friend_ids", &FriendCache::remove_friend_ids);
  exports.function("clear_friend_ids", &FriendCache::clear_friend_ids);
  exports.function("is_friend_id", &FriendCache::is_friend_id);
  exports.function("get_cache", &FriendCache::get_cache);
  exports.function("add_wait_operation", &FriendCache::add_wait_operation);
  exports.function("get_wait_operation", &FriendCache::get_wait_operation);
  exports.function("clear_wait_operation", &FriendCache::clear_wait_operation);
  exports.function("merge_wait_operation", &FriendCache::merge_wait_operation);
  exports.constant("CHANNELS", map({{"FB", CHANNELS::FB}, {"CUSTOMER", CHANNELS::CUSTOMER}}));
}

}  // namespace vuvodez
