/*
 * Runs the download of a file list as one task with one state record. Commands become events of a
 * state machine; a handler that must wait returns async and holds the queue until release names
 * its event. The first start checks the list on disk through two batch queries, sorts the items
 * into finished and unfinished, and submits the unfinished ones to the single-file model. The
 * single-file tasks report back through on_file_state and on_file_progress, which keep the sums,
 * start further files and complete or fail the list. The finished ids, the unfinished list and the
 * prepared paths are shared by these steps, and a removal needs the check to have filled them.
 */
#include "vuvodez/res/model/http_download_multi_task.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/download_durations.h"
#include "vuvodez/res/model/download_stat.h"
#include "vuvodez/res/model/http_download_model.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/res/model/multi_download_model.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/ui/download_presenter.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

namespace {

namespace STATE = PUBLIC_DOWNLOAD_STATE;
namespace CHECK = DOWNLOAD_CHECK_STATE;
namespace FEATURE = NATIVE_SUPPORT_FUNCTION_NAMES;
// The err_msg of a list that was stopped without an error code of its own; enter_stopped sets it
// beside CANCELLED.
constexpr std::string_view kCancelled = "download cancelled";
// Who asks the storage guard when a list removes its files.
constexpr std::string_view kRemover = "download list";
// A submission logs its cost when it reaches a multiple of this position or the end of the list,
// so a list whose files are started one by one does not write a line for each.
constexpr int kLogEvery = 50;
// An item's five fields and its backup addresses.
constexpr size_t kItemRecordFields = 6;

// A size or count from a list, the caller or the host; 0 when it is none.
int64_t number_of(const Value& value) { return read_size(value).value_or(0); }

// `part` × 100 ÷ `whole` rounded down, within 0 to 100; 0 when the whole is not positive. Exact in whole
// numbers, so 29 bytes of 100 are 29 percent; a part too large to be multiplied by 100 takes the rounded
// road.
int64_t whole_percent(int64_t part, int64_t whole) {
  // The two early answers leave 0 < part < whole for the division, so its result lies within 0 to
  // 99: 1 of 3 gives 100 / 3 = 33, and 100 is reached when the part equals the whole, not by
  // rounding.
  if (whole <= 0 || part <= 0) return 0;
  if (part >= whole) return 100;
  // The largest part whose product with 100 still fits in 64 bits: 9223372036854775807 / 100 =
  // 92233720368547758.
  constexpr int64_t kExact = std::numeric_limits<int64_t>::max() / 100;
  return part <= kExact ? part * 100 / whole : percent_of(part, whole);
}

// Keeps "not set" apart from false: whatever is not a boolean gives no value, so that value_or can
// pass the question on to the next source, such as the configuration after the caller's options.
std::optional<bool> boolean_of(const Value& value) {
  return value.is_bool() ? std::optional(value.is_true()) : std::nullopt;
}

// The URL of a file item: the base, "/" and the item's path without leading separators, into `url`.
void item_url_into(std::string& url, std::string_view base_url, const Value& item) {
  FileUrl::join(url, base_url, item);
}

// A list as the caller gives it; an empty map counts as an empty list.
std::vector<Value> items_of(const Value& list) {
  // The vector can be walked backwards and stays as it is when the list changes, but its elements
  // still refer to the list's own tables: the task_id and _mv_ext that the file check writes to an
  // item are read back through a later call.
  std::vector<Value> items;
  if (!list.is_table()) return items;
  items.reserve(list.size());
  for (const Value& item : list.items()) items.push_back(item);
  return items;
}

}  // namespace

// Built at the first log line and then kept, so the model name and the tag have to be set before
// anything is logged; create sets both before it queues "init". An empty tag is left out together
// with its "#".
const std::string& MivoHttpDownloadMultiTask::get_log_tag() const {
  if (log_tag_.empty()) {
    log_tag_ = concat(model_.get_module_log_prefix().value_or(""), "#", model_name_);
    if (!tag_.empty()) concat_to(log_tag_, "#", tag_);
  }
  return log_tag_;
}

// A list's debug lines go to the host's plain log as its tag, "#" and the message.
template <class... Parts>
void MivoHttpDownloadMultiTask::log_debug(const Parts&... parts) const {
  sdk().use<Log>().plain(get_log_tag(), "#", parts...);
}

template <class... Parts>
void MivoHttpDownloadMultiTask::log_warn(const Parts&... parts) const {
  sdk().use<Log>().warn(get_log_tag(), parts...);
}

// Stores the arguments and sets up an empty machine, nothing more. weak_from_this yields nothing
// until a shared_ptr owns the object, so the handlers and the first event have to wait for create.
MivoHttpDownloadMultiTask::MivoHttpDownloadMultiTask(std::string task_id, Value file_list, Value file_ext,
                                                     Value opts, Callback state_listener,
                                                     Callback progress_listener, MVHttpMultiModel& model,
                                                     MivoHttpDownloadModel& single_model)
    : task_id_(std::move(task_id)),
      file_list_(std::move(file_list)),
      file_ext_(std::move(file_ext)),
      opts_(std::move(opts)),
      state_listener_(std::move(state_listener)),
      progress_listener_(std::move(progress_listener)),
      model_(model),
      single_model_(single_model),
      fsm_(model.sdk(), download_task_definition()) {}

Sdk& MivoHttpDownloadMultiTask::sdk() const { return model_.sdk(); }

// Asks the list model at each call instead of keeping a copy, so limits and intervals follow what
// the model holds at that moment. debug_enable is the exception: create reads it once into a
// member.
Value MivoHttpDownloadMultiTask::config(std::string_view key) const {
  return model_.get_global_config()[key];
}

std::shared_ptr<MivoHttpDownloadMultiTask> MivoHttpDownloadMultiTask::create(
    std::string task_id, const Value& file_list, const Value& file_ext, const Value& opts,
    Callback state_listener, Callback progress_listener, MVHttpMultiModel& model,
    MivoHttpDownloadModel& single_model) {
  // Options that are not maps are replaced by empty ones here, so that the later look-ups, and the
  // update of opts_ at the first submission, have a table to work on.
  auto task = std::make_shared<MivoHttpDownloadMultiTask>(
      std::move(task_id), file_list, file_ext.is_map() ? file_ext : map(), opts.is_map() ? opts : map(),
      std::move(state_listener), std::move(progress_listener), model, single_model);
  // The order below matters: handlers are registered before "init" is queued,
  // use_independent_pool_ is read before the server configuration may override it, and the state
  // record exists before an entry action writes to it.
  MivoHttpDownloadMultiTask& self = *task;
  self.total_list_count_ = file_list.is_table() ? static_cast<int64_t>(file_list.size()) : 0;
  self.build_machine();
  // An empty tag is a tag, as the model registers it.
  self.tag_ = self.file_ext_["tag"].is_text() ? self.file_ext_["tag"].text() : self.task_id_;
  self.model_name_ = model.get_model_name();
  // These two stay without a value when the caller gives no boolean. For the pool, the server's
  // and then the model's configuration decide; for the notification, the model's configuration and
  // then the size of the list.
  self.use_independent_pool_ = boolean_of(self.opts_["use_independent_pool"]);
  self.foreground_notification_enabled_ = boolean_of(self.opts_["foreground_notification_enabled"]);
  self.disable_deepcopy_result_ = self.opts_["disable_deepcopy_result"].is_true();
  self.notification_present_ext_ =
      self.opts_["notification_present_ext"].is_map() ? self.opts_["notification_present_ext"] : map();
  self.debug_enable_ = self.config("debug_enable").is_true();
  // As the single-file model reads it: a type that is no text, or empty, is the default.
  const Value storage_type = self.opts_["storage_type"];
  // Has no value for storage without a root. The file check then asks for full paths instead of
  // paths relative to a base.
  self.storage_path_ = MivoResModelBase::static_get_storage_path_by_type(
      model.sdk(), storage_type.has_text() ? storage_type.view() : STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  // Separators at the end go, since joining an item's path adds one. An empty base is not refused
  // here: it fails the list when the first file is to be created.
  self.base_url_ = Path::trim_end_separator(self.file_ext_["base_url"].text_or(""));
  // Provisional: it counts list entries, duplicates included. The file check and the reset replace
  // it by the number of distinct destinations plus the refused items, so three entries of which
  // two share a destination give 3 here and 2 later.
  self.total_task_count_ = self.total_list_count_;
  // total_size is what the caller states, not a sum over the items, and the percentage is measured
  // against it. A percent of -1 marks a list that has not been measured yet, and enter_idle puts
  // it back.
  self.download_state_ = map({{"state", STATE::IDLE},
                              {"tag", self.tag_},
                              {"total_size", number_of(self.file_ext_["total_size"])},
                              {"downloading_size", 0},
                              {"finish_count", 0},
                              {"err_code", 0},
                              {"percent", -1},
                              {"duration", 0},
                              {"speed", 0}});
  // Counts creation as a notification, so that the first progress that is not forced waits a whole
  // interval.
  self.last_noti_clock_ = model.sdk().use<ServerTime>().system_clock();
  self.read_server_config();
  // Needs the owning shared_ptr, since queue calls shared_from_this. Commands sent after create
  // returns line up behind the initialization.
  self.queue("init", /*at_front=*/true);
  return task;
}

void MivoHttpDownloadMultiTask::read_server_config() {
  // The server's numbers replace the defaults only when they are positive, so a missing, zero or
  // unreadable entry changes nothing.
  const Value configs =
      sdk().use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ)["config"]["multi_download_configs"];
  if (configs.is_map()) {
    if (number_of(configs["default_starttime_submit_task_count"]) > 0) {
      default_independent_starttime_submit_task_count_ =
          number_of(configs["default_starttime_submit_task_count"]);
    }
    if (number_of(configs["default_gametime_submit_max_cost_ms"]) > 0) {
      default_independent_gametime_max_time_cost_ms_ =
          number_of(configs["default_gametime_submit_max_cost_ms"]);
    }
    disable_float_timer_ = configs["disable_gametime_timer_float_interval"].is_true();
    // The server can switch the pool on but not off: its true also overrides a false from the
    // caller, while its false or a missing entry leaves the caller's choice as it is.
    if (configs["use_independent_pool"].is_true() && !use_independent_pool_.value_or(false)) {
      use_independent_pool_ = true;
    }
  }
  // Picks how the timer feeds the rest of a list that is submitted as a whole. Without a budget,
  // on a host that takes fractional intervals, it starts one file every 0.1 seconds. Otherwise it
  // fires once a second and submits for a limited time: a budget of 8 allows about 8 ms of
  // submitting per second, and no budget means the default cost.
  const int64_t budget = number_of(opts_["submit_all_gametime_max_cost_ms"]);
  if (sdk().use<HostCalls>().is_support_function(FEATURE::TIMER_FLOAT_INTERVAL) && budget == 0 &&
      !disable_float_timer_) {
    timer_schedule_strategy_ = {Seconds(0.1), SubmitType::kTaskCount, 1};
  } else {
    timer_schedule_strategy_ = {Seconds(1), SubmitType::kCostTime,
                                budget > 0 ? budget : default_independent_gametime_max_time_cost_ms_};
  }
}

