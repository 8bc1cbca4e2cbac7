// `cloud_pkg_res_biz`: the strategy when the full game is a separate package from the store. Cloud play
// bridges the time until it is installed: timed tips and floater bubbles remind the player, the end of play
// time offers the store or the installed package, and dialogs that fall due while the store's install page is
// open wait until it closes. It never starts a download by itself.
#pragma once

#include <string>

#include "vuvodez/cloud_game/biz_strategy/cloud_biz_strategy.h"

namespace vuvodez {

class CloudPkgResBiz final : public Module, public BizStrategy {
 public:
  using Module::Module;

  void init() override;
  void handle_download_biz_state_change(const Value& download_biz_state,
                                        const Value& download_state_info) override;
  void handle_connect_biz_state_change(const Value& connect_biz_state) override;
  double download_complete_future_time_sec() override { return -1; }
  void start_game_activity() override;
  void open_full_download() override {}
  void describe(Exports& exports) override { describe_strategy<CloudPkgResBiz>(exports); }

 private:
  bool is_installed() const;
  void on_installed(const std::string& previous);
  void on_has_time();
  void on_time_end();
  void show_time_end_dialog();
  void show_install_complete();
  void on_install_page(bool is_showing);
  void on_time_limit_stage(const Value& record);
  void on_network_change();
  void remind_not_on_wifi();
  void start_installed_tip_loop();
  void start_install_bubble_loop();
  void installed_tip_step();
  void install_bubble_step();
  Callback open_package_action();
  Callback go_install_action();

  std::string last_download_ = "idle";
  std::string last_connect_ = "idle";
  bool install_page_open_ = false;
  bool time_end_held_ = false;
  bool install_complete_held_ = false;
  bool installed_tip_loop_started_ = false;
  bool installed_tip_shown_ = false;
  bool install_bubble_loop_started_ = false;
  Callback time_limit_handler_ = [this](const Value& record) { on_time_limit_stage(record); };
  Callback network_handler_ = [this] { on_network_change(); };
};

}  // namespace vuvodez
