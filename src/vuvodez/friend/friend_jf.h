// `vuvodez_friend_jf`: the failure statistics of the friend client, sent with high priority and at most 30
// times per action in a process.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace FRIEND_JF_ACTION {
inline constexpr std::string_view GET_FRIEND_LIST_FAIL = "get_friend_list_fail";
inline constexpr std::string_view ADD_FRIEND_FAIL = "add_friend_fail";
inline constexpr std::string_view ACCEPT_FRIEND_APPLY_FAIL = "accept_friend_apply_fail";
inline constexpr std::string_view ADD_BLACK_FAIL = "add_black_fail";
inline constexpr std::string_view DEL_BLACK_FAIL = "del_black_fail";
}  // namespace FRIEND_JF_ACTION

namespace FRIEND_JF_ACTION_TYPE {
inline constexpr std::string_view ERROR = "friend_err";
inline constexpr std::string_view EVENT = "friend_event";
}  // namespace FRIEND_JF_ACTION_TYPE

// The friend service's code for requests that come too often.
inline constexpr int frenquency_limit_code = 1001;

class FriendJf final : public Module {
 public:
  using Module::Module;

  // The params (nil counts as empty) gain is_priority_high.
  void send(std::string_view action, const Value& params = {});

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