void MivoHttpDownloadMultiTask::build_machine() {
  // The machine is a member of the task, so a handler that held a shared_ptr would keep its own
  // task alive for good. Each takes a weak one and locks it for the call; when the task is gone it
  // answers sync, which leaves the machine nothing to wait for.
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  const auto with = [weak](auto handler) {
    return [weak, handler](const std::string& from, Args args) {
      const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
      return task ? handler(*task, from, args) : StateMachine::sync();
    };
  };
  using Task = MivoHttpDownloadMultiTask;
  fsm_.on("init", with([](Task& t, const std::string&, Args) { return t.on_init(); }));
  // Setting initted_ here, after "init" has chosen the state, keeps the notifications of that
  // first state silent. Durations count from this moment too: while download_begin_time_ is 0,
  // none is worked out.
  fsm_.on("init_succ", with([](Task& t, const std::string&, Args) {
            t.initted_ = true;
            t.download_begin_time_ = t.sdk().use<ServerTime>().time();
            // Only earlier seconds above 0 are carried on; a spoilt record adds nothing.
            t.last_total_duration_ = std::max(0.0, t.sdk().use<DownloadDurations>().get(t.duration_key()));
            return StateMachine::sync();
          }));
  fsm_.on("start_download", with([](Task& t, const std::string& from, Args) { return t.on_start(from); }));
  fsm_.on("resume_download", with([](Task& t, const std::string&, Args) {
            t._start_download_for_resume();
            return StateMachine::sync();
          }));
  fsm_.on("stop_download", with([](Task& t, const std::string& from, Args args) {
            return t.on_stop(from, args[0].callback());
          }));
  fsm_.on("reset_download", with([](Task& t, const std::string& from, Args args) {
            return t.on_reset(from, args[0].callback());
          }));
  // The second argument is not the caller's: it is the failure record that an earlier pass of the
  // same command handed on to its last pass (see on_remove).
  fsm_.on("remove_download", with([](Task& t, const std::string& from, Args args) {
            return t.on_remove(from, args[0].callback(), args[1]);
          }));
  // `this` serves only the registration done right here; the stored action captures the weak
  // pointer and the member function.
  const auto on_enter = [this, weak](std::string_view state, void (Task::*action)()) {
    fsm_.on_enter(state, [weak, action](const std::string&, Args) {
      if (const std::shared_ptr<Task> task = weak.lock()) ((*task).*action)();
    });
  };
  // There is no entry action for a failed state: a failed list stands in "stopped" in the machine,
  // and enter_stopped writes FAILED to its record.
  on_enter(STATE::IDLE, &Task::enter_idle);
  on_enter(STATE::STOPPED, &Task::enter_stopped);
  on_enter(STATE::COMPLETE, &Task::enter_complete);
  on_enter(STATE::DOWNLOADING, &Task::enter_downloading);
}

void MivoHttpDownloadMultiTask::queue(std::string_view event, bool at_front, Args args) {
  if (debug_enable_) {
    log_debug("submit event:", event);
    sdk().use<Topics>().publish(topic::download::DOWNLOAD_EVENT_SUBMIT, model_name_, tag_, event);
  }
  // Running an event can call listeners that drop the last outside reference to the task; this one
  // keeps the machine alive until enqueue_event returns.
  const std::shared_ptr<MivoHttpDownloadMultiTask> alive = shared_from_this();
  fsm_.enqueue_event(event, at_front, args);
}

void MivoHttpDownloadMultiTask::release(std::string_view event) {
  // Each handler that returned async has to come here once its work is over, with the name of its
  // own event; otherwise the commands queued behind it stay held. Letting them go can run the next
  // one at once, hence the reference held during the call.
  const std::shared_ptr<MivoHttpDownloadMultiTask> alive = shared_from_this();
  fsm_.notify_async_finish(event);
}

void MivoHttpDownloadMultiTask::start_download() { queue("start_download", false); }

void MivoHttpDownloadMultiTask::stop_download(Callback cb) {
  // Joins only a stop that is being carried out. One that is still waiting in the queue is no
  // current event, so a second request is queued as well and finds the list already stopped when
  // its turn comes.
  if (fsm_.current_event() == "stop_download") {
    extra_stop_callbacks_.push_back(std::move(cb));  // Answered with the running stop.
    return;
  }
  queue("stop_download", false, {cb});
}

void MivoHttpDownloadMultiTask::reset_download() { queue("reset_download", false); }
void MivoHttpDownloadMultiTask::remove_download(Callback cb) { queue("remove_download", false, {cb}); }

Value MivoHttpDownloadMultiTask::get_download_state() {
  // state_changed belongs to one notification and is no part of the lasting state, so it is taken
  // out. With disable_deepcopy_result the caller gets the live record and the key leaves that one;
  // the next state notification sets it anew before publishing.
  const Value state = disable_deepcopy_result_ ? download_state_ : deep_copy(download_state_);
  state.erase("state_changed");
  return state;
}

Value MivoHttpDownloadMultiTask::task_info() {
  return map({{"task_id", task_id_},
              {"tag", tag_},
              {"task_count", total_task_count_},
              {"download_state", get_download_state()}});
}

bool MivoHttpDownloadMultiTask::is_downloading() const {
  // Reads the record, not the machine. The two differ after a failure: _on_download_failed writes
  // FAILED at once, while the machine leaves "downloading" only when the stop has answered.
  // Submission and progress follow the record and so end immediately.
  return download_state_["state"] == STATE::DOWNLOADING;
}

std::string MivoHttpDownloadMultiTask::model_task_name() const { return model_name_ + "_" + tag_; }

std::string MivoHttpDownloadMultiTask::duration_key() const {
  // Made of the model's name and the total size, without the tag, so the seconds of an interrupted
  // download are found again by a new task for the same list even under another tag.
  return model_name_ + to_text(file_ext_["total_size"].or_else(0));
}

// --- Rules, configuration and item records ---

MivoHttpDownloadMultiTask::Rule MivoHttpDownloadMultiTask::_check_downloading_rule(int64_t count) {
  // Decides how many files start at once and whether a timer submits the rest without waiting for
  // files to finish. A host that does not tell its mode counts as passive.
  const Value passive_flag = sdk().use<Sysinfo>().is_passive_mode();
  const bool passive = passive_flag.is_nil() || passive_flag.truthy();
  const Value own_max = opts_["max_downloading_count"];
  // Zero or less lets every file go at once.
  const int64_t max =
      own_or_configured_count(own_max, config("max_downloading_count"), std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max(), DOWNLOADING_COUNT_DEFAULT);
  // Starts from the upper bound, which stands when the limit is zero or less and the list does not
  // go to the independent pool.
  Rule rule{.first_batch = MAX_DOWNLOADING_COUNT};
  // One reason is enough: no limit, many files or a large total. The flag is kept apart from
  // submit_all because it also decides about the progress notification when neither the caller nor
  // the configuration does.
  rule.background = max <= 0 || count >= INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_TASK_COUNT ||
                    number_of(file_ext_["total_size"]) > INDEPENDENT_POOL_SUBMIT_ALL_ENABLE_MIN_SIZE;
  if (passive) {
    // The task's own choice comes first, then the configuration's, then yes. Even so the pool is
    // used only when the host supports it and the list is large enough to be a background one.
    const std::optional<bool> config_pool = boolean_of(config("use_independent_pool"));
    const bool wanted = use_independent_pool_.value_or(config_pool.value_or(true));
    if (wanted && sdk().use<HostCalls>().is_support_function(FEATURE::DOWNLOAD_SINGLE_POOL) &&
        rule.background) {
      rule.submit_all = true;
      // Only the opening batch; the timer brings the remainder. With 40 files and a batch size of
      // 100 all 40 go at once and nothing is left for the timer.
      rule.first_batch = std::min(count, default_independent_starttime_submit_task_count_);
      return rule;
    }
  }
  // A limit of 3 starts three files, and each one that completes then asks for one more, so about
  // three run at a time.
  if (max > 0) rule.first_batch = std::min<int64_t>(max, MAX_DOWNLOADING_COUNT);
  return rule;
}

