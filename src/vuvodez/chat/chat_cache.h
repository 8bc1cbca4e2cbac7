// `vuvodez_chat_cache`: the groups of the logged-in role and its ignore settings, emptied when the
// connection drops. The cache owns its records: it stores copies and hands out copies, and a channel
// administrator is never shown as muted by management.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ChatCache final : public Module {
 public:
  static constexpr int64_t kDefaultExpriedTime = 60;

  using Module::Module;

  // Keeps a lifetime for callers that set one; the cache itself expires nothing. An Error for a value that
  // is given and is not a number.
  void init(const Value& expried_time = {});
  // Map from group type (`info`.`type`) to copies of its groups; groups without a type are left out.
  Value get_all_groups() const;
  // A copy of the group, or nil.
  Value get_group(const Value& group_id) const;
  // The live record, or nil; for the chat client's own upkeep.
  Value find_group(std::string_view group_id) const;
  // Stores a copy of each group, replacing the one of the same id; other cached groups stay.
  void login_group(const Value& groups);
  void create_group(const Value& group);
  // Replaces the whole record.
  void update_group(const Value& group);
  void delete_group(const Value& group_id);
  // Changes the cached group's voice users in place: the removals first (a set of user ids), then the
  // updates (user id -> fields), of which those for users not in the list are appended.
  void voice_channel_user_change_update_group(const Value& group_id, const Value& removes,
                                              const Value& updates);
  void clear();

  // The session is ignored, or names a cached group whose type (absent counts as "") is.
  bool is_ignore_session(std::string_view session_id) const;
  // {sessions, group_types}, lists; an absent list empties its set.
  void set_ignore_data(const Value& ignore_data);
  // {sessions, group_types}, copies of the sets as maps to true.
  Value get_ignore_data() const;
  // Minutes that cached profiles stay fresh; an Error for a value that is not a number.
  void set_expried_time(const Value& minutes);

  void describe(Exports& exports) override;

 private:
  void store(const Value& group);
  void call(std::string_view api, std::string_view level, const Value& params = {}) const;
  void returned(std::string_view api, const Value& result) const;
  bool writes(std::string_view level) const;

  Value groups_ = map();  // group_id -> record, in arrival order
  Value ignored_sessions_ = map();
  Value ignored_group_types_ = map();
  Value expried_time_ = kDefaultExpriedTime;
};

}  // namespace vuvodez
