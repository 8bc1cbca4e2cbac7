// `vuvodez_chat_cache`: the groups of the logged-in role and its ignore settings, emptied when the
// connection drops. Groups are open records shared live; readers get copies.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ChatCache final : public Module {
 public:
  using Module::Module;

  // Map from group type (`info`.`type`) to copies of its groups; groups without a type are left out.
  Value get_all_groups() const;
  // A copy of the group, or nil.
  Value get_group(const Value& group_id) const;
  // The live record, or nil; for the chat client's own upkeep.
  Value find_group(std::string_view group_id) const;
  // Replaces the whole list of groups.
  void set_groups(const Value& groups);
  void update_group(const Value& group);
  void remove_group(std::string_view group_id);
  void clear();

  // The session is ignored, or names a cached group whose type is.
  bool is_ignore_session(std::string_view session_id) const;
  // {sessions, group_types}, lists; an absent list empties its set.
  void set_ignore_data(const Value& ignore_data);
  // {sessions, group_types}, copies of the sets as maps to true.
  Value get_ignore_data() const;
  // Minutes that cached profiles stay fresh; an Error for a value that is not a number.
  void set_expried_time(const Value& minutes);

  void describe(Exports& exports) override;

 private:
  Value groups_ = map();  // group_id -> record, in arrival order
  Value ignored_sessions_ = map();
  Value ignored_group_types_ = map();
};

}  // namespace vuvodez
