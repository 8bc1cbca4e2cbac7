// The step that brings every start-up resource up to date, side by side, one update task each. A failed
// resource is offered to the game for a bounded number of retries while others are still in progress; the
// step succeeds once every resource is complete.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/res/startup/update_task.h"

namespace vuvodez {

namespace RES_UPDATING_STATE {
inline constexpr int CHECKING = 0;
inline constexpr int UPDATE_COMPLETE = 1;
inline constexpr int UPDATE_FAILED = -1;
}  // namespace RES_UPDATING_STATE

class UpdateCheck final : public StartupStep {
 public:
  UpdateCheck(Sdk& sdk, StartupResManager& manager);
  ~UpdateCheck() override;
  void run() override;

 private:
  struct Tracked {
    std::unique_ptr<StartupUpdateTask> task;
    int retries = 0;
    int retry_limit = 0;
  };
  using Complete = std::function<void(bool succ, const Value& code, const Value& msg)>;

  void check_res_update(const Complete& complete);
  // (all complete, any in progress); nothing changes for an empty namespace or key.
  std::pair<bool, bool> update_res_updating_state(const Value& name_space, const Value& res_key, int status,
                                                  const Complete* complete = nullptr);
  void on_task_state(const Value& name_space, const Value& res_key, std::string_view state,
                     const Value& update_state);
  void retry(const std::string& key, const Value& code, const Value& msg);
  // Keeps the counts below in step with a state that enters or leaves `updating_res_state_`.
  void count_state(int status, bool entering);
  void completed(bool succ, const Value& code, const Value& msg);

  std::map<std::string, int> updating_res_state_;
  size_t complete_count_ = 0;  // The entries of `updating_res_state_` that are complete,
  size_t checking_count_ = 0;  // and those in progress.
  std::map<std::string, Tracked> updating_tasks_;
  bool startup_res_update_state_ = false;
};

}  // namespace vuvodez
