// `cloud_ui`: the dialogs, tips and progress of cloud play.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_flow): the cloud UI; until it stands no dialog is shown and no retry is offered.
class CloudUi final : public Module {
 public:
  using Module::Module;

  void set_is_retry_connecting(bool is_connecting) { is_retry_connecting_ = is_connecting; }
  bool get_is_retry_connecting() const { return is_retry_connecting_; }
  void set_ui_error(const Value& error_type, const Value& error_code, Callback retry_cb = {}) {}
  void check_and_show_error() {}
  void reconnect() {}
  void reset_error_ui_state() {}
  void show_on_cg_error(Callback retry_cb, bool is_kick_out, const Value& code, const Value& msg) {}
  // cb(false): nobody confirmed.
  void show_exit_confirm(Callback cb = {}) { cb(false); }

 private:
  bool is_retry_connecting_ = false;
};

}  // namespace vuvodez
