// `cloud_biz_strategy`: what the player is shown, and what happens when the resources are complete or the
// play time ends, depends on the resource type. One strategy per type reacts to the business states; the
// selector picks it once by the configured type and forwards to it. A type without a strategy gets none.
#pragma once

#include <string_view>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// What every strategy offers. A report acts only when its state differs from the last one it acted on.
class BizStrategy {
 public:
  virtual ~BizStrategy() = default;

  virtual void init() = 0;
  virtual void handle_download_biz_state_change(const Value& download_biz_state,
                                                const Value& download_state_info) = 0;
  virtual void handle_connect_biz_state_change(const Value& connect_biz_state) = 0;
  // Seconds since 1970, or -1.
  virtual double download_complete_future_time_sec() = 0;
  virtual void start_game_activity() = 0;
  virtual void open_full_download() = 0;

 protected:
  // The operations above, under their names, for the strategy module `Strategy`.
  template <class Strategy>
  static void describe_strategy(Exports& exports);
};

class CloudBizStrategy final : public Module {
 public:
  using Module::Module;

  // Null for a type without a strategy; the next call tries again.
  BizStrategy* get_biz_strategy();
  void dispatch_download_biz_state(const Value& download_biz_state, const Value& download_state_info);
  void dispatch_connect_biz_state(const Value& connect_biz_state);
  void start_game_activity();
  void open_full_download();
  double download_complete_future_time_sec();
  bool if_need_refresh_remain_time_when_download_complete();

  void describe(Exports& exports) override;

 private:
  BizStrategy* selected_ = nullptr;
  std::string_view selected_path_;
};

template <class Strategy>
void BizStrategy::describe_strategy(Exports& exports) {
  exports.function("init", &Strategy::init);
  exports.function("handle_download_biz_state_change", &Strategy::handle_download_biz_state_change);
  exports.function("handle_connect_biz_state_change", &Strategy::handle_connect_biz_state_change);
  exports.function("download_complete_future_time_sec", &Strategy::download_complete_future_time_sec);
  exports.function("start_game_activity", &Strategy::start_game_activity);
  exports.function("open_full_download", &Strategy::open_full_download);
}

}  // namespace vuvodez
