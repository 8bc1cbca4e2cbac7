/*
 * Holds player, account and customer records in three stores, each ordered by last use, and
 * answers lookups with copies or nil. A store or update first gets the record's update time,
 * decoded from its version when needed, and turns away one older than what is held. Player records
 * can arrive whole or cut to a scene; scene cuts are merged into one entry per player, and a time
 * stamp per scene and player tells how fresh each cut is. Age is judged at lookup against a
 * lifetime in minutes, while each store also sweeps out a few entries that have outlived every
 * lifetime. Expiries are counted and reported in windows, one report as a window opens and one as
 * it closes.
 */
#include "vuvodez/player/player_info_cache.h"

#include <algorithm>
#include <cstring>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/profile_merge.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "player#player_info_cache";
constexpr std::string_view kStatModule = "player_info";
constexpr int64_t kSecondsPerMinute = 60;
// An expiry opens a window of this length; those that follow within it are only counted, and the
// count goes out when it closes.
constexpr Seconds kExpiryWindow{300};
constexpr double kExpiryStatLimit = 60;
// The decoded version is laid out as one format byte, four bytes of a random number from offset 1,
// and eight encrypted bytes of time from offset 5: 1 + 4 + 8 = 13. A change to one of these
// constants needs the others changed with it.
constexpr unsigned char kBlobFormat = 1;
constexpr size_t kBlobSize = 13;
constexpr size_t kRandomOffset = 1, kTimeOffset = 5;

// An update time without one counts as 0; a record without one is taken as the newest.
bool accepts(const std::optional<double>& fresh, const std::optional<double>& stored) {
  // Equal times pass, so storing an unchanged record again still renews its age. With 100 held, a
  // record of 100 or 101 gets in and one of 99 does not.
  return !fresh || *fresh >= stored.value_or(0);
}

std::optional<double> update_time_of(const Value& record) { return record["update_time"].number(); }

// Whether an entry of this age in seconds has outlived a lifetime in minutes. A lifetime beyond every count
// of seconds never ends, and one below every count has always ended.
bool outlived(int64_t age, int64_t lifetime_minutes) {
  // The product is checked because lifetimes come from callers and may be huge. The bound itself
  // is still alive: with a lifetime of 1 minute an age of 60 is answered and 61 is not.
  int64_t lifetime = 0;
  if (__builtin_mul_overflow(lifetime_minutes, kSecondsPerMinute, &lifetime)) return lifetime_minutes < 0;
  return age > lifetime;
}

// Reads the lowest byte first, whatever the machine's own byte order. The caller must pass at
// least sizeof(T) bytes, as nothing is checked here.
template <class T>
T little_endian(std::string_view bytes) {
  T number = 0;
  // Runs from the last byte down to the first: for 01 02 00 00 the number goes 0, 0, 2, then 2 *
  // 256 + 1 = 513. The cast to uint8_t keeps a byte above 127 from spreading its sign over the
  // higher bits.
  for (size_t i = sizeof(T); i-- > 0;)
    number = static_cast<T>((number << 8) | static_cast<uint8_t>(bytes[i]));
  return number;
}

}  // namespace

// The cache keeps a copy, so later edits by the caller don't reach it. The caller's own record may
// still gain an update_time, since decoding writes into the map it is given.
void PlayerInfoCache::add_player_info(const Value& player_id, const Value& record, const Value& source,
                                      const Value& scene_id) {
  use<PlayerLogUtil>().call(kTag, "add_player_info", LOG_LEVEL::LOW);
  store_player(player_id, record, source, scene_id, Copying::kCopy);
}

// Stores the record itself, uncopied. The caller must leave it alone afterwards: its edits would
// show in the cache, and later merges write into the same table.
void PlayerInfoCache::add_player_info_unsafe(const Value& player_id, const Value& record, const Value& source,
                                             const Value& scene_id) {
  use<PlayerLogUtil>().call(kTag, "add_player_info_unsafe", LOG_LEVEL::LOW);
  store_player(player_id, record, source, scene_id, Copying::kKeep);
}

