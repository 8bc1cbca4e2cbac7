// `cloud_download_statemachine`: where the fetch of the real game stands while the player streams. It checks
// the local resources once, lets bytes flow only when the strategy and the data pay type allow it, follows
// the resource model's progress, and hands its live record to one listener on every change.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/cloud_game/cloud_download_manager.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/used_module.h"

namespace vuvodez {

namespace DOWNLOAD_STATES {
inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view INITTING = "initting";
inline constexpr std::string_view WAITTING_DOWNLOAD = "waitting_download";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view DOWNLOAD_COMPLETE = "complete";
inline constexpr std::string_view DOWNLOAD_PAUSED = "paused";
inline constexpr std::string_view DOWNLOAD_DISABLED = "disabled";
}  // namespace DOWNLOAD_STATES

// The states above as the module offers them, by their names.
Value download_states_table();

namespace DOWNLOAD_STATE_INFO_KEY {
inline constexpr std::string_view KEY_STATE = "state";
inline constexpr std::string_view KEY_TOTAL_SIZE = "total_size";
inline constexpr std::string_view KEY_DOWNLOADING_SIZE = "downloading_size";
inline constexpr std::string_view KEY_REMAIN_SIZE = "remain_size";
inline constexpr std::string_view KEY_PROGRESS = "progress";
inline constexpr std::string_view KEY_SPEED = "speed";
inline constexpr std::string_view KEY_IS_UPDATING = "is_updating";
inline constexpr std::string_view KEY_IS_UPDATE_WITH_PLAY = "is_update_with_play";
inline constexpr std::string_view KEY_DOWNLOAD_STRATEGY = "download_strategy";
}  // namespace DOWNLOAD_STATE_INFO_KEY

// The local resource states that the check of the stored state gives.
namespace STARTUP_RES_STATE = CLOUD_RES_STATE;

class StateMachine;

class CloudDownloadStateMachine final : public Module {
 public:
  using Module::Module;
  ~CloudDownloadStateMachine() override;

  void init();
  // res_check_cb(true, {state: a STARTUP_RES_STATE value}) after the local check.
  void init_game_res(const Value& params, Callback res_check_cb);
  void start_download();
  void pause_download();
  void resume_download();
  void update_download_strategy(const Value& strategy, bool user_confirmed);
  bool is_user_confirmed_download_strategy();
  std::string get_current_download_strategy();
  Value current_download_state() const { return record_["state"]; }
  // The live record, refreshed from the resource model. While the record is as the last read left it, with
  // its sizes known, and the model's figures are those that read copied, a read would write the values that
  // are there. Inlined into the readers, which ask on every call; the refresh stays out of line.
  [[gnu::always_inline]] const Value& current_download_state_info() {
    const Value& progress = manager_.in(sdk()).current_download_state_info();
    if (!sizes_unknown_ && sizes_left_.unchanged(record_) && sizes_from_.unchanged(progress)) return record_;
    return refresh_sizes(progress);
  }
  void register_download_state_changed(Callback listener) { listener_ = std::move(listener); }
  // (total_size, downloading_size) in bytes.
  Values get_init_res_downloading_size();
  // cb(file_list, total_size, downloading_size), only on success; a failure offers a retry dialog.
  void prepare_game_res_config(Callback cb);
  // cb(true, file_list, total_size, downloading_size) or cb(false, code, msg).
  void prepare_game_res_quietly(Callback cb);
  bool is_init_succ() const;
  void mark_download_finish();
  void set_download_limit(double speed);

  void describe(Exports& exports) override;

 private:
  void build_machine();
  void submit(std::string_view event, Values args = {});
  void initialise(const Callback& res_check_cb);
  void init_succeeded(const Value& state_object, bool register_after);
  void prepare_with_retries(const std::weak_ptr<StateMachine>& owner, Callback deliver);
  void prepare_quietly_with_retries(const std::weak_ptr<StateMachine>& owner, Callback deliver);
  void on_prepared(const Value& answer_cb, Args answer);
  bool may_download();
  void recheck();
  void handle_start(bool allowed);
  void on_network_change();
  void on_progress(const Value& notice);
  void enter(std::string_view state, const Value& object);
  void set_sizes(const Value& total, const Value& downloaded);
  bool sizes_unknown() const;
  const Value& refresh_sizes(const Value& live_progress);
  void notify();

  std::shared_ptr<StateMachine> machine_;
  // A machine that `init` replaced while one of its handlers may still run.
  std::shared_ptr<StateMachine> retired_;
  Value startup_state_;
  bool start_tip_shown_ = false;
  bool mobile_tip_shown_ = false;
  Callback strategy_handler_;
  Callback recheck_handler_;
  Callback network_handler_;
  Value record_ = map({{"state", DOWNLOAD_STATES::IDLE},
                       {"total_size", -1},
                       {"downloading_size", -1},
                       {"remain_size", -1},
                       {"is_updating", false},
                       {"is_update_with_play", false},
                       {"download_strategy", "unknown"}});
  // The progress record that the sizes were last taken from, the record as the last read left it, and whether
  // the next read takes the stored sizes first.
  TableStamp sizes_from_;
  TableStamp sizes_left_;
  bool sizes_unknown_ = true;
  UsedModule<CloudDownloadManager> manager_;
  Callback listener_;
};

}  // namespace vuvodez
