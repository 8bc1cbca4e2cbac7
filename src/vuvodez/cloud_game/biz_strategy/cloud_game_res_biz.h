// `cloud_game_res_biz`: the strategy for game resources that download into the running app. It starts the
// download when the rules say so, lets the floater appear past half the download, hands over to the local
// game when the resources are complete (at once at start-up, else after the continue-play time), and ends
// cloud play when the play time is used up.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/cloud_game/biz_strategy/cloud_biz_strategy.h"

namespace vuvodez {

class CloudGameResBiz final : public Module, public BizStrategy {
 public:
  static constexpr double kFloaterThreshold = 50;

  using Module::Module;

  void init() override;
  void handle_download_biz_state_change(const Value& download_biz_state,
                                        const Value& download_state_info) override;
  void handle_connect_biz_state_change(const Value& connect_biz_state) override;
  double download_complete_future_time_sec() override { return download_complete_time_; }
  void start_game_activity() override;
  void open_full_download() override;
  void describe(Exports& exports) override { describe_strategy<CloudGameResBiz>(exports); }

 private:
  void on_game_res_ready(const std::string& previous);
  void on_time_end();
  void on_time_limit_stage(const Value& record);
  void on_total_time_end(const Value& record);

  std::string last_download_ = "idle";
  std::string last_connect_ = "idle";
  double download_complete_time_ = -1;
  bool floater_shown_ = false;
  Callback time_limit_handler_ = [this](const Value& record) { on_time_limit_stage(record); };
};

}  // namespace vuvodez