void PlayerInfoCache::store_player(const Value& player_id, const Value& record, const Value& source,
                                   const Value& scene_id, Copying copying) {
  if (player_id.is_nil() || !record.is_map()) return;
  // Without a scene the record replaces the whole entry; with one it is merged into what other
  // scenes have brought.
  if (scene_id.is_nil()) {
    store_whole(players_, player_id, record, source, copying, true);
  } else {
    store_at_scene(player_id, record, source, id_text(scene_id, "scene_id"), copying);
  }
}

// Replaces the entry outright, so nothing of the old record survives. With check_player set, a
// record lacking player_id, account or player_info is reported and not stored, and the held entry
// stays as it was.
void PlayerInfoCache::store_whole(Kind& kind, const Value& id, const Value& record, const Value& source,
                                  Copying copying, bool check_player) {
  // Peers write an empty nested record as {} or [].
  const bool has_info = record["player_info"].is_table();
  if (check_player && (record["player_id"].is_nil() || record["account"].is_nil() || !has_info)) {
    use<Stat>().stat_fatal_error("found_no_valid_player_info", "chat_err_found_no_valid_player_info", false,
                                 map({{"player_id", record["player_id"]},
                                      {"account", record["account"]},
                                      {"player_info_exist", has_info},
                                      {"update_time", record["update_time"]}}));
    return;
  }
  // Must come before the time is read: a record whose time is still packed in its version would
  // otherwise count as having none, and so win over a newer one.
  decode_update_time(record);
  const std::optional<double> update_time = update_time_of(record);
  const std::string key = id_text(id, "id");
  const std::shared_ptr<Entry> held = find(kind, key);
  if (held && !accepts(update_time, held->update_time)) return;
  // A new Entry is made instead of changing the held one, which restarts the age and leaves an
  // update still waiting on the old entry with no effect on this one.
  put(kind, key,
      std::make_shared<Entry>(Entry{.value = copying == Copying::kCopy ? deep_copy(record) : record,
                                    .create_ts = sdk().wall_time(),
                                    .sdk_src = source,
                                    .update_time = update_time}));
}

// Stamps the scene first, then creates the entry or merges into it. The stamp, not the entry's
// create_ts, records when this scene was last brought, so fetching one scene doesn't make another
// look fresh.
void PlayerInfoCache::store_at_scene(const Value& player_id, const Value& record, const Value& source,
                                     std::string_view scene, Copying copying) {
  decode_update_time(record);
  const std::optional<double> update_time = update_time_of(record);
  const std::string key = id_text(player_id, "player_id");
  const int64_t now = sdk().wall_time();

  auto& stamps = scene_stamps_[std::string(scene)];
  const auto stamp = stamps.find(key);
  // Compared with the last time seen for this same scene, not with the entry's time, which any
  // other scene may have moved on.
  if (stamp == stamps.end() || accepts(update_time, stamp->second.update_time)) {
    stamps[key] = Stamp{update_time, now};
  }

  PlayerInfoScene& scenes = use<PlayerInfoScene>();
  const Value tree = scenes.tree_of(scene);
  const bool selected_all = scenes.is_selected_all(scene);
  const Value fresh = copying == Copying::kCopy ? deep_copy(record) : record;
  const std::shared_ptr<Entry> held = find(players_, key);
  if (!held) {
    // The entry counts as complete only when the scene's tree is known and selects everything.
    // Otherwise fields may be missing, and lookups without a scene treat the entry as absent.
    put(players_, key,
        std::make_shared<Entry>(Entry{.value = fresh,
                                      .create_ts = now,
                                      .sdk_src = source,
                                      .is_complete = !tree.is_nil() && selected_all,
                                      .update_time = update_time}));
    return;
  }
  Entry& entry = *held;
  if (!accepts(update_time, entry.update_time)) return;
  // With no tree there is no telling which fields belong to the scene, so everything is merged. A
  // record without a time leaves the held one, which keeps guarding against older data.
  if (tree.is_nil()) {
    merge_records(entry.value, fresh);
    if (update_time) entry.update_time = update_time;
    return;
  }
  merge_at_scene(entry, fresh, selected_all, tree);
  entry.update_time = update_time;
  if (selected_all) entry.is_complete = true;
}

