// `vuvodez_predownload`: the shell of a reservation package. It initialises the SDK with the gateway, keeps
// the login UI up until an account is acquired, shows the activity page (which cannot be dismissed and
// comes back when it closes), downloads the game's full resource in the background and, when the player
// confirms on the page, hands over to the game's activity.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class PredownloadShell final : public Module {
 public:
  static constexpr std::string_view kShellMode = "predownload";
  static constexpr std::string_view kFinishedMode = "predownload_finish";

  explicit PredownloadShell(Sdk& sdk);

  // --- Host entries ---

  // cb gets the native reply record of each initialisation attempt that ends.
  void vm_init(const Value& params, Callback cb);
  void vm_login();

  // --- The activity page's functions ---

  void start_game_from_webview();
  bool is_confirmed_to_finish();
  bool is_finish_predownload() { return is_confirmed_to_finish(); }
  Value get_res_state();

  // --- The rest ---

  void logout();
  void open_webview(const Value& options);
  void start_download();
  void start_game();
  void stat_finish();
  Value merge_webview_options(const Value& old_options, const Value& remote_options);
  Value get_config_from_cc_h5res();
  // The store of the player's confirmation.
  LazyKeyStore& get_save_storeage() { return confirmation_; }
  void set_run_mode(std::string_view mode);

  void describe(Exports& exports) override;

 private:
  void on_quarvel_inited(Args result);
  Value listeners();
  void watch_page();
  void open_at(const Value& url, const Value& options, const Value& hosts);
  Value activity_res_key();
  void stat(std::string_view action, std::string_view biztype, std::string_view bizresult,
            const Value& extra = {});

  Callback reply_;
  Value params_ = map();
  bool debug_ = false;
  bool is_logined_ = false;
  bool is_first_downloading_ = false;
  bool is_qv_inited_ = false;
  bool hears_inited_ = false;  // A later `vm_init` replies through the same handler, so each attempt once.
  int current_init_retry_times_ = 1;
  Callback page_watch_;
  LazyKeyStore confirmation_;
};

}  // namespace vuvodez