void MivoHttpDownloadMultiTask::push_single_config() {
  // on_init calls this before _set_single_download_log_level: a level carried in this
  // configuration would otherwise replace the one set there.
  single_model_.update_download_config(model_.get_global_config());
}

void MivoHttpDownloadMultiTask::_set_single_download_log_level() {
  // Called before checks, submissions and removals alike; the remembered level makes the repeated
  // calls cost nothing.
  if (current_log_level_ == INNER_LOG_LEVEL::WARN) return;
  current_log_level_ = INNER_LOG_LEVEL::WARN;
  single_model_.update_download_config(map({{"log_output_level", INNER_LOG_LEVEL::WARN}}));
  sdk().use<HttpDownloadStat>().set_log_level(INNER_LOG_LEVEL::WARN);
}

template <class Step, class Refused>
auto MivoHttpDownloadMultiTask::unless_asserted(Step step, Refused refused) const -> decltype(step()) {
  // Turns the Error of a bad name or folder into whatever `refused` returns, so that one item does
  // not end a walk over the whole list. Other exceptions pass through. Both functions must return
  // the same type, since the result takes the type of `step`.
  try {
    return step();
  } catch (const Error& error) {
    log_warn("file item refused: ", error.what());
    return refused(std::string_view(error.what()));
  }
}

std::string MivoHttpDownloadMultiTask::item_task_id(std::string_view path, const Value& fields, int& code,
                                                    std::string& message) const {
  // An empty id means a refusal. The code and the message are overwritten on success too, so a
  // caller should look at the id first.
  MivoHttpDownloadModel::TaskId found =
      unless_asserted([&] { return MivoHttpDownloadModel::static_get_task_id(sdk(), path, fields, opts_); },
                      [](std::string_view assertion) {
                        return MivoHttpDownloadModel::TaskId{.code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS,
                                                             .message = std::string(assertion)};
                      });
  code = found.code;
  message = std::move(found.message);
  return std::move(found.task_id);
}

Value MivoHttpDownloadMultiTask::item_record(const Value& item) const {
  // A record of its own, so that the backup_urls added at submission do not end up in the caller's
  // item. The item's path is not in it, as the URL made of it is passed separately.
  const Value record = map_with_room(kItemRecordFields);
  record.put_all({{keys_.name, item["name"]},
                  {keys_.dest_path, item["dest_path"]},
                  {keys_.md5, item["md5"]},
                  {keys_.tag, item["tag"]},
                  {keys_.size, item["size"]}});
  return record;
}

// --- The quick check at creation ---

StateMachine::Outcome MivoHttpDownloadMultiTask::on_init() {
  // Only finds out whether the list is complete or not, so that a new task has a state at once. It
  // leaves checked_ unset, which is why the first start still makes the full check.
  const double begin = sdk().use<ServerTime>().system_clock();
  rule_ = _check_downloading_rule(total_list_count_);
  push_single_config();
  // An empty list has nothing to check or to download and goes straight to complete.
  if (total_list_count_ == 0) {
    log_warn("file list count is 0, just to complete state");
    fsm_.transition("idle", "complete");
    queue("init_succ", /*at_front=*/true);
    return StateMachine::sync();
  }
  _set_single_download_log_level();
  const std::vector<Value> items = items_of(file_list_);
  bool all_complete = true;
  std::string url;  // Each item's URL in turn, in the same room.
  const MivoHttpDownloadModel::CheckLoop loop(single_model_);
  // Files are submitted from front to back, so an interrupted list lacks those near its end.
  // Walking backwards usually meets a missing one early, and the first one found settles the
  // answer.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    const FileUrl item_url(base_url_, *item, url);
    // A refused item gives an empty state, which counts as unfinished. The list then becomes
    // "stopped", and the refusal is reported when a start tries to submit that item.
    const std::string checked =
        unless_asserted([&] { return single_model_.check_file_state_only(item_url, *item, opts_); },
                        [](std::string_view) { return std::string(); });
    if (checked != CHECK::COMPLETE_FILE_VALID) {
      all_complete = false;
      break;
    }
  }
  const double elapsed = sdk().use<ServerTime>().system_clock() - begin;
  log_debug("multi task created, cost ms:", elapsed);
  sdk().use<HttpDownloadStat>().stat_action("mv_muli_task_create_total_cost", elapsed, total_list_count_,
                                            map());
  download_state_.set("total_count", total_list_count_);
  // "stopped" here also covers a list that was never started; on_start tells the two apart by
  // checked_.
  fsm_.transition("idle", all_complete ? "complete" : "stopped");
  queue("init_succ", /*at_front=*/true);
  return StateMachine::sync();
}

// --- Commands ---

StateMachine::Outcome MivoHttpDownloadMultiTask::on_start(const std::string& from) {
  // Without a full check the disk has to be looked at first. After one, a stopped list resumes
  // from what is kept in memory. A start while downloading or complete changes nothing and just
  // repeats the notifications for the caller.
  if (from == STATE::IDLE || (from == STATE::STOPPED && !checked_)) {
    _inner_start_download("start_download");
    return StateMachine::async();  // Held until the file check answers, so no command is lost meanwhile.
  }
  if (from == STATE::STOPPED) {
    queue("resume_download", /*at_front=*/true);
  } else {
    _notify_download_progress_changed(/*force=*/true);
    _notify_download_state_changed();
  }
  return StateMachine::sync();
}

StateMachine::Outcome MivoHttpDownloadMultiTask::on_stop(const std::string& from, const Callback& cb) {
  // A list that is not downloading has nothing to stop, so the answer is true at once, whether it
  // is idle, stopped or complete.
  if (from != STATE::DOWNLOADING) {
    if (from == STATE::IDLE) log_debug("pause in idle state, just return true");
    answer_stops(cb, true);
    return StateMachine::sync();
  }
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  // The order inside the answer is fixed: first the transition, so that the callbacks see the
  // stopped state, then the callbacks, and last the release, which lets the next command run.
  // After a failed stop the machine stays in "downloading".
  _do_stop_download_task([weak, cb](bool ok) {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task) return;
    if (ok) task->fsm_.transition("downloading", "stopped");
    if (!ok) task->log_warn("stop_download failed, code:", Value(), ", msg:", Value());
    task->answer_stops(cb, ok);
    task->release("stop_download");
  });
  return StateMachine::async();
}

void MivoHttpDownloadMultiTask::answer_stops(const Callback& cb, bool ok) {
  cb(ok);
  // An answer may ask for another stop, which joins this one while it is current.
  while (!extra_stop_callbacks_.empty()) {
    // exchange takes the waiting callbacks out before calling them. An answer that asks for
    // another stop appends to the member, which would invalidate the iterators of a loop running
    // over it directly.
    for (const Callback& extra : std::exchange(extra_stop_callbacks_, {})) extra(ok);
  }
}

// Stops the running transfers, then puts the command back at the front of the queue; `refused` answers when
// the stop fails.
void MivoHttpDownloadMultiTask::stop_then_queue_again(const std::string& command, const Callback& cb,
                                                      std::function<void()> refused) {
  // The command is carried out in two passes: this one stops the transfers, the next finds the
  // list in "stopped". Queueing at the front comes before the release, or the release would let
  // another waiting command run between the two passes.
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  _do_stop_download_task([weak, command, cb, refused = std::move(refused)](bool ok) {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task) return;
    if (ok) {
      task->fsm_.transition("downloading", "stopped");
      task->queue(command, /*at_front=*/true, {cb});
    } else {
      refused();
    }
    task->release(command);
  });
}

StateMachine::Outcome MivoHttpDownloadMultiTask::on_reset(const std::string& from, const Callback& cb) {
  // Works in up to three passes, each queued at the front: a downloading list is stopped, a
  // stopped or complete one has its files removed and becomes idle, and an idle one starts all its
  // files. The caller's callback travels along as the argument.
  if (from == STATE::IDLE) {
    _start_download_for_reset();
    return StateMachine::sync();
  }
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  if (from == STATE::DOWNLOADING) {
    stop_then_queue_again("reset_download", cb, [cb] {
      cb(false, DOWNLOAD_ERROR_CODES::STOP_DOWNLOAD_FAILED, "stop download task failed");
    });
    return StateMachine::async();
  }
  const auto remove = [weak, cb, from] {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task) return;
    // The outcome of the removal is not looked at: the reset goes on from idle either way. `from`
    // is still the machine's state here, because the event is held until the release below.
    task->_inner_remove_download([weak, cb, from](bool, int, const std::string&) {
      const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
      if (!task) return;
      task->fsm_.transition(from, "idle");
      task->queue("reset_download", /*at_front=*/true, {cb});
      task->release("reset_download");
    });
  };
  // The removal takes its paths from what the full check wrote to the items, and its choice
  // between finished and temporary file from finish_map_. A list not yet checked is therefore
  // checked first, even if only to be deleted.
  checked_ ? remove() : _check_all_file_state(remove);
  return StateMachine::async();
}

