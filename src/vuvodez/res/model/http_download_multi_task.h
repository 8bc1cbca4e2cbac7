// The multi-file task of an MVHttpMultiModel. See multi_download_task.h for what callers may rely on.
//
// The caller's items are changed in place: each gets its single-file task id and `_mv_ext` {ex_complete_path,
// ex_tmp_path}. Listeners and topics receive the live state record.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/spare_node.h"
#include "vuvodez/core/text_keys.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/res/model/multi_download_task.h"
#include "vuvodez/runtime/state_machine.h"

namespace vuvodez {

class MVHttpMultiModel;
class MivoHttpDownloadModel;
class MivoHttpDownloadTask;

class MivoHttpDownloadMultiTask final : public MVHttpMultiTask,
                                        public HttpFileTask::Owner,
                                        public std::enable_shared_from_this<MivoHttpDownloadMultiTask> {
 public:
  static constexpr int DOWNLOADING_COUNT_DEFAULT = 10;
  static constexpr int DOWNLOADING_COUNT_ALL = -1;
  static constexpr int MAX_DOWNLOADING_COUNT = 10;
  static constexpr int DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS = 1000;
  static constexpr int INDEPENDENT_POOL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT = 100;
  static constexpr int INDEPENDENT_POOL_GAMETIME_SUBMIT_MAX_COST_TIME_MS = 20;
  static constexpr int INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_TASK_COUNT = 50;
  static constexpr int64_t INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_SIZE = 100 * 1024 * 1024;
  static constexpr int NORMAL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT = 20;

  MivoHttpDownloadMultiTask(std::string task_id, Value file_list, Value file_ext, Value opts,
                            Callback state_listener, Callback progress_listener, MVHttpMultiModel& model,
                            MivoHttpDownloadModel& single_model);
  // Builds the task and runs its quick check: it is stopped or complete when this returns.
  static std::shared_ptr<MivoHttpDownloadMultiTask> create(std::string task_id, const Value& file_list,
                                                           const Value& file_ext, const Value& opts,
                                                           Callback state_listener,
                                                           Callback progress_listener,
                                                           MVHttpMultiModel& model,
                                                           MivoHttpDownloadModel& single_model);

  void start_download() override;
  void stop_download(Callback cb = {}) override;
  void reset_download() override;
  void remove_download(Callback cb = {}) override;
  Value get_download_state() override;
  const std::string& task_id() const override { return task_id_; }
  const std::string& task_tag_name() const override { return tag_; }
  Value task_info() override;
  bool is_downloading() const override;

 private:
  enum class SubmitType { kTaskCount, kCostTime };
  struct Rule {
    int64_t first_batch = NORMAL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT;
    bool submit_all = false;
    bool background = false;
  };
  struct TimerStrategy {
    Seconds interval{1};
    SubmitType type = SubmitType::kCostTime;
    int64_t value = INDEPENDENT_POOL_GAMETIME_SUBMIT_MAX_COST_TIME_MS;
  };
  // What the full check found: the unfinished items and the ids the host must download.
  using CheckDone = std::function<void()>;
  // The init params' paths of a single-file task id (none for a refused destination), and what the full
  // check found of its file. Items with one destination share it.
  struct Prepared {
    HttpFileTask::Found found;
  };

  Sdk& sdk() const;
  void read_server_config();
  void build_machine();
  void queue(std::string_view event, bool at_front, Args args = {});
  void release(std::string_view event);

  StateMachine::Outcome on_init();
  StateMachine::Outcome on_start(const std::string& from);
  StateMachine::Outcome on_stop(const std::string& from, const Callback& cb);
  // The caller of the stop and every stop asked for while it ran.
  void answer_stops(const Callback& cb, bool ok);
  void stop_then_queue_again(const std::string& command, const Callback& cb, std::function<void()> refused);
  StateMachine::Outcome on_reset(const std::string& from, const Callback& cb);
  StateMachine::Outcome on_remove(const std::string& from, const Callback& cb, const Value& failure);
  void enter_idle();
  void enter_stopped();
  void enter_complete();
  void enter_downloading();

  Rule _check_downloading_rule(int64_t count);
  void push_single_config();
  void _set_single_download_log_level();
  // What a single-file task is given of an item. The checks read the same fields of the item itself.
  Value item_record(const Value& item) const;
  // The task id of the file at `path` (below the base URL) with the item's fields `fields`; a refused item
  // gets none, and the refusal's code and message.
  std::string item_task_id(std::string_view path, const Value& fields, int& code, std::string& message) const;
  // Runs a step of the single-file model for one item. That model asserts two rules of a destination (a
  // folder for external storage; on iOS a folder inside the container) as argument errors of the game's call;
  // inside a list the item is refused instead, as an item with a bad name is, and `refused` answers with the
  // assertion's text.
  template <class Step, class Refused>
  auto unless_asserted(Step step, Refused refused) const -> decltype(step());
  void _check_all_file_state(CheckDone done);
  struct CheckedItem;
  // Finds the state of every item once both batch queries have answered, and finishes the check.
  void classify_checked_items(const std::vector<CheckedItem>& checked, const Value& temps,
                              const CheckDone& done);
  void finish_check(const Value& md5_map, const Value& removals, CheckDone done);
  void _inner_start_download(const std::string& event);
  void _start_download_for_resume();
  void _start_download_for_reset();
  void begin_downloading();
  bool _inner_submit_remain_tasks(int64_t limit, SubmitType type);
  void _inner_start_next_download_task();
  // One more file for each that finished since the last submission.
  void run_chained_requests();
  void _inner_schedule_batch_submit_all_remain_tasks();
  std::shared_ptr<MivoHttpDownloadTask> _get_task_with_file_item(const Value& item, int& code,
                                                                 std::string& message);
  void on_file_state(const Value& item, const Value& id, const HttpFileTask::Status& status) override;
  void on_file_progress(const Value& id, int64_t received) override;
  void _on_download_failed(const Value& code, const Value& msg);
  void _do_stop_download_task(std::function<void(bool)> done);
  // The single-file tasks in the order of their ids' bytes.
  std::vector<std::pair<Value, std::shared_ptr<MivoHttpDownloadTask>>> tasks_by_id() const;
  void _inner_remove_download(std::function<void(bool, int, std::string)> done);

  int64_t _update_unfinished_downloading_size(const Value& id, std::optional<int64_t> received);
  void _update_downloading_size(int64_t size);
  void _notify_download_state_changed();
  void _notify_download_progress_changed(bool force);
  bool _need_present_notification_progress() const;
  Value present_record() const;
  // With the record of ids_to_download_, made only for a presenter that is set up.
  void _setup_notification_present_progress_info();
  std::string duration_key() const;
  std::string model_task_name() const;
  Value config(std::string_view key) const;
  // The model's log prefix, "#", its name and "#" with the tag; built at the first line written.
  const std::string& get_log_tag() const;
  // The task's own level is DEBUG: debug lines go to the host's plain log, warnings through the log front.
  template <class... Parts>
  void log_debug(const Parts&... parts) const;
  template <class... Parts>
  void log_warn(const Parts&... parts) const;

  // The keys of the records made for every file, and of the list's own, made once: fields named by them are
  // put in one walk.
  struct ItemKeys {
    Value name{"name"}, dest_path{"dest_path"}, md5{"md5"}, tag{"tag"}, size{"size"},
        ex_complete_path{"ex_complete_path"}, ex_tmp_path{"ex_tmp_path"}, task_id{"task_id"},
        mv_ext{"_mv_ext"}, percent{"percent"}, downloading_size{"downloading_size"}, duration{"duration"};
  };

  const ItemKeys keys_;
  std::string task_id_;
  std::string tag_;
  Value file_list_;
  Value file_ext_;
  Value opts_;
  int64_t total_list_count_ = 0;
  Callback state_listener_;
  Callback progress_listener_;
  MVHttpMultiModel& model_;
  MivoHttpDownloadModel& single_model_;
  std::string model_name_;
  mutable std::string log_tag_;
  Value download_state_;
  StateMachine fsm_;
  bool initted_ = false;
  bool debug_enable_ = false;
  bool disable_deepcopy_result_ = false;
  std::optional<bool> use_independent_pool_;
  std::optional<bool> foreground_notification_enabled_;
  Value notification_present_ext_;
  std::string base_url_;
  std::string url_;  // Where each file's URL is made in turn, so that its room is kept.
  std::optional<std::string> storage_path_;
  int64_t download_begin_time_ = 0;
  double last_total_duration_ = 0;
  int64_t last_stat_percent_ = 0;
  double last_noti_clock_ = 0;
  std::optional<std::string> last_download_state_;

  // By id, a text shared with the item.
  TextKeyMap<int64_t> unfinished_task_downloading_sizes_;
  SpareNode<TextKeyMap<int64_t>> spare_size_;
  int64_t unfinished_downloading_size_ = 0;
  std::vector<Value> unfinished_file_list_;
  int64_t current_downloading_unfinish_index_ = 0;
  bool checked_ = false;
  // The ids of finished files, texts shared with the items.
  TextKeySet finish_map_;
  int64_t finish_downloading_size_ = 0;
  int64_t total_task_count_ = 0;
  // By id, a text shared with the item. Hashed, as a long list's tasks are found one by one long after they
  // were last touched; what walks them goes in the order of their ids.
  TextKeyMap<std::shared_ptr<MivoHttpDownloadTask>> multi_tasks_;
  SpareNode<TextKeyMap<std::shared_ptr<MivoHttpDownloadTask>>> spare_task_;
  // By id, a text shared with the params.
  TextKeyMap<std::shared_ptr<Prepared>> task_id_init_info_map_;
  // The ids the host must download, in the order found; the presenter's record holds each once, at its first
  // place.
  std::vector<Value> ids_to_download_;

  Rule rule_;
  TimerStrategy timer_schedule_strategy_;
  int64_t default_independent_starttime_submit_task_count_ =
      INDEPENDENT_POOL_STARTTIME_SUBMIT_DOWNLOADING_TASK_MAX_COUNT;
  int64_t default_independent_gametime_max_time_cost_ms_ = INDEPENDENT_POOL_GAMETIME_SUBMIT_MAX_COST_TIME_MS;
  bool disable_float_timer_ = false;
  bool is_submit_schedule_cancelled_ = true;
  std::optional<int> current_log_level_;
  // Submission runs as one loop: a file that finishes inside it asks for one more, which the loop's caller
  // starts afterwards, instead of nesting.
  bool submitting_ = false;
  int64_t chained_requests_ = 0;
  std::vector<Callback> extra_stop_callbacks_;
  bool single_opts_set_ = false;
};

}  // namespace vuvodez
