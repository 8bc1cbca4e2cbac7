// `realname.realname_adult_limit`: shows a minor the tips page after each successful acquire.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class AdultLimit final : public Module {
 public:
  using Module::Module;

  // Arms the page when the tips are on and the record is a minor's, and disarms it otherwise.
  void check_child_limit(const Value& realname_info, bool is_enter_game_tips);
  void reset_child_check_status();

  void describe(Exports& exports) override;

 private:
  void handle_child_acquire_succ();

  Value info_;
  Callback on_acquire_ = [this] { handle_child_acquire_succ(); };
};

}  // namespace vuvodez