StateMachine::Outcome MivoHttpDownloadMultiTask::on_remove(const std::string& from, const Callback& cb,
                                                           const Value& failure) {
  // The last pass, and the answer to the caller. The failure of the pass that removed the files
  // arrives as a map with its message. A list that was idle from the start has none, so it answers
  // true without touching the disk.
  if (from == STATE::IDLE) {
    if (failure.is_map()) {
      cb(false, DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED, failure["msg"]);
    } else {
      cb(true);
    }
    return StateMachine::sync();
  }
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  if (from == STATE::DOWNLOADING) {
    // Capturing `this` is enough here: stop_then_queue_again locks the task before it calls the
    // refusal.
    stop_then_queue_again("remove_download", cb, [this, cb] {
      log_warn("event remove_download, cancel download task faild, code:", Value(), ", message:", Value());
      cb(false);
    });
    return StateMachine::async();
  }
  const auto remove = [weak, cb, from] {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task) return;
    task->_inner_remove_download([weak, cb, from](bool ok, int, const std::string& message) {
      const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
      if (!task) return;
      // The list becomes idle even when files are left behind; the failure is not lost but goes
      // with the queued command as its second argument, nil on success.
      task->fsm_.transition(from, "idle");
      task->queue("remove_download", /*at_front=*/true, {cb, ok ? Value() : map({{"msg", message}})});
      task->release("remove_download");
    });
  };
  checked_ ? remove() : _check_all_file_state(remove);
  return StateMachine::async();
}

// --- Entry actions ---

void MivoHttpDownloadMultiTask::enter_idle() {
  // Forgets the run completely, as after a removal nothing on disk may count any more.
  // last_total_duration_ and the distinct file count are not touched here.
  download_state_.update(map({{"state", STATE::IDLE},
                              {"downloading_size", 0},
                              {"err_code", 0},
                              {"percent", -1},
                              {"finish_count", 0},
                              {"speed", 0},
                              {"duration", 0}}));
  download_state_.erase("err_msg");
  unfinished_task_downloading_sizes_.clear();
  unfinished_downloading_size_ = 0;
  finish_map_.clear();
  finish_downloading_size_ = 0;
  unfinished_file_list_.clear();
  current_downloading_unfinish_index_ = 0;
  checked_ = false;
  // The prepared entries stay for their paths, which do not change, while their findings are
  // replaced by those of a file not downloaded. A start after a reset would otherwise begin from
  // sizes and states of files that were just removed. The known total size is carried over, or 0
  // when the item was never classified.
  for (auto& [id, prepared] : task_id_init_info_map_) {
    HttpFileTask::Found& found = prepared->found;
    found.local = HttpFileTask::LocalInfo{};
    found.checked = HttpFileTask::Checked{.state = std::string(CHECK::NOT_DOWNLOAD),
                                          .total_size = found.checked ? found.checked->total_size : 0};
  }
  sdk().use<HttpResUtils>().reset_download_speed(model_task_name());
  _notify_download_progress_changed(/*force=*/true);
  _notify_download_state_changed();
}

void MivoHttpDownloadMultiTask::enter_stopped() {
  // The error code tells a stop from a failure. enter_downloading cleared it, so 0 means that
  // nothing failed and the stop was asked for; _on_download_failed writes its code before it stops
  // the list, and that code and message are kept with the state FAILED.
  if (download_state_["err_code"].integer_or(0) == 0) {
    download_state_.update(map(
        {{"err_code", DOWNLOAD_ERROR_CODES::CANCELLED}, {"err_msg", kCancelled}, {"state", STATE::STOPPED}}));
  } else {
    download_state_.set("state", STATE::FAILED);
  }
  download_state_.set("speed", 0);
  sdk().use<HttpResUtils>().reset_download_speed(model_task_name());
  if (download_begin_time_ > 0) {
    download_state_.set("duration",
                        double(sdk().use<ServerTime>().time() - download_begin_time_) + last_total_duration_);
  }
  _notify_download_progress_changed(/*force=*/true);
  _notify_download_state_changed();
}

void MivoHttpDownloadMultiTask::enter_complete() {
  // The final figures are copied from the totals instead of summed. With a stated total of 1000
  // and files that add up to 990, the record still ends at 1000 and 100 percent.
  download_state_.update(map({{"state", STATE::COMPLETE},
                              {"err_code", 0},
                              {"percent", 100},
                              {"downloading_size", download_state_["total_size"]},
                              {"finish_count", download_state_["total_count"]},
                              {"speed", 0}}));
  download_state_.erase("err_msg");
  if (download_begin_time_ > 0) {
    download_state_.set("duration",
                        double(sdk().use<ServerTime>().time() - download_begin_time_) + last_total_duration_);
  }
  _notify_download_progress_changed(/*force=*/true);
  _notify_download_state_changed();
}

void MivoHttpDownloadMultiTask::enter_downloading() {
  // Clears the error of an earlier run, which enter_stopped relies on. The state is announced
  // before the progress here, unlike in the other entry actions, so listeners know of the download
  // before its first figures.
  download_state_.update(map({{"state", STATE::DOWNLOADING}, {"err_code", 0}}));
  download_state_.erase("err_msg");
  _notify_download_state_changed();
  _notify_download_progress_changed(/*force=*/true);
}

// --- The full file check ---

// An item of the list during a full check, with its init params (nil for a refused name or folder).
struct MivoHttpDownloadMultiTask::CheckedItem {
  // The list's own item: the id and the paths written to it during the check stay there for the
  // submission and the removal.
  Value item;
  std::shared_ptr<Prepared> prepared;  // None for a refused item.
  Value id;                            // A text.
};

void MivoHttpDownloadMultiTask::_check_all_file_state(CheckDone done) {
  // Works in stages: derive the paths of all items, ask for the finished files in one batch, ask
  // for the temporaries of those missing in a second, then classify. What the stages share travels
  // in `checked`, which the callbacks hold, so the task itself may go away in between. Everything
  // counted by an earlier check is reset first.
  finish_map_.clear();
  download_state_.set("finish_count", 0);
  finish_downloading_size_ = 0;
  total_task_count_ = 0;
  unfinished_file_list_.clear();
  current_downloading_unfinish_index_ = 0;
  const size_t count = file_list_.is_table() ? file_list_.size() : 0;
  ids_to_download_.clear();
  ids_to_download_.reserve(count);
  _set_single_download_log_level();
  // Digests by task id, as finish_check saved them last time. The key is the caller's tag and not
  // tag_, which can be the task id; lists without a tag share the "default" entry.
  const Value history =
      model_.load_file_list_md5(file_ext_["tag"].has_text() ? file_ext_["tag"].text() : "default");

  const auto checked = std::make_shared<std::vector<CheckedItem>>();
  checked->reserve(count);
  // Room for every file at once: growing tables of a long list step by step moves every entry again, long
  // after it was last touched.
  task_id_init_info_map_.reserve(count);
  multi_tasks_.reserve(count);
  finish_map_.reserve(count);
  single_model_.reserve_tasks(count);
  const Value complete_paths = list();
  bool looked_up_again = false;
  for (const Value& item : items_of(file_list_)) {
    HttpFileTask::Paths paths;
    const bool made = unless_asserted(
        [&] { return single_model_.list_file_paths(item["path"].text_or(""), item, opts_, paths); },
        [](std::string_view) { return false; });
    if (!made) {
      // A refused name or folder fails at submission, and has no paths, whatever it came with: a removal
      // would delete them.
      if (item.is_map()) item.erase("_mv_ext");
      // Replaces an id of any other type by an empty text, since later steps take entry.id as a
      // text without asking.
      const Value given_id = item["task_id"];
      checked->push_back({item, nullptr, given_id.is_text() ? given_id : Value(std::string_view())});
      looked_up_again = true;
      continue;
    }
    const Value id_text = paths.task_id;
    const Value ext = map_with_room(2);
    ext.put_all({{keys_.ex_complete_path, paths.dest_file_path}, {keys_.ex_tmp_path, paths.file_temp_path}});
    item.put_all({{keys_.task_id, id_text}, {keys_.mv_ext, ext}});
    complete_paths.push(paths.file_rela_path);
    // What the two batch queries find goes in its local info: the file's existence, size and digest, and
    // its temporary's.
    auto prepared = std::make_shared<Prepared>(
        Prepared{.found = {.paths = std::move(paths), .local = HttpFileTask::LocalInfo{}}});
    // The insertion has to stand left of the ||, or it would be skipped as soon as one repeat was
    // found. A false `second` means that the id was there before, from an earlier check or from an
    // item with the same destination. If items A and B share one, B's entry replaces A's, and the
    // loop below points A to it as well.
    looked_up_again = !task_id_init_info_map_.insert_or_assign(id_text, prepared).second || looked_up_again;
    checked->push_back({item, std::move(prepared), id_text});
  }
  // Items with one destination share what is stored last under their id. An entry that a submission made
  // without this check's lookups has nothing to share: a refused item stays refused.
  for (CheckedItem& entry : *checked) {
    if (!looked_up_again) break;
    const auto stored = task_id_init_info_map_.find(entry.id.view());
    if (stored != task_id_init_info_map_.end() && stored->second->found.paths && stored->second->found.local)
      entry.prepared = stored->second;
  }
  // Sizes are asked for because the classification compares them. With a storage root the paths in
  // the batch are relative to it, and the answers are looked up by those same relative paths.
  const Value options =
      storage_path_ ? map({{"is_full_path", false}, {"check_size", true}, {"base_path", *storage_path_}})
                    : map({{"is_full_path", true}, {"check_size", true}});
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  File& files = sdk().use<File>();
  // The temporary files are asked for in a second query, and just for items whose finished file is
  // missing. When none is missing, that query is left out and the classification runs with an
  // empty answer.
  files.batch_info(
      complete_paths,
      [weak, checked, history, options, done](const Value& complete) {
        const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
        if (!task) return;
        const Value temp_paths = list();
        for (const CheckedItem& entry : *checked) {
          if (!entry.prepared) continue;
          const HttpFileTask::Paths& paths = *entry.prepared->found.paths;
          const Value status = complete[paths.file_rela_path.view()];
          HttpFileTask::LocalInfo& local = *entry.prepared->found.local;
          local.fin_exists = status["exists"].truthy();
          local.fin_size = number_of(status["size"]);
          // The history stands in for hashing only a file that still has its expected size.
          const int64_t expected = number_of(entry.item["size"]);
          // With 2048 bytes expected and 2000 on disk the digest stays unset. With no expected
          // size, which reads as 0, existence is enough.
          if (local.fin_exists && (expected <= 0 || local.fin_size == expected))
            local.md5 = history[entry.id.view()];
          if (!local.fin_exists) temp_paths.push(paths.temp_rela_path);
        }
        const auto finish = [weak, checked, done](const Value& temps) {
          const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
          if (!task) return;
          task->classify_checked_items(*checked, temps, done);
        };
        if (temp_paths.empty()) return finish(map());
        task->sdk().use<File>().batch_info(temp_paths, finish, options);
      },
      options);
}

