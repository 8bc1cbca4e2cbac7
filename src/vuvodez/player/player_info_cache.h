// `player_info_cache`: the one in-memory store of the profiles of players, accounts and customer-service
// accounts. Players are stored and looked up by scene: an entry keeps, per scene, when its fields were last
// refreshed, and a lookup by scene answers the entry cut to that scene. A record never replaces a newer one
// (by `update_time`, given or deciphered from `version`). Every lookup hands out deep copies.
//
// Each kind holds at most kMaxEntries; past that the least recently used entry goes first. Entries that have
// outlived every lifetime in force go as new ones come in.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class PlayerInfoCache final : public Module {
 public:
  static constexpr int64_t kDefaultLifetimeMinutes = 60;
  static constexpr size_t kMaxEntries = 2000;
  static constexpr std::string_view kSourceHttp = "user_info_http";
  static constexpr std::string_view kSourceChat = "chat_info_msg";

  using Module::Module;

  // --- Players. A scene id may be nil. ---

  // Stores and merges copies of the record.
  void add_player_info(const Value& player_id, const Value& record, const Value& source,
                       const Value& scene_id = {});
  // The same, keeping the record itself: for records that nothing else holds.
  void add_player_info_unsafe(const Value& player_id, const Value& record, const Value& source,
                              const Value& scene_id = {});
  // Merges the fields unless they are older. A copy of the result, or nil when the player is not cached.
  Value update_player_info(const Value& player_id, const Value& fields);
  // cb(copy) or cb(nil), exactly once; before it returns unless the scene must be fetched.
  void async_update_player_info_at_scene(const Value& player_id, const Value& fields, const Value& scene_id,
                                         Callback cb);
  Value get_player_info(const Value& player_id, const Value& scene_id = {});
  Value get_player_info_with_ignore_expire_time(const Value& player_id, const Value& scene_id = {});
  Value get_player_info_with_expire(const Value& player_id, const Value& minutes, const Value& scene_id = {});
  // Drops the entry with its scene stamps.
  void remove_player_info(const Value& player_id);

  // --- Accounts and customer-service accounts ---

  void add_account_info(const Value& account_id, const Value& record);
  void add_customer_info(const Value& account_id, const Value& record);
  Value update_account_info(const Value& account_id, const Value& fields);
  Value get_account_info(const Value& account_id);
  // Cut to the scene "default", whatever its age.
  Value get_account_info_with_ignore_expire_time(const Value& account_id);
  Value get_customer_info(const Value& account_id);
  void remove_account_info(const Value& account_id);

  // --- The whole cache ---

  // Empties the entries and the stamps; lifetimes and statistics stay.
  void clear();
  void set_expire_time(const Value& minutes);
  void set_scene_expire_time(const Value& scene_id, const Value& minutes);
  // Counts one expiry in the statistics window.
  void trigger_expire_event(const Value& id);
  // Fills the record's `update_time` from its `version`, when it has none.
  void decode_update_time(const Value& record);

  void describe(Exports& exports) override;

 private:
  struct Entry {
    Value value;
    int64_t create_ts = 0;
    Value sdk_src;
    bool is_complete = true;
    std::optional<double> update_time;
    std::list<std::string>::iterator place;  // In the kind's order of use.
  };
  struct Stamp {
    std::optional<double> update_time;
    int64_t create_ts = 0;
  };
  struct Kind {
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries;
    std::list<std::string> used;  // The keys, the most recently used first.
  };
  enum class Copying { kCopy, kKeep };
  struct Lookup {
    std::optional<std::string> scene;
    std::optional<int64_t> lifetime_minutes;  // Nothing ignores the age.
  };

  void store_whole(Kind& kind, const Value& id, const Value& record, const Value& source, Copying copying,
                   bool check_player);
  void store_at_scene(const Value& player_id, const Value& record, const Value& source,
                      std::string_view scene, Copying copying);
  void store_player(const Value& player_id, const Value& record, const Value& source, const Value& scene_id,
                    Copying copying);
  Value update_whole(Kind& kind, const Value& id, const Value& fields);
  void merge_at_scene(Entry& entry, const Value& record, bool selected_all, const Value& tree) const;
  Value lookup(Kind& kind, const Value& id, const Lookup& how);
  Value lookup_at_scene(Kind& kind, const Value& id, const Entry& entry, const Lookup& how);
  // The entry, now the most recently used; nothing when there is none.
  std::shared_ptr<Entry> find(Kind& kind, std::string_view key);
  // Stores the entry in place of any other under the key, then makes room.
  void put(Kind& kind, const std::string& key, std::shared_ptr<Entry> entry);
  bool has_outlived_every_lifetime(const Kind& kind, const std::string& key, const Entry& entry) const;
  // Removes an entry, and for a player its scene stamps with it.
  void drop(Kind& kind, std::string_view key);
  int64_t scene_lifetime(std::string_view scene) const;
  void warn_not_cached(const Value& id);
  void report_decode_error(std::string_view kind, const Value& record);
  void close_expiry_window();
  static Value copy_of(const Entry& entry);

  Kind players_, accounts_, customers_;
  std::map<std::string, std::map<std::string, Stamp, std::less<>>, std::less<>> scene_stamps_;
  int64_t lifetime_minutes_ = kDefaultLifetimeMinutes;
  std::map<std::string, int64_t, std::less<>> scene_lifetimes_;
  Value expire_trace_data_ = map({{"last_count", 0}, {"total_count", 0}});
  bool window_open_ = false;
};

}  // namespace vuvodez