// A scene that selects everything brings a whole record, so held fields it lacks must go. Any
// other scene is merged along its tree.
void PlayerInfoCache::merge_at_scene(Entry& entry, const Value& record, bool selected_all,
                                     const Value& tree) const {
  if (!selected_all) {
    // The qualified name reaches the free function; without it the member of the same name would
    // hide it.
    vuvodez::merge_at_scene(entry.value, record, tree);
    return;
  }
  // The table is emptied and refilled, not swapped for another, so whoever shares it sees the new
  // contents.
  entry.value.clear();
  entry.value.update(record);
}

Value PlayerInfoCache::update_player_info(const Value& player_id, const Value& fields) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "update_player_info", LOG_LEVEL::LOW);
  Value result = update_whole(players_, player_id, fields);
  log.returned(kTag, "update_player_info", LOG_LEVEL::LOW);
  return result;
}

Value PlayerInfoCache::update_account_info(const Value& account_id, const Value& fields) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "update_account_info", LOG_LEVEL::LOW);
  Value result = update_whole(accounts_, account_id, fields);
  log.returned(kTag, "update_account_info", LOG_LEVEL::LOW);
  return result;
}

// Merges fields into an entry already held and never creates one: nil comes back when the id isn't
// cached or the fields aren't a map. Fields that are too old change nothing, yet the caller still
// gets a copy of the held record.
Value PlayerInfoCache::update_whole(Kind& kind, const Value& id, const Value& fields) {
  if (!fields.is_map()) return {};
  decode_update_time(fields);
  const std::shared_ptr<Entry> held = find(kind, id_text(id, "id"));
  if (!held) {
    warn_not_cached(id);
    return {};
  }
  Entry& entry = *held;
  const std::optional<double> update_time = update_time_of(fields);
  if (accepts(update_time, entry.update_time)) {
    // The copy keeps nested tables of the caller's fields from becoming part of the cached record.
    merge_records(entry.value, deep_copy(fields));
    if (update_time) entry.update_time = update_time;
    // A merge counts as a refresh and restarts the entry's lifetime, even when the fields brought
    // only part of the record.
    entry.create_ts = sdk().wall_time();
  }
  return deep_copy(entry.value);
}

// Answers before returning when the player isn't cached, the fields are too old or the scene's
// tree is already known. Otherwise the merge waits for the scene to be fetched. The answer is a
// copy of the record, or nil if there is no entry or the fields aren't a map.
void PlayerInfoCache::async_update_player_info_at_scene(const Value& player_id, const Value& fields,
                                                        const Value& scene_id, Callback cb) {
  use<PlayerLogUtil>().call(kTag, "async_update_player_info_at_scene", LOG_LEVEL::LOW);
  const Callback answer = use<PlayerLogUtil>().answering(kTag, "async_update_player_info_at_scene",
                                                         LOG_LEVEL::LOW, std::move(cb));
  decode_update_time(fields);
  // The entry is held on to: when it leaves the cache meanwhile, the merge lands on it alone.
  const std::shared_ptr<Entry> entry = find(players_, id_text(player_id, "player_id"));
  if (!entry || !fields.is_map()) {
    warn_not_cached(player_id);
    answer(Value());
    return;
  }
  const std::optional<double> update_time = update_time_of(fields);
  if (!accepts(update_time, entry->update_time)) {
    answer(deep_copy(entry->value));
    return;
  }
  // Copied before the scene is asked for, so the caller may reuse its fields while the answer is
  // pending.
  const Value fresh = deep_copy(fields);
  // Shared by the direct path and the fetched one. It holds the entry by shared pointer, so a
  // removal or a clear in between can't leave it pointing at freed memory.
  const auto finish = [this, entry, fresh, update_time, answer](const Value& tree, bool selected_all) {
    if (tree.is_nil()) {
      merge_records(entry->value, fresh);
    } else {
      merge_at_scene(*entry, fresh, selected_all, tree);
    }
    if (update_time) entry->update_time = update_time;
    entry->create_ts = sdk().wall_time();
    answer(deep_copy(entry->value));
  };
  PlayerInfoScene& scenes = use<PlayerInfoScene>();
  const std::string scene = id_text(scene_id, "scene_id");
  const Value tree = scenes.tree_of(scene);
  if (!tree.is_nil()) {
    finish(tree, scenes.is_selected_all(scene));
    return;
  }
  scenes.get_scene_info(scene_id, [this, finish](const Value& ok, const Value& tree, const Value& flag) {
    if (ok.truthy() && tree.is_map()) {
      finish(tree, flag.is_true());
      return;
    }
    // A scene that can't be fetched doesn't lose the update: the failure is reported and the
    // fields are merged whole, without a tree.
    use<Stat>().stat_fatal_error("update_player_info_fatal_error_get_scene_info_fail",
                                 "chat_err_update_player_info");
    finish({}, false);
  });
}