void MivoHttpDownloadMultiTask::classify_checked_items(const std::vector<CheckedItem>& checked,
                                                       const Value& temps, const CheckDone& done) {
  // Judges each item from what was gathered, without further batch queries, and fills the finished
  // ids, the unfinished list, the new digest history and the files to remove before the download
  // begins.
  const Value md5_map = map(), removals = list();
  // Holds views into the ids in `checked`, which outlives this set.
  std::unordered_set<std::string_view> unfinished_ids;
  unfinished_ids.reserve(checked.size());
  int64_t finish_count = 0, refused = 0;
  std::string url;  // Each item's URL in turn, in the same room.
  const MivoHttpDownloadModel::CheckLoop loop(single_model_);
  for (const CheckedItem& entry : checked) {
    const Value& item = entry.item;
    const std::string_view id = entry.id.view();
    if (!entry.prepared) {
      unfinished_file_list_.push_back(item);
      ++refused;  // Counted, so that the list does not complete without it.
      continue;
    }
    HttpFileTask::Found& found = entry.prepared->found;
    const HttpFileTask::Paths& paths = *found.paths;
    // Nil for an item whose finished file exists, as its temporary was not asked for; the local
    // info then keeps its initial values.
    const Value temp = temps[paths.temp_rela_path.view()];
    if (temp.is_map()) {
      found.local->tmp_exists = temp["exists"].truthy();
      found.local->tmp_size = number_of(temp["size"]);
    }
    HttpFileTask::Checked answer;
    // A file that still has its task is judged by that task's record, not by the disk. Any state
    // other than complete or idle counts as an incomplete temporary, to be continued.
    const auto live = multi_tasks_.find(id);
    if (live != multi_tasks_.end()) {
      const Value record = live->second->get_download_state(true);
      answer = {.state = std::string(record["state"] == "complete" ? CHECK::COMPLETE_FILE_VALID
                                     : record["state"] == "idle"   ? CHECK::NOT_DOWNLOAD
                                                                   : CHECK::DOWNLOADING_FILE_INCOMPLETE),
                .real_size = number_of(record["recv_bytes"].or_else(0)),
                .total_size = number_of(record["size"])};
    } else {
      item_url_into(url, base_url_, item);
      answer = single_model_.check_listed_file(url, item, paths, *found.local);
    }
    found.checked = std::move(answer);
    // A view into the stored answer, so it can be taken only after the assignment above.
    const std::string_view state = found.checked->state;
    // The id's text is the paths' own: a key made of it allocates nothing.
    const Value id_text = paths.task_id;
    // The history vouches for a file by its digest; one whose digest could not be read has none to vouch by.
    if (state != CHECK::COMPLETE_FILE_INVALID && state != CHECK::UNKNOWN && item["md5"].has_text())
      md5_map.put(id_text, item["md5"]);
    if (state == CHECK::COMPLETE_FILE_VALID) {
      // A second item with the same destination does not get in again, so neither the count nor
      // the bytes are added twice.
      if (finish_map_.insert(entry.id).second) {
        ++finish_count;
        finish_downloading_size_ = saturating_add(finish_downloading_size_, found.checked->real_size);
      }
      continue;
    }
    // Items with a shared destination all stay in this list, while unfinished_ids counts them
    // once. At submission the later one finds the existing task or the finished id.
    unfinished_file_list_.push_back(item);
    unfinished_ids.insert(id);
    // The ids for the notification leave out a file whose temporary is already whole: it still has
    // to be finished, but there is nothing left to download.
    if (state != CHECK::DOWNLOADING_FILE_VALID) ids_to_download_.push_back(id_text);
    // Files that failed their check are deleted before the start, the finished one or the
    // temporary, so that no download builds on their content.
    if (state == CHECK::COMPLETE_FILE_INVALID) removals.push(item["_mv_ext"]["ex_complete_path"]);
    if (state == CHECK::DOWNLOADING_FILE_INVALID) removals.push(item["_mv_ext"]["ex_tmp_path"]);
  }
  // The total uses distinct destinations. Two finished files, two items sharing one unfinished
  // destination and one refused item make 2 + 1 + 1 = 4. The refused one never finishes, so the
  // count cannot reach 4 and the list cannot pass for complete.
  download_state_.set("finish_count", download_state_["finish_count"].integer_or(0) + finish_count);
  total_task_count_ =
      download_state_["finish_count"].integer_or(0) + int64_t(unfinished_ids.size()) + refused;
  _update_downloading_size(finish_downloading_size_);
  finish_check(md5_map, removals, done);
}

void MivoHttpDownloadMultiTask::finish_check(const Value& md5_map, const Value& removals, CheckDone done) {
  // Set before the answer, because the commands that continue from there decide by it whether
  // another check is needed.
  checked_ = true;
  const std::string tag = file_ext_["tag"].has_text() ? file_ext_["tag"].text() : "default";
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  // The last step of every check, with or without a removal: the digests are saved, then the
  // waiting command goes on.
  const auto answer = [weak, md5_map, tag, done] {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task) return;
    task->model_.save_file_list_md5(tag, md5_map);
    done();
  };
  if (removals.empty()) {
    log_warn("no complete_invalid_file_list, now directly callback complete");
    return answer();
  }
  log_warn("complete_invalid_file_list > 0, need wait for remove");
  const int64_t count = static_cast<int64_t>(removals.size());
  // The command goes on only once the removal has answered, whatever its outcome, so that a
  // deletion does not meet a file being written anew.
  sdk().use<StorageGuard>().batch_remove(
      removals,
      [weak, answer, count](Args) {
        // The task is locked again afterwards, since the continued command may have dropped the
        // last reference to it.
        answer();
        if (const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock()) {
          task->sdk().use<HttpDownloadStat>().stat_action("mivo_multi_http_download",
                                                          "checked_invalid_list_size", count, map());
        }
      },
      kRemover);
}

// --- Starting ---

void MivoHttpDownloadMultiTask::_inner_start_download(const std::string& event) {
  // Takes the machine's current state as the origin of the transition, since a first start can
  // come from idle or from stopped. The event is released in both branches, after the first batch
  // was submitted.
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  _check_all_file_state([weak, event] {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task) return;
    if (task->unfinished_file_list_.empty()) {
      task->fsm_.transition(task->fsm_.current(), "complete");
    } else {
      // Comes before the transition, because entering "downloading" already sends a forced
      // progress that may be presented.
      task->_setup_notification_present_progress_info();
      task->fsm_.transition(task->fsm_.current(), "downloading");
      task->begin_downloading();
    }
    task->release(event);
  });
}

void MivoHttpDownloadMultiTask::begin_downloading() {
  // A stop left the flag set; with it still on, a submission would end after its first file.
  // Leftover requests of an earlier run are dropped as well.
  is_submit_schedule_cancelled_ = false;
  chained_requests_ = 0;
  // With a batch of 3 and 10 files, three start here and each one that completes asks for the
  // next. When everything is to be submitted, the timer takes over instead and completions ask for
  // nothing.
  _inner_submit_remain_tasks(rule_.first_batch, SubmitType::kTaskCount);
  run_chained_requests();  // Files that finished while the first batch was submitted.
  if (rule_.submit_all) _inner_schedule_batch_submit_all_remain_tasks();
}

