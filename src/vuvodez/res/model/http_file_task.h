// The single-file task of a MivoHttpDownloadModel. See http_download_task.h for what callers may rely on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/value.h"
#include "vuvodez/res/model/http_download_task.h"
#include "vuvodez/runtime/state_machine.h"

namespace vuvodez {

class MivoHttpDownloadModel;

const std::shared_ptr<const StateMachine::Definition>& download_task_definition();

inline constexpr std::string_view DOWNLOADING_FILE_SUFFIX = "_dl_bak_";
inline constexpr int DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS = 1000;

// A file's URL as the checks read it: given whole, or a list's base and an item whose "path" goes below it,
// joined at the first read. A list's check of its finished files reads it only for a line that is logged.
class FileUrl {
 public:
  FileUrl(std::string_view whole) : whole_(whole) {}
  FileUrl(const std::string& whole) : whole_(whole) {}
  // Joined into `room`, which outlives this.
  FileUrl(std::string_view base, const Value& item, std::string& room)
      : base_(base), item_(&item), room_(&room) {}

  std::string_view view() const;
  // The base, "/" and the item's path without leading separators, into `url`.
  static void join(std::string& url, std::string_view base, const Value& item);

 private:
  mutable std::string_view whole_;
  std::string_view base_;
  mutable const Value* item_ = nullptr;
  std::string* room_ = nullptr;
};

class HttpFileTask final : public MivoHttpDownloadTask, public std::enable_shared_from_this<HttpFileTask> {
 public:
  // The fields of the state record that change as the task runs. The record is made of them, and of the
  // task's own texts, only where it is read: its fields stand in the order of their last store, so err_msg,
  // erased and stored again, and state_changed, stored from the first notification on, end it in turn.
  struct Status {
    std::string_view state = DOWNLOAD_STATE::IDLE;  // A DOWNLOAD_STATE text.
    int64_t size = 0, recv_bytes = 0, percent = -1, speed = 0, err_code = 0, duration = 0;
    std::optional<std::string> err_msg;
    std::optional<bool> state_changed;
    bool err_msg_last = false;  // Whether err_msg was stored after state_changed.

    void store_err_msg(std::optional<std::string> message);
  };
  // What a list hears of one of its files, in place of the two listeners: the same calls at the same
  // moments, with the item and id it gave and the task's status; of the progress only the bytes received,
  // which is all that a list reads of it.
  class Owner {
   public:
    virtual ~Owner() = default;
    virtual void on_file_state(const Value& item, const Value& id, const Status& status) = 0;
    virtual void on_file_progress(const Value& id, int64_t received) = 0;
  };
  // An owner and what the task hands back to it.
  struct Link {
    std::weak_ptr<Owner> owner;
    Value item;
    Value id;  // A text, shared with the owner's records.
  };
  // A DOWNLOAD_CHECK_STATE value and the sizes of the checked-state record.
  struct Checked {
    std::string state;
    int64_t real_size = 0, total_size = 0;
    // The checked-state record {total_size, real_size}.
    Value info() const;
  };
  // The local-info record of init params: what a caller's batch queries found of a file and its temporary.
  struct LocalInfo {
    bool fin_exists = false;
    int64_t fin_size = 0;
    Value md5;  // The digest that the caller keeps for the file, if any.
    bool tmp_exists = false;
    int64_t tmp_size = 0;

    // The fields of a local-info record, read as the check reads them.
    static LocalInfo of(const Value& record);
  };
  // The fields of init params that a list and its tasks read, as texts that its items share.
  struct Paths {
    Value task_id, dest_file_path, dest_file_dir, name, file_temp_path, file_rela_path, temp_rela_path;
  };
  // What a list found of a file before making its task, in place of the init params' paths, local-info and
  // checked-state fields: those fields are read only when this holds none.
  struct Found {
    std::optional<Paths> paths;
    std::optional<LocalInfo> local;
    std::optional<Checked> checked;
  };
  struct Params {
    Value file_dest_info;
    Value init_check_params;
    Callback download_state_listener;
    Callback download_progress_listener;
    // With an owner, the listeners are not called.
    Link link;
    std::shared_ptr<const Found> found;
  };

  // `url` is a text.
  HttpFileTask(MivoHttpDownloadModel& model, std::string task_id, Value url, Value file_ext, Value opts,
               Params params);
  // Builds the task and runs its initial check.
  static std::shared_ptr<HttpFileTask> create(MivoHttpDownloadModel& model, std::string task_id, Value url,
                                              const Value& file_ext, const Value& opts, Params params);
  // The address as a text.
  const Value& url() const { return url_; }

