// `native.modules.chat`: role chat for a native game. Connection changes and personal messages reach the game
// as pushes on the one callback that it registers with `init`; the queries answer with one raw value.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativeChat final : public Module {
 public:
  // Push types.
  static constexpr int NEW_PERSONAL_MSG = 100, UPDATE_CONNECT = 101;
  // Connection states.
  static constexpr int WAITING = 0, CONNECTED = 1, DISCONNECT = 2, ERROR = 3, LOST = 4;

  using Module::Module;

  // Keeps the push callback and tells it the current connection state.
  void init(Callback cb);
  // {msg, player_id}: a personal text message. cb(reply record).
  void send_msg(const Value& params, Callback cb);
  void on_connected() { set_state(CONNECTED); }
  void on_disconnect() { set_state(DISCONNECT); }
  void on_error() { set_state(ERROR); }
  void on_connect_lost() { set_state(LOST); }
  // One push for each record.
  void receive_personal_msg(const Value& messages);

  void describe(Exports& exports) override;

 private:
  void set_state(int state);
  void push(int type, const Value& data) const;

  Callback push_cb_;
  int state_ = WAITING;
};

}  // namespace vuvodez