void MivoHttpDownloadMultiTask::_start_download_for_resume() {
  // Rebuilds the unfinished list from memory: what is in finish_map_ is left out, the disk is not
  // asked again, and tasks kept in multi_tasks_ are used again at submission. An item without an
  // id is refused or new; if none can be made, the empty id is not among the finished ones and the
  // item stays in the list.
  unfinished_file_list_.clear();
  int refusal_code = 0;  // A refused item fails at submission.
  std::string refusal;
  for (const Value& item : items_of(file_list_)) {
    std::string id = item["task_id"].text_or("");
    if (id.empty()) id = item_task_id(item["path"].text_or(""), item, refusal_code, refusal);
    if (!finish_map_.contains(std::string_view(id))) unfinished_file_list_.push_back(item);
  }
  current_downloading_unfinish_index_ = 0;
  fsm_.transition("stopped", "downloading");
  begin_downloading();
}

void MivoHttpDownloadMultiTask::_start_download_for_reset() {
  // Every item counts as unfinished, without a disk check: the list comes from idle, where
  // enter_idle has emptied finish_map_, and after a removal. The ids may still be on the items
  // from an earlier check and are worked out only where they are missing.
  unfinished_file_list_ = items_of(file_list_);
  current_downloading_unfinish_index_ = 0;
  ids_to_download_.clear();
  std::unordered_set<std::string> ids;
  ids.reserve(unfinished_file_list_.size());
  int64_t refused = 0;
  int refusal_code = 0;
  std::string refusal;
  for (const Value& item : unfinished_file_list_) {
    std::string id = item["task_id"].text_or("");
    if (id.empty()) id = item_task_id(item["path"].text_or(""), item, refusal_code, refusal);
    if (id.empty()) {
      ++refused;  // Fails at submission; the list is not complete without it.
      continue;
    }
    ids_to_download_.push_back(Value(std::string_view(id)));
    ids.insert(std::move(id));
  }
  // Distinct destinations plus refused items, as in the file check, so that on_file_state can
  // compare the finished count with it.
  total_task_count_ = static_cast<int64_t>(ids.size()) + refused;
  _setup_notification_present_progress_info();
  fsm_.transition("idle", "downloading");
  begin_downloading();
}

// --- Submission ---

bool MivoHttpDownloadMultiTask::_inner_submit_remain_tasks(int64_t limit, SubmitType type) {
  // Starts files from where the last call ended and tells whether any are left. The index is the
  // position of the last item taken, counted from 1: at 2 of 5, the next is position 3, which is
  // element 2 of the vector. `limit` is a number of files or a time in milliseconds, depending on
  // the type.
  const int64_t count = static_cast<int64_t>(unfinished_file_list_.size());
  if (current_downloading_unfinish_index_ + 1 > count) return false;
  _set_single_download_log_level();
  ServerTime& clock = sdk().use<ServerTime>();
  const double begin = clock.system_clock();
  int64_t started = 0;
  // Starting a file can finish or fail it within the call, and a listener told of that may let go
  // of this task.
  const std::shared_ptr<MivoHttpDownloadMultiTask> alive = shared_from_this();
  // While set, a file that completes within start_download only leaves a request behind instead of
  // entering this method again.
  submitting_ = true;
  for (int64_t position = current_downloading_unfinish_index_ + 1; position <= count; ++position) {
    // At least one file is started by each call that finds one, even when the time is already used
    // up; a very small budget would otherwise never get through the list.
    const bool may_go_on =
        type == SubmitType::kTaskCount ? started < limit : clock.system_clock() - begin < double(limit);
    if (started > 0 && !may_go_on) break;
    if (is_submit_schedule_cancelled_ && started > 0) break;
    const Value item = unfinished_file_list_[static_cast<size_t>(position - 1)];
    // Moved on before the start, so that whatever runs inside it sees this item as taken.
    current_downloading_unfinish_index_ = position;
    // Happens when an item shares its destination with one that has finished meanwhile. It is
    // passed over without counting against the limit.
    if (finish_map_.contains(item["task_id"].view())) continue;
    int code = 0;
    std::string message;
    const std::shared_ptr<MivoHttpDownloadTask> single = _get_task_with_file_item(item, code, message);
    if (!single) {
      // Has to be reset on this way out too; left on, it would keep later completions from
      // starting the next file.
      submitting_ = false;
      log_warn("_create_task_with_file_item failed, item:", item["path"]);
      sdk().use<HttpDownloadStat>().stat_action_fail("mivo_multi_http_download",
                                                     "multi_unfinish_task_create_failed",
                                                     concat(code, "-", message), item["path"]);
      _on_download_failed(code, message);
      return false;
    }
    ++started;
    single->start_download();
    // The started file may have failed or completed the list within the call; the record then no
    // longer says downloading.
    if (!is_downloading()) break;
  }
  submitting_ = false;
  const bool remains = current_downloading_unfinish_index_ < count;
  if (!remains || current_downloading_unfinish_index_ % kLogEvery == 0) {
    log_debug("submit cost ms:", clock.system_clock() - begin, ", started:", started,
              ", position:", current_downloading_unfinish_index_, "/", count);
  }
  return remains;
}

void MivoHttpDownloadMultiTask::_inner_start_next_download_task() {
  // When the timer submits the whole list, a finished file does not have to bring the next one;
  // after a stop, none may be started.
  if (is_submit_schedule_cancelled_ || rule_.submit_all) return;
  ++chained_requests_;
  // Inside a submission its caller starts it; nesting would grow the stack with every file.
  if (!submitting_) run_chained_requests();
}

void MivoHttpDownloadMultiTask::run_chained_requests() {
  // A loop in place of recursion: if the one file started here completes at once, its request
  // raises the counter from 0 back to 1 and the next round serves it, at the same stack depth.
  while (chained_requests_ > 0 && !is_submit_schedule_cancelled_ && is_downloading()) {
    --chained_requests_;
    if (!_inner_submit_remain_tasks(1, SubmitType::kTaskCount)) break;
  }
  // Requests that can no longer be served, because the list ran out or was stopped, do not wait
  // for a later run.
  chained_requests_ = 0;
}

void MivoHttpDownloadMultiTask::_inner_schedule_batch_submit_all_remain_tasks() {
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  // A single shot that is set again only after its submission has returned with items left, so two
  // submissions do not overlap however long one takes. It ends by itself when the list is through,
  // stopped or no longer in "downloading".
  sdk().use<Timer>().once(timer_schedule_strategy_.interval, [weak] {
    const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
    if (!task || !task->fsm_.is(STATE::DOWNLOADING) || task->is_submit_schedule_cancelled_) return;
    const TimerStrategy& strategy = task->timer_schedule_strategy_;
    if (task->_inner_submit_remain_tasks(strategy.value, strategy.type))
      task->_inner_schedule_batch_submit_all_remain_tasks();
  });
}

std::shared_ptr<MivoHttpDownloadTask> MivoHttpDownloadMultiTask::_get_task_with_file_item(
    const Value& item, int& code, std::string& message) {
  // Gives the task for an item: the live one for its id, or a new one whose id, paths and check
  // result are handed over so that the single-file model need not work them out again. On a null
  // result, code and message hold the reason and the caller fails the list.
  Value id_text = item["task_id"];
  const std::string_view known_id = id_text.view();
  // After a stop and a resume this is the usual way: the stopped task is found and started again.
  if (const auto live = multi_tasks_.find(known_id); !known_id.empty() && live != multi_tasks_.end())
    return live->second;
  if (!item["path"].has_text() || base_url_.empty()) {
    log_warn("_get_task_with_file_item failed, file path or base_url is nil");
    code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS;
    message = "base_url and path should not be nil";
    return nullptr;
  }
  const Value record = item_record(item);
  // An item that no check has given an id, or that was refused there. The id is stored in the item
  // for next time, and the live tasks are asked once more, as another item may already be
  // downloading to the same destination.
  if (known_id.empty()) {
    const std::string id = item_task_id(item["path"].text(), record, code, message);
    if (id.empty()) return nullptr;
    id_text = Value(std::string_view(id));
    item.set("task_id", id_text);
    if (const auto live = multi_tasks_.find(id_text.view()); live != multi_tasks_.end()) return live->second;
  }
  const std::string_view id = id_text.view();
  const Value backups = file_ext_["backup_urls"];
  // Each backup base is joined with the same item path, with the separators between them cut to
  // one: "mirror/" and "/a/b.zip" give "mirror/a/b.zip".
  if (backups.is_table() && !backups.empty()) {
    const std::string path = Path::trim_begin_separator(item["path"].text());
    const Value urls = list();
    for (const Value& base : backups.items()) urls.push(Path::trim_separators(to_text(base)) + "/" + path);
    record.set("backup_urls", urls);
  }
  // Done once, at the first file created. The files share these options: the list keeps its own
  // statistics, and their records are read in place instead of copied.
  if (!std::exchange(single_opts_set_, true)) {
    opts_.update(map(
        {{"disable_stat", true}, {"disable_deepcopy_result", true}, {"disable_cache_task_instance", true}}));
  }
  // Normally filled by the file check. After a reset without one, or for an item refused there,
  // the paths are worked out now and kept for the next run.
  auto known = task_id_init_info_map_.find(id);
  if (known == task_id_init_info_map_.end() || !known->second->found.paths) {
    // An item that brings its own id has had no step that catches its destination's assertion: it is refused
    // here.
    bool asserted = false;
    auto made = std::make_shared<Prepared>();
    HttpFileTask::Paths paths;
    const bool listed = unless_asserted(
        [&] { return single_model_.list_file_paths(item["path"].text(), record, opts_, paths); },
        [&](std::string_view assertion) {
          asserted = true;
          code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS;
          message = assertion;
          return false;
        });
    if (asserted) return nullptr;
    // A refused destination has no paths: its creation below answers the refusal.
    if (listed) made->found.paths = std::move(paths);
    if (known == task_id_init_info_map_.end()) {
      known = task_id_init_info_map_.emplace(id_text, std::move(made)).first;
    } else {
      known->second = std::move(made);
    }
  }
  const std::shared_ptr<const Prepared> prepared = known->second;
  // The file tells this task what its listeners would have heard, without a record for them.
  item_url_into(url_, base_url_, item);
  // The listeners stay empty because the owner given in the link hears of state and progress
  // instead. The last argument shares ownership of the whole Prepared while pointing at its
  // `found`, so a later check that replaces the map entry does not free what this file still uses.
  const MivoHttpDownloadModel::Creation created = single_model_.create_task_with_init_params(
      url_, record, opts_, {}, {}, Value(),
      {.owner = std::shared_ptr<HttpFileTask::Owner>(shared_from_this()), .item = item, .id = id_text},
      std::shared_ptr<const HttpFileTask::Found>(prepared, &prepared->found));
  if (!created.task) {
    code = created.code;
    message = created.message;
    return nullptr;
  }
  // Kept under its id until the file completes, which is how a stop finds the running files and a
  // resume the stopped ones.
  spare_task_.assign(multi_tasks_, id_text, created.task);
  return created.task;
}

