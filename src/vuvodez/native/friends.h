// `native.modules.friends`: friends, follows and the black list for a native game, in reply records. Friend
// applications that chat pushes reach the game on the one callback that it registers with `init`.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativeFriends final : public Module {
 public:
  // Push type.
  static constexpr int NEW_FRIENT_APPLY = 100;

  using Module::Module;

  void init(Callback cb) { push_cb_ = std::move(cb); }
  // The role record with the session record merged over it.
  Value get_my_info();
  // {channel, rtype, ...}: the channel's friends when a channel is named, else the friend ids.
  void get_friends_list(const Value& params, Callback cb);
  void refresh_friends_list(const Value& params, Callback cb);
  void get_friend_apply_list(const Value& params, Callback cb);
  void get_my_apply_friend_list(const Value& params, Callback cb);
  void get_player_info(const Value& params, Callback cb);
  void get_followed_list(const Value& params, Callback cb);
  void get_blocked_user_list(Callback cb);
  // One push with every application.
  void msg_new_friend_apply(const Value& applications);
  void msg_changed_friends(const Value& records);

  void describe(Exports& exports) override;

 private:
  Callback push_cb_;
};

// `native.modules.friend_chat_handler`: chat handlers that forward chat events to the native chat and friend
// modules' pushes. Loading it logs the chat states as they change.
class NativeFriendChatHandler final : public Module {
 public:
  using Module::Module;
  void load() override;
  void describe(Exports& exports) override;
};

}  // namespace vuvodez