Value PlayerInfoCache::get_player_info(const Value& player_id, const Value& scene_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_player_info", LOG_LEVEL::LOW);
  Value result;
  if (scene_id.is_nil()) {
    result = lookup(players_, player_id, {.lifetime_minutes = lifetime_minutes_});
  } else {
    std::string scene = id_text(scene_id, "scene_id");
    // Read before the next line moves the string away. A scene goes by its own lifetime or the
    // default one, so set_expire_time has no bearing on this branch.
    const int64_t lifetime = scene_lifetime(scene);
    result = lookup(players_, player_id, {std::move(scene), lifetime});
  }
  log.returned(kTag, "get_player_info", LOG_LEVEL::LOW);
  return result;
}

// An empty lifetime switches off the age check alone. An unknown id still gives nil, as does an
// incomplete entry when no scene is named.
Value PlayerInfoCache::get_player_info_with_ignore_expire_time(const Value& player_id,
                                                               const Value& scene_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_player_info_with_ignore_expire_time", LOG_LEVEL::LOW);
  Value result =
      lookup(players_, player_id,
             {scene_id.is_nil() ? std::nullopt : std::optional(id_text(scene_id, "scene_id")), std::nullopt});
  log.returned(kTag, "get_player_info_with_ignore_expire_time", LOG_LEVEL::LOW);
  return result;
}

// The given minutes replace the usual lifetime for this one lookup; anything that isn't a whole
// number falls back to lifetime_minutes_, with a scene too. Without a scene, an entry too old for
// these minutes is dropped for later callers as well.
Value PlayerInfoCache::get_player_info_with_expire(const Value& player_id, const Value& minutes,
                                                   const Value& scene_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_player_info_with_expire", LOG_LEVEL::LOW);
  Value result = lookup(players_, player_id,
                        {scene_id.is_nil() ? std::nullopt : std::optional(id_text(scene_id, "scene_id")),
                         minutes.integer_or(lifetime_minutes_)});
  log.returned(kTag, "get_player_info_with_expire", LOG_LEVEL::LOW);
  return result;
}

void PlayerInfoCache::remove_player_info(const Value& player_id) {
  use<PlayerLogUtil>().call(kTag, "remove_player_info", LOG_LEVEL::LOW);
  const std::string key = id_text(player_id, "player_id");
  drop(players_, key);
}

// Every successful find counts as a use, even when the caller then refuses the entry as too old.
// The shared pointer keeps the entry alive if it is dropped while in hand.
std::shared_ptr<PlayerInfoCache::Entry> PlayerInfoCache::find(Kind& kind, std::string_view key) {
  const auto held = kind.entries.find(key);
  if (held == kind.entries.end()) return nullptr;
  // Splicing moves the list node without copying it, so the iterator kept in the entry's place
  // stays valid.
  kind.used.splice(kind.used.begin(), kind.used, held->second->place);
  return held->second;
}