// --- Single-file events ---

void MivoHttpDownloadMultiTask::on_file_state(const Value& item, const Value& id,
                                              const HttpFileTask::Status& status) {
  // Just two states matter to the list: one failed file fails all of it, and a complete one moves
  // the sums on. The others are visible through the progress.
  if (status.state == STATE::FAILED)
    return _on_download_failed(status.err_code, status.err_msg ? Value(*status.err_msg) : Value());
  if (status.state != STATE::COMPLETE) return;
  const std::shared_ptr<MivoHttpDownloadMultiTask> alive = shared_from_this();
  // The bytes received so far leave the unfinished sum before the whole size joins the finished
  // one; the file would otherwise count twice.
  _update_unfinished_downloading_size(id, std::nullopt);
  if (const auto live = multi_tasks_.find(id.view()); live != multi_tasks_.end())
    spare_task_.erase(multi_tasks_, live);
  // Guards against a second report for the same id. The size stated in the list is preferred, and
  // the one the file reports is used when the list has none.
  if (finish_map_.insert(id).second) {
    download_state_.set("finish_count", download_state_["finish_count"].integer_or(0) + 1);
    const int64_t size = number_of(item["size"]);
    finish_downloading_size_ = saturating_add(finish_downloading_size_, size > 0 ? size : status.size);
  }
  _update_downloading_size(saturating_add(finish_downloading_size_, unfinished_downloading_size_));
  download_state_.set("last_finish_item", item);
  _notify_download_progress_changed(/*force=*/false);
  // The last file completes the list; any earlier one asks for the next.
  if (download_state_["finish_count"].integer_or(0) >= total_task_count_) {
    fsm_.transition(fsm_.current(), "complete");
    return;
  }
  _inner_start_next_download_task();
}

void MivoHttpDownloadMultiTask::on_file_progress(const Value& id, int64_t received) {
  // Late progress is dropped once the record has left downloading or while a stop is being carried
  // out, so the figures stand still.
  if (!is_downloading() || fsm_.current_event() == "stop_download") return;
  const int64_t sum = _update_unfinished_downloading_size(id, received);
  _update_downloading_size(saturating_add(finish_downloading_size_, sum));
  _notify_download_progress_changed(/*force=*/false);
}

void MivoHttpDownloadMultiTask::_on_download_failed(const Value& code, const Value& msg) {
  // The record is set first: submission and progress end at once, and enter_stopped later finds
  // the code and keeps the failure. Then the list is stopped like on command. The transition in
  // the callback also takes the machine out of "downloading" when that stop fails, since on_stop
  // moves it only on success.
  download_state_.update(map({{"err_code", code.or_else(0)}, {"err_msg", msg}, {"state", STATE::FAILED}}));
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  stop_download([weak](Args) {
    if (const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock()) {
      task->fsm_.transition(task->fsm_.current(), "stopped");
    }
  });
}

std::vector<std::pair<Value, std::shared_ptr<MivoHttpDownloadTask>>> MivoHttpDownloadMultiTask::tasks_by_id()
    const {
  // A snapshot that also holds references: a file that finishes while the caller walks over it
  // leaves multi_tasks_, yet neither the loop nor the file's task is disturbed. Sorting makes the
  // order depend on the ids alone.
  std::vector<std::pair<Value, std::shared_ptr<MivoHttpDownloadTask>>> tasks(multi_tasks_.begin(),
                                                                             multi_tasks_.end());
  std::sort(tasks.begin(), tasks.end(),
            [](const auto& a, const auto& b) { return a.first.view() < b.first.view(); });
  return tasks;
}

void MivoHttpDownloadMultiTask::_do_stop_download_task(std::function<void(bool)> done) {
  // Set before any file is stopped, so that one finishing meanwhile, or the timer, does not start
  // another.
  is_submit_schedule_cancelled_ = true;
  std::vector<std::shared_ptr<MivoHttpDownloadTask>> running;
  const Value ids = list();
  for (const auto& [id, single] : tasks_by_id()) {
    if (!single->is_downloading()) continue;
    running.push_back(single);
    ids.push(id);
  }
  // With nothing running the stop has already succeeded, and `done` is called before this method
  // returns.
  if (running.empty()) return done(true);
  Sdk& sdk = this->sdk();
  const double begin = sdk.use<ServerTime>().system_clock();
  const auto report = [&sdk, begin, count = running.size()] {
    sdk.use<HttpDownloadStat>().stat_action("mivo_multi_http_download_stop", to_text(int64_t(count)),
                                            to_text(int64_t(sdk.use<ServerTime>().system_clock() - begin)),
                                            map());
  };
  // A host that can stop many at once gets all the ids in one call. The single-file tasks see no
  // stop command of their own then, so their machines are moved by hand, and only when the whole
  // batch succeeded.
  if (sdk.use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_BATCH_STOP)) {
    sdk.use<HttpTransport>().process_stop(ids, map(), [running, report, done](const Value& succ) {
      if (succ.truthy()) {
        for (auto single = running.rbegin(); single != running.rend(); ++single) {
          (*single)->_fsm_transition_to("downloading", "stopped");
        }
      }
      report();
      done(succ.truthy());
    });
    return;
  }
  // The tally holds the files until every stop has answered: a file that finishes meanwhile leaves the list,
  // and a file freed before its stop's answer would never give it.
  struct Tally {
    size_t answered = 0;
    bool all_ok = true;
    std::vector<std::shared_ptr<MivoHttpDownloadTask>> stopping;
  };
  auto tally = std::make_shared<Tally>(Tally{.stopping = running});
  for (auto single = running.rbegin(); single != running.rend(); ++single) {
    const std::string id = (*single)->task_id();
    (*single)->stop_download([&sdk, tally, id, total = running.size(), report, done](const Value& ok) {
      if (ok.truthy()) {
        sdk.use<HttpTransport>().unregister_progress_cb(id);
      } else {
        tally->all_ok = false;
      }
      // The answer that brings the count to the total reports for all of them; one refusal among
      // them makes the whole stop fail.
      if (++tally->answered == total) {
        // Breaks the circle of tally, file tasks and their callbacks, while the local variable
        // keeps the files alive until this callback has ended.
        const auto stopped = std::exchange(tally->stopping, {});
        report();
        done(tally->all_ok);
      }
    });
  }
}

void MivoHttpDownloadMultiTask::_inner_remove_download(std::function<void(bool, int, std::string)> done) {
  if (total_list_count_ == 0) return done(true, 0, "");
  _set_single_download_log_level();
  const Value paths = list();
  for (const Value& item : items_of(file_list_)) {
    // A finished item loses its complete file, any other its temporary. Both paths come from the
    // full check; a refused item has none and is passed over, since nothing was written for it.
    const bool finished = finish_map_.contains(item["task_id"].view());
    const Value path = item["_mv_ext"][finished ? "ex_complete_path" : "ex_tmp_path"];
    if (!path.has_text()) {
      log_warn(finished ? "_inner_remove_download could not find complete path for item:"
                        : "_inner_remove_download could not find temp path for item:",
               item["name"]);
      continue;
    }
    paths.push(path);
  }
  Sdk& sdk = this->sdk();
  const double begin = sdk.use<ServerTime>().system_clock();
  const std::weak_ptr<MivoHttpDownloadMultiTask> weak = weak_from_this();
  sdk.use<StorageGuard>().batch_remove(
      paths,
      [weak, done, begin, paths](bool ok, Args rest) {
        const std::shared_ptr<MivoHttpDownloadMultiTask> task = weak.lock();
        if (!task) return;
        Sdk& sdk = task->sdk();
        // A path that is not there is no failure: an item never started has no temporary file. A failure
        // that names no path may concern any of them.
        bool still_there = false;
        // A reported failure counts only if one of its files still exists. For three paths of
        // which one was never created, the guard may report a failure, but when none is found on
        // disk the removal succeeded. Once one is found, the rest are not asked for.
        if (!ok) {
          if (rest[2].is_map()) {
            for (const auto& [path, failure] : rest[2].entries())
              still_there = still_there || sdk.use<File>().exists_fullpath(to_text(path));
          } else {
            for (const Value& path : paths.items())
              still_there = still_there || sdk.use<File>().exists_fullpath(path.text());
          }
        }
        if (!ok) task->log_warn("_inner_remove_download failed, code:", rest[0], ", msg:", rest[1]);
        // The single-file tasks go to idle in either case, so that a later start begins them anew.
        for (const auto& [id, single] : task->tasks_by_id()) single->_fsm_transition_to("", "idle");
        sdk.use<HttpDownloadStat>().stat_action(
            "mivo_multi_http_download_rm", to_text(task->total_list_count_),
            to_text(int64_t(sdk.use<ServerTime>().system_clock() - begin)), map());
        done(!still_there, still_there ? DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED : 0,
             still_there ? to_text(rest[1]) : "");
      },
      kRemover);
}