  // The three fields of a destination record that the initial check reads.
  struct DestPaths {
    std::string_view dest_file_path, dest_file_dir, name;
    // Empty: the init params' file_temp_path, else the one worked out from the folder and name.
    std::string_view file_temp_path = {};
  };

  // `local`, when given, stands for the init params' local-info record.
  static Checked _static_check_init_download_state(const FileUrl& url, std::string_view task_id,
                                                   const Value& file_ext, const DestPaths& paths,
                                                   MivoHttpDownloadModel& model,
                                                   const Value& init_check_params,
                                                   const LocalInfo* local = nullptr);
  static Checked _static_check_init_download_state(std::string_view url, std::string_view task_id,
                                                   const Value& file_ext, const Value& file_dest_info,
                                                   MivoHttpDownloadModel& model,
                                                   const Value& init_check_params,
                                                   const LocalInfo* local = nullptr);
  // The temporary path of a file, as the model places it.
  static std::string static_get_download_temp_file_path(MivoHttpDownloadModel& model,
                                                        std::string_view dest_file_dir,
                                                        std::string_view name);
  static std::optional<std::string> static_check_complete_file_md5(MivoHttpDownloadModel& model,
                                                                   std::string_view task_id,
                                                                   std::string_view dest_file_path);

  // static_check_complete_file_md5 as a text value, nil when there is none.
  static Value complete_file_md5(MivoHttpDownloadModel& model, std::string_view task_id,
                                 std::string_view dest_file_path);

  void start_download() override;
  void stop_download(Callback cb = {}) override;
  void reset_download() override;
  void remove_download(Callback cb = {}) override;
  Value get_download_state(bool no_copy = false) override;
  const std::string& task_id() const override { return task_id_; }
  // The same bytes as a text, shared.
  const Value& task_id_text() const { return task_id_text_; }
  const std::string& task_tag_name() const override { return tag_.empty() ? task_id_ : tag_; }
  bool is_downloading() const override;
  Value task_info() override;
  std::string model_task_name() const override;
  std::string get_log_tag() const override;
  int get_log_level() const override;
  void _fsm_transition_to(std::string_view from, std::string_view to) override;

 private:
  // The task's machine: the download definition's states and events, with the task's handlers and hooks
  // built in. It runs, queues, refuses and logs as the SDK's StateMachine does with the same definition, and
  // costs a task nothing to build.
  class Machine {
   public:
    enum class Event : uint8_t { kInit, kInitSucc, kStart, kResume, kStop, kReset, kRemove };

    explicit Machine(HttpFileTask& task) : task_(task) {}

    std::string_view current() const;
    void enqueue_event(Event event, bool at_front, Args args);
    // Does nothing unless the machine is in `from`, allows some event there and `to` differs.
    void transition(std::string_view from, std::string_view to);
    // Ends the current event if it is `event`, and in any case releases the next.
    void notify_async_finish(Event event) { on_event_finish(event); }

    static std::string_view name_of(Event event);
    // Written as a line writes an optional text: "nil" for none.
    static std::optional<std::string_view> name_or_nil(std::optional<Event> event);

   private:
    enum class State : uint8_t { kIdle, kDownloading, kStopped, kComplete, kUnnamed };
    struct Submission {
      Event event;
      Values params;
    };

    bool can(Event event) const;
    // Queues at the head or the tail; takes the head off.
    void push(Submission submission, bool at_front);
    Submission pop();
    bool run(Event event, Args args);
    void on_event_finish(std::optional<Event> event = {});
    // Runs the queued events in turn until one holds the machine.
    void release_queued();
    // Runs an event taken off the queue, or drops it; false when it holds the machine.
    bool take(Event event, Args args);
    void end_event(std::optional<Event> event);
    template <class... Parts>
    void log(const Parts&... parts) const;

    HttpFileTask& task_;
    State state_ = State::kIdle;
    std::string unnamed_;  // The name of a state that the definition does not know.
    std::optional<Event> current_event_;
    // The queue: its head, kept inside the machine since most tasks never queue more than one event, and
    // the entries after it.
    std::optional<Submission> head_;
    std::vector<Submission> queue_;
  };
  using Event = Machine::Event;