// Keeps the map and the use list in step: each key has one list node, and its entry's place points
// at it. A replacing entry must take over the old place, or drop would erase through an iterator
// that was never set.
void PlayerInfoCache::put(Kind& kind, const std::string& key, std::shared_ptr<Entry> entry) {
  const auto [slot, is_new] = kind.entries.try_emplace(key);
  if (is_new) {
    kind.used.push_front(key);
    entry->place = kind.used.begin();
  } else {
    entry->place = slot->second->place;
    kind.used.splice(kind.used.begin(), kind.used, entry->place);
  }
  slot->second = std::move(entry);
  // The least recently used entries are looked at first: a few a store, so that each store stays cheap.
  constexpr int kChecked = 2;
  // Stops at the first entry still in force. The one just stored is at the front, and the size
  // check keeps the sweep from reaching it when it is alone.
  for (int i = 0; i < kChecked && kind.used.size() > 1; ++i) {
    const std::string& oldest = kind.used.back();
    if (!has_outlived_every_lifetime(kind, oldest, *kind.entries.find(oldest)->second)) break;
    // The key is copied because drop erases the list node that holds it and still needs the key
    // afterwards to find the scene stamps.
    drop(kind, std::string(oldest));
  }
  while (kind.used.size() > kMaxEntries) drop(kind, std::string(kind.used.back()));
}

// Whether no lookup with a lifetime in force would answer the entry: neither its own time nor any of its
// scene stamps is within the longest of them.
bool PlayerInfoCache::has_outlived_every_lifetime(const Kind& kind, const std::string& key,
                                                  const Entry& entry) const {
  // Lifetimes passed for a single lookup aren't known here. A lookup that ignores expiry or brings
  // a longer lifetime can therefore miss an entry the sweep has taken.
  int64_t longest = std::max(lifetime_minutes_, kDefaultLifetimeMinutes);
  for (const auto& [scene, minutes] : scene_lifetimes_) longest = std::max(longest, minutes);
  int64_t fresh_since = entry.create_ts;
  if (&kind == &players_) {
    // The latest stamp of any scene keeps the entry. Made at 1000 and stamped at 4000, it is 600
    // seconds old at 4600, and would just survive a longest lifetime of 10 minutes.
    for (const auto& [scene, stamps] : scene_stamps_) {
      const auto stamp = stamps.find(key);
      if (stamp != stamps.end()) fresh_since = std::max(fresh_since, stamp->second.create_ts);
    }
  }
  return outlived(sdk().wall_time() - fresh_since, longest);
}

// Does nothing for an unknown key. The list node goes first, as its iterator is stored in the
// entry that the next line destroys.
void PlayerInfoCache::drop(Kind& kind, std::string_view key) {
  const auto held = kind.entries.find(key);
  if (held == kind.entries.end()) return;
  kind.used.erase(held->second->place);
  kind.entries.erase(held);
  // Only players have stamps. An account or customer with the same id text must not take a
  // player's stamps along.
  if (&kind != &players_) return;
  // Stale stamps would let a later scene store look fresh for fields it never brought.
  for (auto& [scene, stamps] : scene_stamps_) {
    if (const auto stamp = stamps.find(key); stamp != stamps.end()) stamps.erase(stamp);
  }
}

// Accounts carry no source and no scene, and skip the check for player fields. A nil id or a
// record that isn't a map is ignored.
void PlayerInfoCache::add_account_info(const Value& account_id, const Value& record) {
  use<PlayerLogUtil>().call(kTag, "add_account_info", LOG_LEVEL::LOW);
  if (!account_id.is_nil() && record.is_map())
    store_whole(accounts_, account_id, record, {}, Copying::kCopy, false);
}

void PlayerInfoCache::add_customer_info(const Value& account_id, const Value& record) {
  use<PlayerLogUtil>().call(kTag, "add_customer_info", LOG_LEVEL::LOW);
  if (!account_id.is_nil() && record.is_map()) {
    store_whole(customers_, account_id, record, {}, Copying::kCopy, false);
  }
}

