// What the gateway and the user-info service hold against the logged-in account.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class AccessChecks final : public Module {
 public:
  using Module::Module;

  // cb(true, punishments) of the current role.
  void get_punishment(Callback cb);
  // Of the given role, else the current one. cb(true) or cb(false, code, message).
  void unfreeze_player_product(const Value& player_id, Callback cb);
  // The white and black lists' verdict on the account, its address and its channel account. cb(true, reply)
  // or cb(false, code, message).
  void check_white_black(Callback cb);
  // cb(whether access is granted, reply).
  void access(Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
