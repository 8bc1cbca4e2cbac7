// `cloud_biz_download_statemachine`, CloudDownloadBiz: the business view of the local game's resources. At
// start-up it takes the resource state and chooses one course: the resources are complete; a small update
// downloads before play; the game streams while the resources download; or the SDK's downloader is off.
// Afterwards it follows the download to learn when the resources become complete, or are lost again, and
// relays the download controls. Listeners get (download state record, business record), both live.
#pragma once

#include <string_view>

#include "vuvodez/cloud_game/cloud_biz_base.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/core/used_module.h"

namespace vuvodez {

class CloudDownloadBiz final : public Module {
 public:
  struct STATES {
    static constexpr std::string_view IDLE = "idle";
    static constexpr std::string_view INITTING = "initting";
    static constexpr std::string_view GAME_RES_READY = "game_res_ready";
    static constexpr std::string_view QUICK_UPDATING = "quick_updating";
    static constexpr std::string_view DOWNLOAD_WITH_PLAY = "download_with_play";
    static constexpr std::string_view DOWNLOAD_DISABLE = "download_disable";
  };

  explicit CloudDownloadBiz(Sdk& sdk);

  // cb(true, start-up resource record), or cb(true) alone when downloads are disabled; never a failure.
  void init(const Value& params = {}, Callback cb = {});
  std::string current_state() const { return machine_.current(); }
  Value current_download_state();
  // The download machine's live record, as its read refreshes it; inlined, as the state manager asks on
  // every read.
  [[gnu::always_inline]] const Value& current_download_state_info() {
    return download_machine_.in(sdk()).current_download_state_info();
  }
  // The live record {state}.
  const Value& current_download_biz_state_info() const { return machine_.record(); }
  bool is_user_confirmed_download_strategy();
  void update_download_strategy(std::string_view strategy, bool user_confirmed);
  void start_download();
  // Full speed: the strategy that downloads on mobile data, a start or resume, and no speed limit.
  void open_full_download();
  bool is_download_res_init_succ();
  void set_download_limit(double speed);
  void on_game_res_ready();
  void register_download_biz_state_change_listener(Callback fn) { machine_.listeners().add(fn); }
  void unregister_download_biz_state_change_listener(Callback fn) { machine_.listeners().remove(fn); }

  static void describe_tables(Exports& exports);
  void describe(Exports& exports) override;

 private:
  void build_machine();
  StateMachine::Outcome on_init(Args args);
  void check_startup(const Value& startup);
  void check_update();
  void enter_quick_updating(const Value& params);
  void enter_download_with_play(const std::string& from, const Value& params);
  void on_download_report(const Value& record);
  void notify();

  BizMachine machine_;
  Value download_state_ = map();
  UsedModule<CloudDownloadStateMachine> download_machine_;
};

}  // namespace vuvodez