Value PlayerInfoCache::get_account_info(const Value& account_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_account_info", LOG_LEVEL::LOW);
  Value result = lookup(accounts_, account_id, {.lifetime_minutes = lifetime_minutes_});
  log.returned(kTag, "get_account_info", LOG_LEVEL::LOW);
  return result;
}

Value PlayerInfoCache::get_account_info_with_ignore_expire_time(const Value& account_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_account_info_with_ignore_expire_time", LOG_LEVEL::LOW);
  // Naming a scene sends this through lookup_at_scene, so the answer is cut by the default scene's
  // filter and, unlike in get_account_info, the entry need not be complete.
  Value result = lookup(accounts_, account_id, {std::string(OFFICIAL_SCENE::DEFAULT), std::nullopt});
  log.returned(kTag, "get_account_info_with_ignore_expire_time", LOG_LEVEL::LOW);
  return result;
}

Value PlayerInfoCache::get_customer_info(const Value& account_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_customer_info", LOG_LEVEL::LOW);
  Value result = lookup(customers_, account_id, {.lifetime_minutes = lifetime_minutes_});
  log.returned(kTag, "get_customer_info", LOG_LEVEL::LOW);
  return result;
}

void PlayerInfoCache::remove_account_info(const Value& account_id) {
  use<PlayerLogUtil>().call(kTag, "remove_account_info", LOG_LEVEL::LOW);
  drop(accounts_, id_text(account_id, "account_id"));
}

Value PlayerInfoCache::lookup(Kind& kind, const Value& id, const Lookup& how) {
  const std::string key = id_text(id, "id");
  const std::shared_ptr<Entry> held = find(kind, key);
  if (!held) return {};
  const Entry& entry = *held;
  if (how.scene) return lookup_at_scene(kind, id, entry, how);
  // A partial entry reads as a miss, since the caller couldn't tell which fields are lacking. It
  // stays cached for lookups by scene.
  if (!entry.is_complete) return {};
  if (how.lifetime_minutes && outlived(sdk().wall_time() - entry.create_ts, *how.lifetime_minutes)) {
    trigger_expire_event(id);
    // The whole entry goes, and for a player its scene stamps with it.
    drop(kind, key);
    return {};
  }
  return copy_of(entry);
}

// Takes the newer of the scene's stamp and, for a complete entry, its create_ts, since a complete
// record covers this scene too. With a stamp of 1000 and a complete entry from 4000, age counts
// from 4000.
Value PlayerInfoCache::lookup_at_scene(Kind& kind, const Value& id, const Entry& entry, const Lookup& how) {
  // Zero stands for never brought. A partial entry without a stamp for this scene is then as old
  // as the clock itself, and reads as expired under any ordinary lifetime.
  int64_t fresh_since = 0;
  if (&kind == &players_) {
    const auto stamps = scene_stamps_.find(*how.scene);
    if (stamps != scene_stamps_.end()) {
      const auto stamp = stamps->second.find(id_text(id, "id"));
      if (stamp != stamps->second.end()) fresh_since = stamp->second.create_ts;
    }
  }
  if (entry.is_complete && entry.create_ts > fresh_since) fresh_since = entry.create_ts;
  // Unlike in a lookup without a scene, the entry is kept: another scene's part of it may still be
  // fresh.
  if (how.lifetime_minutes && outlived(sdk().wall_time() - fresh_since, *how.lifetime_minutes)) {
    trigger_expire_event(id);
    return {};
  }
  const Value cut = use<PlayerInfoScene>().filter_player_info(*how.scene, entry.value);
  if (cut.is_nil()) return {};
  // The source mark is set on a copy, so it can't end up in the cached record, whatever table the
  // filter hands back.
  Value copy = deep_copy(cut);
  copy.set("_sdk_src", entry.sdk_src);
  return copy;
}

