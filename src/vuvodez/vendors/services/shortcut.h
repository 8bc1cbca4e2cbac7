// `vendors.shortcut`: home-screen shortcuts, and the way from a shortcut page into the game.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(services): the vendor itself; until then no device supports shortcuts.
class ShortcutVendor final : public Module {
 public:
  struct Type {
    static constexpr int WebView = 1;
  };

  using Module::Module;

  bool is_support_shortcut() { return false; }
  // cb(true) or cb(false, code, message).
  void add_shortcut(const Value& params, Callback cb, const Value& option) {
    cb(false, SHORTCUT::CODE_NOT_SUPPORT, "not support");
  }
  void start_game_activity(bool direct = false) {}
};

}  // namespace vuvodez
