// The role that the game enters and leaves. Keeps PLAYER_INFO in step with logins, logouts and the player
// token, and announces each role once per login.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Roles final : public Module {
 public:
  using Module::Module;

  // Subscribes to the topics of the session and the player token. Acts once.
  void follow_session();

  // Turns `player_id` into a text in the game's own table. The types "enterGame" and "exitGame" start and
  // stop the play-time heartbeat. cb(true, {type}) or cb(false, {type, code, msg}) follows every attempt to
  // fetch the player token.
  void set_player_info(const Value& player_info, const Value& type, Callback cb);
  void player_offline();

  void describe(Exports& exports) override;

 private:
  void announce_type(const Value& type);
  void refuse_without_profile(const Callback& cb);
  void leave_role();

  bool is_following_ = false;
  bool has_set_player_info_ = false;
  Callback role_callback_;
};

}  // namespace vuvodez