Value PlayerInfoCache::copy_of(const Entry& entry) {
  Value copy = deep_copy(entry.value);
  copy.set("_sdk_src", entry.sdk_src);
  return copy;
}

int64_t PlayerInfoCache::scene_lifetime(std::string_view scene) const {
  const auto found = scene_lifetimes_.find(scene);
  return found == scene_lifetimes_.end() ? kDefaultLifetimeMinutes : found->second;
}

// Empties the records and stamps but keeps the configured lifetimes and the expiry counts. Stamps
// must go with the players, or a player stored again could look fresh for scenes it no longer has.
void PlayerInfoCache::clear() {
  use<PlayerLogUtil>().call(kTag, "clear", LOG_LEVEL::HIGH);
  players_ = {};
  accounts_ = {};
  customers_ = {};
  scene_stamps_.clear();
}

// Takes effect at once for entries already held, as age is worked out at lookup. A value that
// isn't a whole number leaves the old lifetime, and a negative one makes entries expire at their
// next checked lookup.
void PlayerInfoCache::set_expire_time(const Value& minutes) {
  use<PlayerLogUtil>().call(kTag, "set_expire_time", LOG_LEVEL::LOW);
  if (const std::optional<int64_t> whole = minutes.integer()) lifetime_minutes_ = *whole;
}

void PlayerInfoCache::set_scene_expire_time(const Value& scene_id, const Value& minutes) {
  use<PlayerLogUtil>().call(kTag, "set_scene_expire_time", LOG_LEVEL::LOW);
  if (const std::optional<int64_t> whole = minutes.integer(); whole && !scene_id.is_nil()) {
    scene_lifetimes_[id_text(scene_id, "scene_id")] = *whole;
  }
}

// Counts expiries of text ids; others are ignored. total_count runs on across windows, while
// last_count starts again at 1 with each. For expiries at 0, 10 and 200 seconds, the opening
// report says 1 and the closing one, at 300, says 3.
void PlayerInfoCache::trigger_expire_event(const Value& id) {
  use<PlayerLogUtil>().call(kTag, "trigger_expire_event", LOG_LEVEL::LOW);
  if (!id.is_text()) return;
  expire_trace_data_.set("total_count", expire_trace_data_["total_count"].integer_or(0) + 1);
  expire_trace_data_.set("last_player_id", id);
  if (window_open_) {
    expire_trace_data_.set("last_count", expire_trace_data_["last_count"].integer_or(0) + 1);
    return;
  }
  use<Log>().debug(kTag, "cache player expire, player_id: ", id.text());
  window_open_ = true;
  expire_trace_data_.set("last_count", 1);
  // A copy is handed over, so counts added later in the window don't alter this report.
  use<Stat>().stat_action_with_limit(kStatModule, "player_cache_refresh_start", "player_cache_refresh_start",
                                     "player_cache_refresh", shallow_copy(expire_trace_data_),
                                     kExpiryStatLimit);
  use<Timer>().once(kExpiryWindow, [this] { close_expiry_window(); });
}

void PlayerInfoCache::close_expiry_window() {
  use<Stat>().stat_action_with_limit(kStatModule, "player_cache_refresh_end", "player_cache_refresh_end",
                                     "player_cache_refresh", shallow_copy(expire_trace_data_),
                                     kExpiryStatLimit);
  window_open_ = false;
}