  void queue(Event event, bool at_front, Args args = {});

  // Event handlers.
  StateMachine::Outcome on_init();
  StateMachine::Outcome on_start(std::string_view from);
  StateMachine::Outcome on_resume();
  StateMachine::Outcome on_stop(std::string_view from, const Callback& cb);
  StateMachine::Outcome on_reset(std::string_view from, const Callback& cb);
  StateMachine::Outcome on_remove(std::string_view from, const Callback& cb);

  // Entry actions.
  void enter_idle();
  void enter_stopped();
  void enter_downloading();
  void enter_complete(std::string_view from);

  // The address of the attempt after `retry` failed ones: the primary, then each backup in turn; encoded.
  // A text: the primary's own where encoding leaves it as it is.
  Value attempt_url(int64_t retry) const;
  void submit_transfer();
  void on_progress(Args values);
  // Milliseconds between two progress notifications: the task's own option, else the model's.
  double progress_interval() const;
  void on_headers(const Value& headers);
  // Given the response's status.
  void on_reply(const Value& response_status);
  void on_attempt_failed(const Value& code, const std::string& message);
  void retry_later();
  void verify_and_rename();
  // (ok, detail).
  std::pair<bool, std::string> rename_to_destination();
  // In downloading: stops the host transfer, then queues `event` at the front, or answers the failure.
  StateMachine::Outcome stop_then_again(Event event, Callback cb,
                                        std::function<void(HttpFileTask&, const Callback&)> on_failure);
  // Stops the host transfer, then `done(succ)`.
  void stop_transfer(std::function<void(bool)> done);
  bool remove_file(std::string_view path, std::string& message);

  // A new state record of the status; with `changed`, its state_changed too.
  Value record(bool changed) const;
  // The record that the task hands out live, made at the first ask and kept up to date from then on.
  const Value& live_record();
  // Brings the live record, once made, up to date with the status: called after every change of it.
  void sync_live();
  void notify_state();
  void notify_progress();
  void notify_owner_progress();
  // The progress record of the status.
  Value progress_record() const;
  // Lines under the task's own tag, behind the model configuration's gate; rendered only when written.
  template <class... Parts>
  void log_debug(const Parts&... parts) const;
  template <class... Parts>
  void log_warn(const Parts&... parts) const;
  const std::string& log_tag() const;
  Value config(std::string_view key) const;
  // The three switches that a transfer reads, each the task's own option where that is a boolean, else the
  // model's configuration.
  struct TransferSwitches {
    bool range = false;
    bool independent_pool = false;
    bool limit_speed = false;
  };
  TransferSwitches transfer_switches() const;

  MivoHttpDownloadModel& model_;
  std::string task_id_;
  Value task_id_text_;           // The same bytes as a text.
  Value url_;                    // A text, which the records, the transfer and the range record share.
  std::string tag_;              // Empty when the tag is the task id.
  std::string model_task_name_;  // The model's name and the task id: the speed meter's key.
  mutable std::string log_tag_;  // Built at the first line written.
  // Texts, shared with the records the task was given.
  Value name_;
  Value dest_file_dir_;
  Value dest_file_path_;
  Value temp_file_path_;
  Value file_ext_;
  Value opts_;
  Value init_check_params_;
  Value file_dest_info_;
  std::shared_ptr<const Found> found_;
  Callback state_listener_;
  Callback progress_listener_;
  Link link_;
  bool has_owner_ = false;
  Status status_;
  Value live_;  // Nil until a live record is asked for.
  // Whether the record's state is downloading: set where the entry actions write that state.
  bool downloading_ = false;
  bool initted_ = false;
  bool disable_deepcopy_result_ = false;
  bool invoker_managed_md5_data_ = false;
  bool debug_enable_ = false;
  int64_t current_retry_times_ = 0;
  int64_t attempt_retry_ = 0;  // current_retry_times_ when the running attempt was submitted.
  int64_t download_begin_time_ = 0;
  double last_progress_clock_ = 0;
  std::optional<std::string> last_notified_state_;
  Machine fsm_{*this};
  // One stint in downloading: replies, events and retries of an earlier one are stale.
  Generation stint_;
  bool stop_pending_ = false;
  bool retry_skipped_ = false;
  // Whether a file may stand at the destination, which the rename of a download would replace: only then is
  // the storage guard asked, so that a download into a new place costs no more.
  bool dest_stands_ = false;
};

}  // namespace vuvodez
