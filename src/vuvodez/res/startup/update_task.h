// One start-up resource carried through its update: the check against the published update information,
// the game's confirmation, the download and the apply. Events are handled one at a time from a queue; a
// step's follow-up runs before anything queued earlier, and a late or second answer of a step changes
// nothing. The owner hears every state the task enters.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;
class MivoResSourceModel;

namespace UPDATE_TASK_STATE {
inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view CHECKING = "checking";
inline constexpr std::string_view CONFIRMING = "confirming";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view DOWNLOAD_COMPLETE = "download_complete";
inline constexpr std::string_view DOWNLOAD_FAILED = "download_failed";
inline constexpr std::string_view APPLYING = "applying";
inline constexpr std::string_view APPLY_FAILED = "apply_failed";
inline constexpr std::string_view FINISH = "finish";
}  // namespace UPDATE_TASK_STATE

class StartupUpdateTask {
 public:
  // (namespace, res_key, state, the task's state record {state, err_code, err_msg}, extra).
  using Listener =
      std::function<void(const Value&, const Value&, std::string_view, const Value&, const Value&)>;

  StartupUpdateTask(Sdk& sdk, Value name_space, Value res_key, Value update_info, Value using_info,
                    Value namespace_ext, Value startup_params, Value startup_opts, Listener listener);
  ~StartupUpdateTask();

  // The state table, as the module offers it.
  static void describe(Exports& exports);

  void start();
  // Checks again with fresh information; an empty record keeps what the task holds.
  void reset(const Value& update_info, const Value& using_info);

 private:
  struct Event {
    std::string name;
    Values args;
  };

  void queue_tail(Event event);
  void pump();
  void handle(const Event& event);
  // Ends the running event now, entering a state when one is given.
  void end(std::optional<std::string_view> state = {}, Values args = {});
  // The answer of an asynchronous step: its follow-up goes first, unless the step has been superseded.
  std::function<void(Event)> answer();
  void enter(std::string_view state, Args args);
  void notify(std::string_view state, const Value& extra = {});

  std::string log_tag() const;
  void prepare();
  void check_update_state();
  void check_update_confirm(const Value& has_new_update, const Value& update_info);
  void confirm_download(const Value& version, const Value& update_info);
  void apply(std::function<void(Args)> done);
  std::optional<std::string> checked_save_path();

  Sdk& sdk_;
  Value namespace_, res_key_, res_type_, server_update_info_, using_res_info_, namespace_ext_, opts_, params_;
  Listener listener_;
  std::string state_;
  Value update_state_;
  Value inner_res_opts_ = map();
  std::shared_ptr<MivoResSourceModel> res_model_;
  Value confirmed_update_ver_, confirmed_update_info_;
  Value res_save_base_path_;
  Value res_save_storage_type_;
  bool save_path_published_ = false;
  Callback progress_listener_, state_listener_;

  std::deque<Event> queue_;
  bool running_ = false;
  bool pumping_ = false;
  int64_t step_ = 0;
};

}  // namespace vuvodez