// Fills in update_time from the packed version, writing into the caller's map. A record that
// already has one is left as it is, so repeated calls do no harm. On failure the field stays
// absent, and the stores then treat the record as the newest.
void PlayerInfoCache::decode_update_time(const Value& record) {
  use<PlayerLogUtil>().call(kTag, "decode_update_time", LOG_LEVEL::LOW);
  if (!record.is_map() || !record["update_time"].is_nil()) return;
  const Value version = record["version"];
  if (version.is_nil()) {
    report_decode_error("version_miss", record);
    return;
  }
  const Crypt& crypt = use<Crypt>();
  const std::optional<std::string> blob =
      version.is_text() ? crypt.base64decode(version.text()) : std::nullopt;
  // The format byte is read first: a short blob of another format is of an unknown format.
  if (blob && !blob->empty() && static_cast<unsigned char>((*blob)[0]) != kBlobFormat) {
    report_decode_error("version_num_unknown", record);
    return;
  }
  // Also catches a version that isn't text, one that doesn't decode and an empty blob. The slices
  // below rely on this size.
  if (!blob || blob->size() < kBlobSize) {
    report_decode_error("update_time_illegal", record);
    return;
  }
  const auto random = little_endian<uint32_t>(std::string_view(*blob).substr(kRandomOffset, 4));
  // The blob's random number goes in front of the configured key, so the RC4 key depends on the
  // blob as well as on the settings.
  const std::optional<std::string> plain = crypt.rc4_decrypt(
      std::string_view(*blob).substr(kTimeOffset), concat(random, settings().player_info_version_key));
  // A failed or short decryption becomes 0, so it ends in the same report as a time of zero or
  // below.
  const int64_t update_time = plain && plain->size() >= 8 ? little_endian<int64_t>(*plain) : 0;
  if (update_time <= 0) {
    report_decode_error("update_time_illegal", record);
    return;
  }
  record.set("update_time", update_time);
}

// Both ids are sent because the record may be a player's or an account's; the one that doesn't
// apply is simply nil.
void PlayerInfoCache::report_decode_error(std::string_view kind, const Value& record) {
  use<Stat>().stat_error_with_limit(
      kStatModule, concat(kind, "_decode_update_time_error"), kind, "decode_update_time_error",
      map({{"player_id", record["player_id"]}, {"account_id", record["account_id"]}}), 1);
}

// Despite the field's name, the id may be an account's, since update_whole serves both stores. The
// asynchronous update also comes here when its fields aren't a map.
void PlayerInfoCache::warn_not_cached(const Value& id) {
  use<ApiLog>().warn(use<PlayerLogUtil>().header(), kTag, "update_player_cache_failed",
                     map({{"target_player_id", id}}));
}

// trigger_expire_event and decode_update_time are exported too, so they must cope with arguments
// that didn't pass through a store or a lookup.
void PlayerInfoCache::describe(Exports& exports) {
  exports.function("add_player_info", &PlayerInfoCache::add_player_info);
  exports.function("add_player_info_unsafe", &PlayerInfoCache::add_player_info_unsafe);
  exports.function("async_update_player_info_at_scene", &PlayerInfoCache::async_update_player_info_at_scene);
  exports.function("update_player_info", &PlayerInfoCache::update_player_info);
  exports.function("get_player_info", &PlayerInfoCache::get_player_info);
  exports.function("get_player_info_with_ignore_expire_time",
                   &PlayerInfoCache::get_player_info_with_ignore_expire_time);
  exports.function("get_player_info_with_expire", &PlayerInfoCache::get_player_info_with_expire);
  exports.function("add_account_info", &PlayerInfoCache::add_account_info);
  exports.function("add_customer_info", &PlayerInfoCache::add_customer_info);
  exports.function("update_account_info", &PlayerInfoCache::update_account_info);
  exports.function("get_account_info", &PlayerInfoCache::get_account_info);
  exports.function("get_account_info_with_ignore_expire_time",
                   &PlayerInfoCache::get_account_info_with_ignore_expire_time);
  exports.function("get_customer_info", &PlayerInfoCache::get_customer_info);
  exports.function("remove_player_info", &PlayerInfoCache::remove_player_info);
  exports.function("remove_account_info", &PlayerInfoCache::remove_account_info);
  exports.function("clear", &PlayerInfoCache::clear);
  exports.function("set_expire_time", &PlayerInfoCache::set_expire_time);
  exports.function("set_scene_expire_time", &PlayerInfoCache::set_scene_expire_time);
  exports.function("trigger_expire_event", &PlayerInfoCache::trigger_expire_event);
  exports.function("decode_update_time", &PlayerInfoCache::decode_update_time);
}

}  // namespace vuvodez
