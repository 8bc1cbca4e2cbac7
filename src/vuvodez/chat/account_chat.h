// `chat.vuvodez_chat_account`: the function-style chat of the account, on destination "acc_chat", over the
// role's connection.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class AccountChat final : public Module {
 public:
  using Module::Module;

  // (game handler table)
  void init(const Value& handlers = {});
  // Opens account chat and logs in once the connection is there; while open, later calls do nothing.
  void open(const Value& flag = {});
  bool is_login_succ() const { return login_succ_; }

  void describe(Exports& exports) override;

 private:
  bool opened_ = false;
  bool login_succ_ = false;
};

}  // namespace vuvodez
