// `vuvodez_friend_cache`: what the client knows of the role's friends, in memory. The friends that an
// outside channel reports, under the channel's own user id, and the friend player ids per relation type
// (a missing or empty type is "friend"). Changes pushed while a type's ids are loading wait in a queue and
// are applied after the load.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/friend/id_set.h"

namespace vuvodez {

namespace CHANNELS {
inline constexpr std::string_view FB = "FB";
inline constexpr std::string_view CUSTOMER = "Customer";
}  // namespace CHANNELS

inline constexpr std::string_view kDefaultRelation = "friend";

// The relation type that a missing or empty one stands for; an Error for one that is no text or number.
std::string relation_of(const Value& rtype);
// The key of the channel's user id inside `channel_ext_info`; empty for a channel outside CHANNELS.
std::string_view channel_id_key(std::string_view channel);

class FriendLogUtil;

class FriendCache final : public Module {
 public:
  using Module::Module;
  void load() override;

  void init();
  void clear();

  // --- Channel friends ---

  void add_channel_friend(const Value& channel, const Value& record);
  // The channel counts as stored from now on, also for an empty list.
  void add_channel_friends(const Value& channel, const Value& records);
  void remove_channel_friend(const Value& channel, const Value& record);
  // Copies, or nil while the channel was never stored.
  Value get_channel_friends(const Value& channel);
  // Merges into a stored friend: a copy of the result, or nil.
  Value update_channel_friend(const Value& channel, const Value& record);

  // --- Friend ids per relation type ---

  int64_t get_friend_ids_cache_length(const Value& rtype);
  Value get_all_friend_ids(const Value& rtype);
  void add_friend_id(const Value& player_id, const Value& rtype);
  void add_friend_ids(const Value& player_ids, const Value& rtype);
  void remove_friend_id(const Value& player_id, const Value& rtype);
  void remove_friend_ids(const Value& player_ids, const Value& rtype);
  void clear_friend_ids(const Value& rtype);
  bool is_friend_id(const Value& player_id, const Value& rtype);
  // A copy: relation type to the list of ids.
  Value get_cache();

  // --- Changes that wait for a load ---

  // Type "add" or "del".
  void add_wait_operation(const Value& type, const Value& player_ids, const Value& rtype);
  Value get_wait_operation() const;
  void clear_wait_operation() { waiting_.clear(); }
  // Applies every queued change and empties the queue.
  void merge_wait_operation();
  // Applies the queued changes of the types that `applies` names, and keeps the others queued.
  void merge_wait_operation_where(const std::function<bool(std::string_view rtype)>& applies);

  void describe(Exports& exports) override;

 private:
  struct WaitOperation {
    // "add" or "del"; a change of another type is kept but applies nothing.
    Value type;
    Value player_ids;
    std::string rtype;
  };
  using Ids = IdSet;

  // Forgets every channel friend, id set and queued change.
  void empty();
  Ids& ids_of(const Value& rtype);
  // The relation's set when it has one; reading never creates it.
  const Ids& ids_or_empty(const Value& rtype) const;
  void apply(const WaitOperation& operation);

  std::map<std::string, std::map<std::string, Value, std::less<>>, std::less<>> channels_;
  std::map<std::string, Ids, std::less<>> friend_ids_;
  // The default relation's set, found without a lookup.
  Ids* default_ids_ = nullptr;
  std::vector<WaitOperation> waiting_;
  FriendLogUtil* log_ = nullptr;
};

}  // namespace vuvodez
