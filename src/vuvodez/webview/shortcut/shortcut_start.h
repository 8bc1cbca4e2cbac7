// The start from a home-screen shortcut, for which the host brings up the SDK without the game. Exported with
// Community as `vuvodez_shortcut_webview`.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ShortcutStart final : public Module {
 public:
  using Module::Module;

  // Configures and initialises the SDK, and opens the page as early as it may: on Android once the offline
  // pages are ready, else once the gateway has initialised. A page that closes comes back 2 s later.
  //
  // `params` is {sdk_server_env, game_product_id, debuggable, biz_type, biz_data, sdk_list}. `cb` gets a
  // native reply record when the gateway's initialisation has ended. Made for one call per process.
  void init_vm(const Value& params, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  void follow_debug_flag();
  void on_gateway_inited(Args result, const Callback& cb);
  void open_first_page();
  void open_page();

  bool is_debuggable_ = false;
  Value env_;
  Value product_id_;
  std::string biz_type_;
  std::string biz_data_;  // JSON text.
  bool has_opened_ = false;
};

}  // namespace vuvodez