// --- Sizes and notifications ---

int64_t MivoHttpDownloadMultiTask::_update_unfinished_downloading_size(const Value& id,
                                                                       std::optional<int64_t> received) {
  // Keeps a running sum, so that progress on one file does not add up the whole list again; at 0
  // it is built from the stored entries. A file going from 300 to 500 bytes moves a sum of 1000 to
  // 1200, and one that begins again with fewer bytes lowers it. Without `received` the file's
  // share is taken out.
  if (unfinished_downloading_size_ == 0) {
    for (const auto& [_, bytes] : unfinished_task_downloading_sizes_)
      unfinished_downloading_size_ = saturating_add(unfinished_downloading_size_, bytes);
  }
  const auto known = unfinished_task_downloading_sizes_.find(id);
  if (!received) {
    if (known != unfinished_task_downloading_sizes_.end()) {
      unfinished_downloading_size_ = saturating_sub(unfinished_downloading_size_, known->second);
      spare_size_.erase(unfinished_task_downloading_sizes_, known);
    }
  } else if (known == unfinished_task_downloading_sizes_.end()) {
    spare_size_.insert_new(unfinished_task_downloading_sizes_, id, *received);
    unfinished_downloading_size_ = saturating_add(unfinished_downloading_size_, *received);
  } else {
    unfinished_downloading_size_ =
        saturating_add(unfinished_downloading_size_, saturating_sub(*received, known->second));
    known->second = *received;
  }
  return unfinished_downloading_size_;
}

void MivoHttpDownloadMultiTask::_update_downloading_size(int64_t size) {
  // Without a stated total the percentage stays 0, however much has arrived. Before the
  // initialization has set the begin time, the duration is left as it is.
  const int64_t total = number_of(download_state_["total_size"]);
  const int64_t percent = whole_percent(size, total);
  if (download_begin_time_ <= 0) {
    return download_state_.put_all({{keys_.percent, percent}, {keys_.downloading_size, size}});
  }
  // This run's seconds, plus those stored by earlier runs of the same list.
  const double duration =
      double(sdk().use<ServerTime>().time() - download_begin_time_) + last_total_duration_;
  download_state_.put_all(
      {{keys_.percent, percent}, {keys_.downloading_size, size}, {keys_.duration, duration}});
}

void MivoHttpDownloadMultiTask::_notify_download_state_changed() {
  if (!initted_) return log_debug("skip notify while initting");
  const std::string state = download_state_["state"].text_or("");
  // Compares with the state announced last, not with the machine's, so a repeated notification, as
  // for a start while downloading, carries false.
  download_state_.set("state_changed", last_download_state_ != state);
  last_download_state_ = state;
  const std::shared_ptr<MivoHttpDownloadMultiTask> alive = shared_from_this();
  // A complete list needs no carried seconds; left in place, they would be added to the next
  // download with the same key.
  if (state == STATE::COMPLETE) sdk().use<DownloadDurations>().remove(duration_key());
  sdk().use<HttpDownloadStat>().stat_multi_download_state(download_state_, model_name_);
  sdk().use<Topics>().publish(topic::download::DOWNLOAD_MULTI_TASK_STATE_CHANGED, model_name_, tag_,
                              download_state_);
  state_listener_(state, download_state_);
}

void MivoHttpDownloadMultiTask::_notify_download_progress_changed(bool force) {
  if (!initted_) return;
  ServerTime& clock = sdk().use<ServerTime>();
  // A forced notification passes the interval and does not restart it. The interval must be
  // exceeded, not just reached: with 500 ms and a last notice at 1000, progress at 1500 is dropped
  // and at 1501 sent.
  if (!force) {
    const double interval = progress_interval_millis(opts_["progress_notify_interval_millis"],
                                                     config("progress_notify_interval_millis"),
                                                     DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS);
    const double now = clock.system_clock();
    if (now - last_noti_clock_ <= interval) return;
    last_noti_clock_ = now;
  }
  if (is_downloading()) {
    const int64_t speed = sdk().use<HttpResUtils>().check_download_speed(
        model_task_name(), download_state_["downloading_size"], download_state_["total_size"]);
    // A negative speed means there is no new measurement, and the previous value stays in the
    // record.
    if (speed >= 0) download_state_.set("speed", speed);
  } else {
    download_state_.set("speed", 0);
  }
  const Value progress = map({{"total_size", download_state_["total_size"]},
                              {"downloading_size", download_state_["downloading_size"]},
                              {"percent", download_state_["percent"]},
                              {"total_count", total_task_count_},
                              {"finish_count", download_state_["finish_count"]},
                              {"last_finish_item", download_state_["last_finish_item"]},
                              {"speed", download_state_["speed"]},
                              {"tag", tag_}});
  const int64_t percent = download_state_["percent"].integer_or(0);
  // Each percentage is handled once, when it first appears: 20 is reported, 21 saves the duration
  // and 30 does both. A jump from 8 to 11 does neither, so an interrupted list may lose the
  // seconds since the last save.
  if (percent != last_stat_percent_) {
    last_stat_percent_ = percent;
    if (percent % 10 == 0)
      sdk().use<HttpDownloadStat>().stat_multi_download_state(download_state_, model_name_);
    if (percent % 3 == 0)
      sdk().use<DownloadDurations>().set(duration_key(), download_state_["duration"].number_or(0));
  }
  // The listener may drop the task, and the topic and the notification still come after it.
  const std::shared_ptr<MivoHttpDownloadMultiTask> alive = shared_from_this();
  progress_listener_(progress);
  sdk().use<Topics>().publish(topic::download::DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED, model_name_,
                              tag_, progress);
  const Value state = download_state_["state"];
  // When the host updates the notification itself and the whole list is submitted to it,
  // presenting from here is left out; _setup_notification_present_progress_info has given it the
  // ids for that.
  const bool native_only =
      sdk().use<HostCalls>().is_support_function(FEATURE::SUPPORT_PROGRESS_NOTIFICATION_NATIVE_ONLY);
  if (_need_present_notification_progress() && (!native_only || !rule_.submit_all) &&
      state != STATE::UNKNOWN && state != STATE::IDLE) {
    sdk().use<AndroidNotifPresenter>().present_download_progress(present_record());
  }
}

bool MivoHttpDownloadMultiTask::_need_present_notification_progress() const {
  // The caller's choice comes first, then the configuration's; without either, the lists that
  // count as background ones show a notification.
  if (foreground_notification_enabled_) return *foreground_notification_enabled_;
  if (const std::optional<bool> configured = boolean_of(config("foreground_notification_enabled")))
    return *configured;
  return rule_.background;
}

Value MivoHttpDownloadMultiTask::present_record() const {
  // Lets one notification span several downloads. With 300 bytes finished before, a base total of
  // 1000 and 200 bytes of this list, it shows 500 of 1000 and 50 percent. The base total replaces
  // this list's own and is not added to it; without a positive total, the list's own percentage is
  // shown.
  const int64_t done = saturating_add(number_of(notification_present_ext_["base_finish_downloading_size"]),
                                      number_of(download_state_["downloading_size"]));
  const Value base_total = notification_present_ext_["base_total_size"];
  const int64_t total =
      base_total.is_nil() ? number_of(download_state_["total_size"]) : number_of(base_total);
  return map({{"downloading_size", done},
              {"total_size", total},
              {"progress", total > 0 ? whole_percent(done, total) : download_state_["percent"].integer_or(0)},
              {"speed", download_state_["speed"].or_else(0)},
              {"state", download_state_["state"]}});
}

void MivoHttpDownloadMultiTask::_setup_notification_present_progress_info() {
  // Only a list submitted as a whole is announced in advance, with the figures so far and the ids
  // still to download. The ids are the keys of a map, so items sharing a destination count once.
  if (!_need_present_notification_progress() || !rule_.submit_all) return;
  const Value ids = map_with_room(ids_to_download_.size());
  for (const Value& id : ids_to_download_) ids.put(id, true);
  sdk().use<AndroidNotifPresenter>().setup_passive_mode_progress_presenter_info(
      present_record(), map({{"task_ids", ids}}), map({{"native_update_only", true}}));
}

}  // namespace vuvodez
