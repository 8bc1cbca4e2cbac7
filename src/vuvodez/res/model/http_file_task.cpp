/*
 * Takes one download from a first look at the disk to a finished file under its final name.
 * Commands become events that Machine runs one after another; a handler moves the state, and the
 * enter function of the new state rewrites status_, refreshes the live record and notifies.
 * Transfers answer through callbacks that hold a weak pointer and a mark of stint_, so an answer
 * from before the task left downloading is dropped. Progress, verification and retries run from
 * those callbacks, outside the event queue. The initial check runs inside create, before commands
 * can arrive, and notifications stay off until it has ended.
 */
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/libs/path.h"

#include <algorithm>
#include <array>
#include <limits>

#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/download_stat.h"
#include "vuvodez/res/model/http_download_model.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

namespace {

namespace CHECK = DOWNLOAD_CHECK_STATE;
namespace STATE = DOWNLOAD_STATE;
using Outcome = StateMachine::Outcome;

constexpr std::string_view kModuleTag = "http_down_task";
// A fixed wait: it does not grow with the number of failed attempts.
constexpr Seconds kRetryDelay{1};
constexpr int kThreadCount = 5;
// Handed on as the fallback for max_retry_times, after the task's own option and the model's
// configuration.
constexpr int kDefaultRetries = 3;
constexpr std::string_view kCancelled = "download cancelled";
// Who asks the storage guard when a download removes or replaces its files.
constexpr std::string_view kRemover = "download task";

}  // namespace

// Single-file and multi-file tasks accept the same events in the same states.
const std::shared_ptr<const StateMachine::Definition>& download_task_definition() {
  // Each pair is an event and a state that accepts it. Machine::can below repeats this table by
  // hand as a switch, so a change to one has to be made in the other. The definition is built at
  // the first call and shared from then on.
  static const auto kDefinition = std::make_shared<const StateMachine::Definition>(
      StateMachine::Definition{.initial = "idle",
                               .events = {{"init", "idle"},
                                          {"init_succ", "idle"},
                                          {"init_succ", "stopped"},
                                          {"init_succ", "complete"},
                                          {"start_download", "idle"},
                                          {"start_download", "stopped"},
                                          {"start_download", "downloading"},
                                          {"start_download", "complete"},
                                          {"resume_download", "stopped"},
                                          {"stop_download", "idle"},
                                          {"stop_download", "stopped"},
                                          {"stop_download", "downloading"},
                                          {"stop_download", "complete"},
                                          {"reset_download", "idle"},
                                          {"reset_download", "stopped"},
                                          {"reset_download", "downloading"},
                                          {"reset_download", "complete"},
                                          {"remove_download", "idle"},
                                          {"remove_download", "stopped"},
                                          {"remove_download", "downloading"},
                                          {"remove_download", "complete"}}});
  return kDefinition;
}

namespace {

// A size or offset that a list, the host or a stored record gives; 0, unknown, when it is none.
int64_t number_of(const Value& value) { return read_size(value).value_or(0); }

bool has_md5(const Value& file_ext) { return file_ext["md5"].has_text(); }

// A text kept as it is, shared with the record it came from; anything else as an empty text.
Value text_of(const Value& value) { return value.is_text() ? value : Value(std::string_view()); }

// The whole total of a response, of its content range and length: T of "bytes a-b/T", 0 for "/*", else the
// body length.
int64_t complete_size_of(const Value& range, const Value& length) {
  // A range with a slash decides alone, even when its total is unknown. In a partial answer the
  // content length counts just the part being sent: "bytes 400-999/1000" gives 1000, where the
  // length would give 600 and the partial file would later look too long.
  if (range.is_text()) {
    const size_t slash = range.text().rfind('/');
    if (slash != std::string::npos) return number_of(Value(range.text().substr(slash + 1)));
  }
  return number_of(length);
}

// The values of the given keys of a record, nil where it has none, as a lookup of each would give them. One
// walk over a map whose keys are texts finds them all, where a search for each missing key would walk a flat
// map whole; any other table is looked up key by key.
template <size_t N>
void read_keys(const Value& record, const std::string_view (&keys)[N], std::array<Value, N>& values) {
  // The walk keeps the first slot whose name matches, so the names in keys should differ from one
  // another.
  const bool walked = record.all_text_entries([&keys, &values](const Value& key, const Value& value) {
    const std::string_view name = key.view();
    for (size_t at = 0; at < N; ++at) {
      if (keys[at] == name) {
        values[at] = value;
        break;
      }
    }
    return true;
  });
  if (walked) return;
  // This assigns each slot, so anything that an unfinished walk had already stored is overwritten,
  // with nil where the record lacks the key.
  for (size_t at = 0; at < N; ++at) values[at] = record[keys[at]];
}

// The headers that a range record is made of, each under the names it is looked up by, in their order.
struct RangeHeaders {
  // The values index both kTexts and values, so the order here must be that of the texts below.
  // kNames comes last because it serves as their count.
  enum Name : uint8_t {
    kETag,
    kEtag,
    kEtagLower,
    kLastModified,
    kLastModifiedLower,
    kContentRange,
    kContentRangeLower,
    kContentLength,
    kContentLengthLower,
    kNames
  };
  static constexpr std::string_view kTexts[kNames] = {"ETag",          "Etag",           "etag",
                                                      "Last-Modified", "last-modified",  "Content-Range",
                                                      "content-range", "Content-Length", "content-length"};
  std::array<Value, kNames> values;

  explicit RangeHeaders(const Value& headers) { read_keys(headers, kTexts, values); }
  // Headers may arrive in several spellings; the order of the calls is the order of preference.
  Value etag() const { return values[kETag].or_else(values[kEtag]).or_else(values[kEtagLower]); }
  Value last_modified() const { return values[kLastModified].or_else(values[kLastModifiedLower]); }
  int64_t complete_size() const {
    return complete_size_of(values[kContentRange].or_else(values[kContentRangeLower]),
                            values[kContentLength].or_else(values[kContentLengthLower]));
  }
};

// The texts of a task's state record, made once for each Sdk: the records of a long list share them instead
// of each making its own, and fields named by them are put with one walk of the record.
class RecordTexts final : public Module {
 public:
  using Module::Module;
  // Includes failed, which is a state of the record but not of the machine: a failed task's
  // machine is in stopped.
  struct States {
    Value idle{STATE::IDLE}, downloading{STATE::DOWNLOADING}, stopped{STATE::STOPPED},
        complete{STATE::COMPLETE}, failed{STATE::FAILED};
  };
  struct Keys {
    Value state{"state"}, tag{"tag"}, url{"url"}, file_path{"file_path"}, temp_file_path{"temp_file_path"},
        size{"size"}, recv_bytes{"recv_bytes"}, percent{"percent"}, speed{"speed"}, err_code{"err_code"},
        err_msg{"err_msg"}, duration{"duration"}, task_id{"task_id"}, state_changed{"state_changed"};
  };
  const States states{};
  const Keys keys{};
};

// The twelve fields of a new record, the change mark of its notifications and an error message.
constexpr size_t kRecordFields = 14;

// The shared text of a DOWNLOAD_STATE value.
const Value& state_value(const RecordTexts::States& states, std::string_view state) {
  // A state that is none of the four compared here gets the text of idle.
  if (state == STATE::DOWNLOADING) return states.downloading;
  if (state == STATE::COMPLETE) return states.complete;
  if (state == STATE::STOPPED) return states.stopped;
  if (state == STATE::FAILED) return states.failed;
  return states.idle;
}

}  // namespace

template <class... Parts>
void HttpFileTask::log_debug(const Parts&... parts) const {
  // The level is compared first, so a suppressed line costs neither the tag nor the joining of its
  // parts.
  if (get_log_level() <= INNER_LOG_LEVEL::DEBUG) model_.sdk().use<Log>().debug(log_tag(), parts...);
}

template <class... Parts>
void HttpFileTask::log_warn(const Parts&... parts) const {
  if (get_log_level() <= INNER_LOG_LEVEL::WARN) model_.sdk().use<Log>().warn(log_tag(), parts...);
}

// Just stores what it is given. The rest of the set-up is in create, because queueing an event
// calls shared_from_this, which needs a shared_ptr that already owns the task. has_owner_ is
// settled here once: a task whose owner goes away later does not turn to its own listeners
// instead.
HttpFileTask::HttpFileTask(MivoHttpDownloadModel& model, std::string task_id, Value url, Value file_ext,
                           Value opts, Params params)
    : model_(model),
      task_id_(std::move(task_id)),
      url_(std::move(url)),
      file_ext_(std::move(file_ext)),
      opts_(std::move(opts)),
      init_check_params_(params.init_check_params),
      file_dest_info_(params.file_dest_info),
      found_(std::move(params.found)),
      state_listener_(std::move(params.download_state_listener)),
      progress_listener_(std::move(params.download_progress_listener)),
      link_(std::move(params.link)),
      has_owner_(!link_.owner.expired()) {}

// Builds the task, fills in what is derived from its records and runs the initial check. When it
// returns, the task has normally been through init and init_succ and is in idle, stopped or
// complete. Listeners were not told of that, so a caller that wants the result reads
// get_download_state.
std::shared_ptr<HttpFileTask> HttpFileTask::create(MivoHttpDownloadModel& model, std::string task_id,
                                                   Value url, const Value& file_ext, const Value& opts,
                                                   Params params) {
  // Anything that is not a map is replaced by an empty one, so later look-ups in file_ext_ and
  // opts_ have a map to search.
  auto task = std::make_shared<HttpFileTask>(model, std::move(task_id), std::move(url),
                                             file_ext.is_map() ? file_ext : map(),
                                             opts.is_map() ? opts : map(), std::move(params));
  HttpFileTask& self = *task;
  static constexpr std::string_view kExtKeys[] = {"tag", "size"};
  std::array<Value, 2> ext;
  read_keys(self.file_ext_, kExtKeys, ext);
  const Value& tag = ext[0];
  if (tag.has_text()) self.tag_ = tag.text();
  // A list hands its id's text over with the link; records and requests share it.
  const Value& given_id = self.link_.id;
  // The given text is shared just when it equals task_id_; otherwise records would carry an id
  // that differs from the one the transport and the range store are called with.
  self.task_id_text_ = given_id.is_text() && given_id.view() == self.task_id_
                           ? given_id
                           : Value(std::string_view(self.task_id_));
  self.model_task_name_ = concat(model.get_model_name(), "_", self.task_id_);
  // Paths that a list has already worked out take precedence as a group over the destination
  // record: the two sources are not mixed field by field, except that a missing temporary path is
  // worked out below.
  const Paths* listed = self.found_ && self.found_->paths ? &*self.found_->paths : nullptr;
  self.name_ = text_of(listed ? listed->name : self.file_dest_info_["name"]);
  self.dest_file_dir_ = text_of(listed ? listed->dest_file_dir : self.file_dest_info_["dest_file_dir"]);
  self.dest_file_path_ = text_of(listed ? listed->dest_file_path : self.file_dest_info_["dest_file_path"]);
  const Value temp = listed ? listed->file_temp_path : self.init_check_params_["file_temp_path"];
  self.temp_file_path_ =
      temp.has_text()
          ? temp
          : Value(static_get_download_temp_file_path(model, self.dest_file_dir_.view(), self.name_.view()));
  self.disable_deepcopy_result_ = self.opts_["disable_deepcopy_result"].is_true();
  const LocalInfo* local = self.found_ && self.found_->local ? &*self.found_->local : nullptr;
  // A digest supplied with the local information, even an empty text, means that the caller looks
  // after digests itself. rename_to_destination then leaves the model's digest store alone.
  self.invoker_managed_md5_data_ =
      local ? !local->md5.is_nil() : !self.init_check_params_["local_info"]["md5"].is_nil();
  self.debug_enable_ = self.config("debug_enable").is_true();
  // A first value from the request, 0 when unknown; on_init replaces it with the total that the
  // check arrives at.
  self.status_.size = number_of(ext[1]);
  // Comes last, because the event runs inside this call: on_init reads the paths, options and id
  // set above, and the debug switch decides whether the event is published.
  self.queue(Event::kInit, /*at_front=*/true);
  return task;
}

Value HttpFileTask::config(std::string_view key) const { return model_.get_global_config()[key]; }

HttpFileTask::TransferSwitches HttpFileTask::transfer_switches() const {
  // Each is the task's own option where that is a boolean, else the model's configuration, both read now,
  // as either may change during the task.
  static constexpr std::string_view kKeys[] = {"enable_download_range", "use_independent_pool",
                                               "enable_limit_speed"};
  std::array<Value, 3> own;
  read_keys(opts_, kKeys, own);
  std::array<Value, 3> configured;
  // The configuration is fetched only if at least one option is missing or is not a boolean.
  if (!own[0].is_bool() || !own[1].is_bool() || !own[2].is_bool())
    read_keys(model_.get_global_config(), kKeys, configured);
  // An explicit false counts as a choice: with the option false and the configuration true the
  // switch is off. With the option absent the same configuration turns it on, and with neither set
  // it is off.
  const auto on = [&own, &configured](size_t at) {
    return own[at].is_bool() ? own[at].is_true() : configured[at].is_true();
  };
  return {.range = on(0), .independent_pool = on(1), .limit_speed = on(2)};
}

// --- The machine ---

namespace {
// Indexed by the State enumerator, both in current and in transition, so the order must match the
// enumerators. "failed" is left out on purpose of the lookup: it exists in status_.state alone,
// and a transition to that name would end in kUnnamed.
constexpr std::string_view kStateNames[] = {STATE::IDLE, STATE::DOWNLOADING, STATE::STOPPED, STATE::COMPLETE};
}  // namespace

std::string_view HttpFileTask::Machine::name_of(Event event) {
  switch (event) {
    case Event::kInit:
      return "init";
    case Event::kInitSucc:
      return "init_succ";
    case Event::kStart:
      return "start_download";
    case Event::kResume:
      return "resume_download";
    case Event::kStop:
      return "stop_download";
    case Event::kReset:
      return "reset_download";
    case Event::kRemove:
      return "remove_download";
  }
  return {};
}

std::optional<std::string_view> HttpFileTask::Machine::name_or_nil(std::optional<Event> event) {
  return event ? std::optional(name_of(*event)) : std::nullopt;
}

// For kUnnamed the view points into unnamed_, which a transition can rewrite; callers that keep
// the name across a transition copy it first.
std::string_view HttpFileTask::Machine::current() const {
  return state_ == State::kUnnamed ? std::string_view(unnamed_) : kStateNames[static_cast<size_t>(state_)];
}

template <class... Parts>
void HttpFileTask::Machine::log(const Parts&... parts) const {
  Sdk& sdk = task_.model_.sdk();
  // Checked before concat, so the joined text is built only when the machine's log is on.
  if (sdk.use<StateMachineLog>().is_on()) sdk.use<Log>().plain(concat(parts...));
}

// What download_task_definition allows in each state.
bool HttpFileTask::Machine::can(Event event) const {
  // Resume is accepted in stopped alone, as on_start queues it there. Init is accepted in idle
  // alone, and init_succ wherever the initial check can leave the machine. Stop, reset, remove and
  // start pass in all four named states, and their handlers sort out what to do.
  switch (state_) {
    case State::kIdle:
      return event != Event::kResume;
    case State::kStopped:
      return event != Event::kInit;
    case State::kDownloading:
      return event != Event::kInit && event != Event::kInitSucc && event != Event::kResume;
    case State::kComplete:
      return event != Event::kInit && event != Event::kResume;
    // A machine in an unnamed state refuses each event, and transition does not leave that state
    // either.
    case State::kUnnamed:
      break;
  }
  // Written directly to the log, whether or not the machine's own log is switched on.
  task_.model_.sdk().use<Log>().plain("can event check false, current:", current(),
                                      ", event:", name_of(event));
  return false;
}

// Runs the event at once if the machine is free, else stores it. While a handler runs,
// current_event_ is set, so an event queued from inside it waits until that handler is done
// instead of nesting. This is what lets a handler queue its own event again without recursion.
void HttpFileTask::Machine::enqueue_event(Event event, bool at_front, Args args) {
  const std::string_view name = name_of(event);
  log("enqueue_event, current_event:", name_or_nil(current_event_), ", enqueue event:", name);
  // An idle machine with nothing queued would take this event off the queue at once: it runs from here.
  const bool runs_now = !current_event_ && !head_;
  // A waiting submission takes its own Values, because it may run long after this call and its
  // args are over.
  if (!runs_now) push(Submission{event, Values(args)}, at_front);
  log("enqueue_event at queue ", at_front ? "front:" : "tail:", name);
  if (current_event_) {
    return log("enqueue_event has current event, wait for current event finish:", name_of(*current_event_));
  }
  log("enqueue_event no current event, try pick event from queue head");
  if (!runs_now) return on_event_finish();
  end_event(std::nullopt);
  // On true the event is over, and what its handler queued is run now. On false an asynchronous
  // handler is still at work: its event stays current and the queue waits for notify_async_finish.
  if (take(event, args)) release_queued();
}

void HttpFileTask::Machine::on_event_finish(std::optional<Event> event) {
  end_event(event);
  release_queued();
}

// head_ is the next event and queue_ holds those behind it, so a single waiting event does not
// touch the queue. With head A and queue B, putting C at the front gives head C and queue A, B;
// putting it at the tail gives head A and queue B, C. queue_ must be empty whenever head_ is.
void HttpFileTask::Machine::push(Submission submission, bool at_front) {
  if (!head_) {
    head_.emplace(std::move(submission));
  } else if (at_front) {
    queue_.insert(queue_.begin(), std::move(*head_));
    *head_ = std::move(submission);
  } else {
    queue_.push_back(std::move(submission));
  }
}

// Needs a head: it is dereferenced without a check, and release_queued tests it first.
HttpFileTask::Machine::Submission HttpFileTask::Machine::pop() {
  Submission next = std::move(*head_);
  if (queue_.empty()) {
    head_.reset();
  } else {
    *head_ = std::move(queue_.front());
    queue_.erase(queue_.begin());
  }
  return next;
}

// Runs waiting events in order until none is left or one goes asynchronous. The head is read
// afresh on each turn, because a handler may have put its follow-up event in front, and that one
// must run before commands that were already waiting.
void HttpFileTask::Machine::release_queued() {
  while (head_) {
    Submission next = pop();
    if (!take(next.event, next.params)) return;
  }
}

// Returns true when the next event may run, which includes an event that the state refuses: it is
// logged and dropped without a call to its callback. False leaves the event current.
bool HttpFileTask::Machine::take(Event event, Args args) {
  if (!can(event)) {
    task_.model_.sdk().use<Log>().plain("on_event_finish cannot process event, remove it:", name_of(event));
    return true;
  }
  log("on_event_finish process event:", name_of(event));
  // An asynchronous handler may have been answered before run returns, as when the host cannot
  // stop transfers. The queue has then already been carried on from inside that answer, and this
  // outer call just ends.
  if (!run(event, args)) return false;
  end_event(event);
  return true;
}

void HttpFileTask::Machine::end_event(std::optional<Event> event) {
  // An event given by name ends only itself, so a late finish of one event cannot release the
  // machine from another. Without a name, whatever is current ends.
  if (event && current_event_ != *event) return;
  log("on_event_finish：", name_or_nil(event));
  current_event_.reset();
}

// Whether the handler has finished the event.
bool HttpFileTask::Machine::run(Event event, Args args) {
  // A copy of the state at the start of the event. Handlers move the machine while they run, yet
  // they must choose their branch by where the event found it.
  const std::string from(current());
  log("on_event_begin: ", name_of(event));
  // Set before the handler is called, so that events queued by the handler or by listeners it
  // notifies are stored, not run inside it.
  current_event_ = event;
  // Held until the end of the event, as a listener may drop the last outside reference while the
  // handler is still using the task.
  const std::shared_ptr<HttpFileTask> task = task_.weak_from_this().lock();
  if (!task) return true;
  // Made where it is returned: the outcome is neither built empty nor moved.
  const StateMachine::Outcome outcome = [&] {
    switch (event) {
      case Event::kInit:
        return task->on_init();
      case Event::kInitSucc:
        // Opens the notifications. The transitions made by on_init came before this and were
        // therefore silent.
        task->initted_ = true;
        return StateMachine::sync();
      case Event::kStart:
        return task->on_start(from);
      case Event::kResume:
        return task->on_resume();
      case Event::kStop:
        return task->on_stop(from, args[0].callback());
      case Event::kReset:
        return task->on_reset(from, args[0].callback());
      case Event::kRemove:
        return task->on_remove(from, args[0].callback());
    }
    return StateMachine::Outcome();
  }();
  // Does nothing if the handler has itself moved the machine away from the state it started in.
  if (outcome.target) transition(from, *outcome.target);
  return outcome.finished;
}

void HttpFileTask::Machine::transition(std::string_view from, std::string_view to) {
  // A call from the wrong state is simply ignored. Code relies on that: remove_file and the stop
  // answer ask for a move without first testing whether the task has meanwhile gone elsewhere.
  if (from != current() || state_ == State::kUnnamed) return;
  State entering = State::kUnnamed;
  for (size_t at = 0; at < std::size(kStateNames); ++at) {
    if (kStateNames[at] == to) entering = static_cast<State>(at);
  }
  // A move to the present state runs neither leave nor enter actions, so it causes no
  // notification.
  if (entering == state_) return;
  // The target may be a view of a text that the hooks change.
  const std::string target(to);
  const State leaving = state_;
  const std::shared_ptr<HttpFileTask> task = task_.weak_from_this().lock();
  // The stint ends before state_ changes and before listeners are told, so callbacks and retry
  // timers marked during this stay in downloading are already void when a listener starts the task
  // again. Otherwise an old reply could complete or fail the new transfer.
  if (leaving == State::kDownloading && task) {
    task->stint_.advance();
    task->model_.sdk().use<HttpTransport>().unregister_task_progress(task->task_id_);
  }
  // Changed before the enter action, whose listeners may ask for the state or give commands, and
  // have to meet the new one.
  state_ = entering;
  if (entering == State::kUnnamed) unnamed_ = target;
  if (!task) return;
  // The name of the state just left. enter_complete uses it to tell a finished transfer from a
  // file found whole by the initial check.
  const std::string_view left = kStateNames[static_cast<size_t>(leaving)];
  switch (entering) {
    case State::kIdle:
      return task->enter_idle();
    case State::kStopped:
      return task->enter_stopped();
    case State::kDownloading:
      return task->enter_downloading();
    case State::kComplete:
      return task->enter_complete(left);
    case State::kUnnamed:
      return;
  }
}

void HttpFileTask::queue(Event event, bool at_front, Args args) {
  // The publication comes before the machine sees the event, so its subscribers hear of events
  // that the state may then refuse.
  if (debug_enable_) {
    log_debug("submit event:", Machine::name_of(event));
    model_.sdk().use<Topics>().publish(topic::download::DOWNLOAD_EVENT_SUBMIT, model_.get_model_name(),
                                       task_tag_name(), Machine::name_of(event));
  }
  // fsm_ is a member of the task, so the task must outlive the whole run of the event, including
  // the events released after it.
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  fsm_.enqueue_event(event, at_front, args);
}

void HttpFileTask::start_download() { queue(Event::kStart, false); }
void HttpFileTask::stop_download(Callback cb) { queue(Event::kStop, false, {cb}); }
void HttpFileTask::reset_download() { queue(Event::kReset, false); }
void HttpFileTask::remove_download(Callback cb) { queue(Event::kRemove, false, {cb}); }

Value HttpFileTask::get_download_state(bool no_copy) {
  return no_copy ? live_record() : record(/*changed=*/false);
}

bool HttpFileTask::is_downloading() const { return downloading_; }

Value HttpFileTask::task_info() {
  return map({{"task_id", task_id_text_},
              {"tag", task_tag_name()},
              {"url", url_},
              {"dest_file_path", dest_file_path_},
              {"temp_file_path", temp_file_path_},
              {"download_state", get_download_state()}});
}

std::string HttpFileTask::model_task_name() const { return model_task_name_; }

std::string HttpFileTask::get_log_tag() const {
  return model_.get_module_log_prefix().value_or("") + "#" + model_.get_model_name() + "#" + task_id_;
}

int HttpFileTask::get_log_level() const {
  return model_.get_log_output_level().value_or(INNER_LOG_LEVEL::INFO);
}

const std::string& HttpFileTask::log_tag() const {
  // Built at the first use and kept; a later change of the model's log prefix shows in get_log_tag
  // but not in the lines logged with this tag.
  if (log_tag_.empty()) log_tag_ = get_log_tag();
  return log_tag_;
}

void HttpFileTask::_fsm_transition_to(std::string_view from, std::string_view to) {
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  // The views may be of texts that the hooks change.
  const std::string source(from.empty() ? fsm_.current() : from), target(to);
  fsm_.transition(source, target);
}

// --- The initial check ---

std::string HttpFileTask::static_get_download_temp_file_path(MivoHttpDownloadModel& model,
                                                             std::string_view dest_file_dir,
                                                             std::string_view name) {
  return model._get_download_temp_file_path(dest_file_dir, name).first;
}

std::optional<std::string> HttpFileTask::static_check_complete_file_md5(MivoHttpDownloadModel& model,
                                                                        std::string_view task_id,
                                                                        std::string_view dest_file_path) {
  const Value digest = complete_file_md5(model, task_id, dest_file_path);
  return digest.is_text() ? std::optional(digest.text()) : std::nullopt;
}

Value HttpFileTask::complete_file_md5(MivoHttpDownloadModel& model, std::string_view task_id,
                                      std::string_view dest_file_path) {
  // A stored digest saves reading the whole file. An empty answer falls through to computing, and
  // nil is returned when the file could not be read.
  if (model.uses_digest_cache()) {
    const Value cached = model.complete_file_md5_cached(task_id, dest_file_path);
    if (cached.has_text()) return cached;
  }
  const std::optional<std::string> computed = model.sdk().use<HttpResUtils>().check_file_md5(dest_file_path);
  return computed ? Value(*computed) : Value();
}

Value HttpFileTask::Checked::info() const {
  return map({{"total_size", total_size}, {"real_size", real_size}});
}

// Sizes that cannot be read become 0, which the check takes as unknown for the finished file. The
// md5 stays as it is given, so nil can still be told from a text.
HttpFileTask::LocalInfo HttpFileTask::LocalInfo::of(const Value& record) {
  return {.fin_exists = record["fin_exists"].truthy(),
          .fin_size = number_of(record["fin_size"]),
          .md5 = record["md5"],
          .tmp_exists = record["tmp_exists"].truthy(),
          .tmp_size = number_of(record["tmp_size"])};
}

// The address is joined at the first call, so an entry whose check ends before it needs the
// address costs no text. Afterwards item_ is null and the same view is returned. It points into
// *room_, so that string must outlive it and must not be written to meanwhile.
std::string_view FileUrl::view() const {
  if (item_) {
    join(*room_, base_, *item_);
    whole_ = *room_;
    item_ = nullptr;
  }
  return whole_;
}

// Exactly one slash is put between the two: the base "root" with the path "/a/b.bin", or with
// "a/b.bin", gives "root/a/b.bin".
void FileUrl::join(std::string& url, std::string_view base, const Value& item) {
  const Value path = item["path"];
  const std::string_view tail = Path::skip_begin_separators(path.view());
  url.reserve(base.size() + 1 + tail.size());
  url.assign(base).append(1, '/').append(tail);
}

HttpFileTask::Checked HttpFileTask::_static_check_init_download_state(
    std::string_view url, std::string_view task_id, const Value& file_ext, const Value& file_dest_info,
    MivoHttpDownloadModel& model, const Value& init_check_params, const LocalInfo* local) {
  // The three values are held in locals because the views passed on below point into them. The
  // temporary path is left empty, which makes the other overload take it from init_check_params or
  // work it out.
  const Value dest_path = file_dest_info["dest_file_path"];
  const Value dir = file_dest_info["dest_file_dir"], name = file_dest_info["name"];
  return _static_check_init_download_state(url, task_id, file_ext,
                                           {.dest_file_path = dest_path.is_text() ? dest_path.view() : "",
                                            .dest_file_dir = dir.is_text() ? dir.view() : "",
                                            .name = name.is_text() ? name.view() : ""},
                                           model, init_check_params, local);
}

// Decides by the finished file if there is one, and looks at the temporary file only if not. It
// removes and renames nothing: on_init acts on the answer. The real size is 0 in each answer that
// gives no usable bytes.
HttpFileTask::Checked HttpFileTask::_static_check_init_download_state(
    const FileUrl& url, std::string_view task_id, const Value& file_ext, const DestPaths& paths,
    MivoHttpDownloadModel& model, const Value& init_check_params, const LocalInfo* given_local) {
  HttpResUtils& utils = model.sdk().use<HttpResUtils>();
  int64_t size = number_of(file_ext["size"]);
  // Read once: a long list's records are cold, and each look along one reads its keys.
  const Value expected = file_ext["md5"];
  const bool has_expected = expected.has_text();
  std::optional<LocalInfo> read_local;
  // A record passed directly comes before the one inside init_check_params. With either, existence
  // and the temporary file's size are taken from it and the disk is not asked for them.
  if (!given_local) {
    if (const Value record = init_check_params["local_info"]; record.is_map())
      read_local = LocalInfo::of(record);
  }
  const LocalInfo* local = given_local ? given_local : read_local ? &*read_local : nullptr;
  const bool known = local != nullptr;
  const std::string_view dest = paths.dest_file_path;
  // Captured by reference in answer, so a branch that learns a better total must assign it before
  // it answers.
  int64_t total_size = size;
  const auto answer = [&](std::string_view state, int64_t real_size) {
    return Checked{.state = std::string(state), .real_size = real_size, .total_size = total_size};
  };

  // One look at the disk gives existence and size together.
  FileStatus looked_up;
  const bool dest_exists =
      known ? local->fin_exists : (looked_up = utils.is_file_exists(dest)).exists || utils.file_exists(dest);
  if (dest_exists) {
    // A size above 0 that the caller's batch query gave is taken as it is; none, or 0, is looked up. Nothing
    // stands for a size that the look-up could not tell.
    const auto file_size = [&]() -> std::optional<int64_t> {
      const int64_t given = known ? local->fin_size : 0;
      if (given > 0) return given;
      const FileStatus status = looked_up.exists ? looked_up : utils.is_file_exists(dest);
      if (!status.exists || !status.size || *status.size < 0) return std::nullopt;
      return status.size;
    };
    if (has_expected) {
      const auto digest = [&]() -> Value {
        if (known && local->md5.has_text()) return local->md5;
        // A digest cached when the file was whole says nothing of a file that has since lost its size.
        if (size > 0 && file_size() != size) {
          // Also reached when the size could not be read, since an empty optional differs from a
          // number; the digest then comes from the file's contents.
          const std::optional<std::string> computed = utils.check_file_md5(dest);
          return computed ? Value(*computed) : Value();
        }
        return complete_file_md5(model, task_id, dest);
      };
      const Value actual = digest();
      // A digest that could not be read says nothing against the file: it is kept, and a download that
      // verifies replaces it in one rename.
      if (!actual.is_text()) return answer(CHECK::UNKNOWN, 0);
      if (actual.view() != expected.view() && !equals_ignoring_case(actual.view(), expected.view()))
        return answer(CHECK::COMPLETE_FILE_INVALID, 0);
      // Without a declared size the file's own size becomes both the real and the total size; the
      // digest has already vouched for it.
      if (size == 0) size = file_size().value_or(0);
      total_size = size;
      return answer(CHECK::COMPLETE_FILE_VALID, size);
    }
    // A size that could not be read says nothing against the file, which is kept.
    const std::optional<int64_t> real = file_size();
    if (size != 0 && !real) return answer(CHECK::UNKNOWN, 0);
    // With no digest the size alone decides. Declared 500 and found 480 is invalid; declared 0 and
    // found 480 is valid, with 480 as both real size and total.
    if (size != 0 && *real != size) return answer(CHECK::COMPLETE_FILE_INVALID, 0);
    total_size = real.value_or(0);
    return answer(CHECK::COMPLETE_FILE_VALID, total_size);
  }

  // The given path is read where it lies; only one worked out here needs a text of its own.
  const Value given_temp = paths.file_temp_path.empty() ? init_check_params["file_temp_path"] : Value();
  std::string worked_out;
  if (paths.file_temp_path.empty() && !given_temp.has_text())
    worked_out = static_get_download_temp_file_path(model, paths.dest_file_dir, paths.name);
  const std::string_view temp = !paths.file_temp_path.empty() ? paths.file_temp_path
                                : given_temp.has_text()       ? given_temp.view()
                                                              : std::string_view(worked_out);
  FileStatus temp_status;
  if (known) {
    temp_status = {.exists = local->tmp_exists, .size = local->tmp_size};
  } else {
    temp_status = utils.is_file_exists(temp);
  }
  if (!temp_status.exists) return answer(CHECK::NOT_DOWNLOAD, 0);
  // A temporary file of unknown size counts as 0 bytes, which leads to an incomplete answer and
  // not to a removal.
  const int64_t temp_size = temp_status.size.value_or(0);
  const Value range = model._get_file_range_info_by_id(task_id);
  // Without a resume record nothing tells which address the bytes came from, so they cannot be
  // continued.
  if (!range.is_map()) return answer(CHECK::DOWNLOADING_FILE_INVALID, 0);
  // Bytes of another address must not be continued with those of this one, so a changed address
  // discards the partial file. The change is logged and counted.
  if (range["url"] != url.view()) {
    model.sdk().use<Log>().warn(kModuleTag, "last downloading file, url changes, last:", range["url"],
                                ", current:", url.view());
    model.sdk().use<HttpDownloadStat>().stat_action(
        "resume_download_url_change", {}, false,
        map({{"last_url", range["url"]}, {"url", url.view()}, {"dest_file_path", temp}}));
    return answer(CHECK::DOWNLOADING_FILE_INVALID, 0);
  }
  // A total of 0 is unknown and never counts as reached; a file longer than a known total is none of it.
  const int64_t total = size != 0 ? size : number_of(range["complete_size"]);
  total_size = total;
  if (total > 0 && temp_size > total) return answer(CHECK::DOWNLOADING_FILE_INVALID, 0);
  // With a total of 1000, 1200 bytes are invalid, 400 are incomplete with 400 received, and 1000
  // go on to the digest. With no known total the file counts as incomplete at whatever length.
  if (total <= 0 || temp_size != total) return answer(CHECK::DOWNLOADING_FILE_INCOMPLETE, temp_size);
  if (!has_expected) return answer(CHECK::DOWNLOADING_FILE_VALID, temp_size);
  const std::optional<std::string> actual = utils.check_file_md5(temp);
  // As for the finished file, a failed read is no proof against the bytes, so on_init will keep
  // them.
  if (!actual) return answer(CHECK::UNKNOWN, 0);
  if (*actual == to_lower(expected.text())) return answer(CHECK::DOWNLOADING_FILE_VALID, temp_size);
  return answer(CHECK::DOWNLOADING_FILE_INVALID, 0);
}

StateMachine::Outcome HttpFileTask::on_init() {
  Checked checked;
  // The sources are tried in this order: a check that a list has already made, a checked record
  // from the parameters unless local information came with the task, and last a check made here.
  const LocalInfo* local = found_ && found_->local ? &*found_->local : nullptr;
  if (found_ && found_->checked) {
    checked = *found_->checked;
  } else if (const Value given = local ? Value() : init_check_params_["checked_init_info"]; given.is_map()) {
    checked.state = init_check_params_["checked_init_state"].text_or(std::string(CHECK::NOT_DOWNLOAD));
    checked.real_size = number_of(given["real_size"]);
    checked.total_size = number_of(given["total_size"]);
  } else {
    // A listed task passes its temporary path along. For others it stays empty, and the check
    // finds it in the parameters or works it out as create did.
    const bool listed = found_ && found_->paths;
    checked = _static_check_init_download_state(
        url_.view(), task_id_, file_ext_,
        {.dest_file_path = dest_file_path_.view(),
         .dest_file_dir = dest_file_dir_.view(),
         .name = name_.view(),
         .file_temp_path = listed ? temp_file_path_.view() : std::string_view()},
        model_, init_check_params_, local);
  }
  const int64_t total = checked.total_size;
  status_.size = total;
  sync_live();
  // An unknown answer is included because it may concern a finished file that could not be read.
  // If it concerned the temporary file instead, the cost is just one extra question in
  // rename_to_destination.
  dest_stands_ = checked.state == CHECK::COMPLETE_FILE_VALID ||
                 checked.state == CHECK::COMPLETE_FILE_INVALID || checked.state == CHECK::UNKNOWN;
  std::string ignored;
  if (checked.state == CHECK::COMPLETE_FILE_VALID) {
    fsm_.transition("idle", "complete");
  } else if (checked.state == CHECK::COMPLETE_FILE_INVALID) {
    // A failed removal is not reported: the task stays in idle, dest_stands_ stays true, and a
    // later download replaces the file by renaming over it if no other owner keeps it.
    remove_file(dest_file_path_.view(), ignored);
    if (!config("use_cache_complete_file_md5").is_false())
      model_._mark_file_incomplete(task_id_, dest_file_path_.view());
  } else if (checked.state == CHECK::UNKNOWN) {
    log_warn("the checksum could not be read, the files are kept: ", dest_file_path_.view());
  } else if (checked.state == CHECK::DOWNLOADING_FILE_INVALID) {
    remove_file(temp_file_path_.view(), ignored);
    // The resume record describes the bytes just removed. Left in place, its validators would be
    // sent along with the next request.
    model_.update_range_info_under(task_id_text_, {});
  } else if (checked.state == CHECK::DOWNLOADING_FILE_INCOMPLETE) {
    const int64_t real = checked.real_size;
    status_.recv_bytes = real;
    status_.percent = percent_of(real, total);
    // The partial figures are in place before the move, because enter_stopped keeps them. It also
    // finds no error code and so records a cancelled download, which is how a partial file from an
    // earlier run appears.
    sync_live();
    fsm_.transition("idle", "stopped");
  } else if (checked.state == CHECK::DOWNLOADING_FILE_VALID) {
    // The bytes are complete and merely lack their final name. If the renaming fails, the task
    // waits in stopped with its temporary file, and a start goes through resume.
    const auto [renamed, detail] = rename_to_destination();
    if (renamed) {
      fsm_.transition("idle", "complete");
    } else {
      log_warn("rename failed, ", detail);
      fsm_.transition("idle", "stopped");
    }
  }
  // Init is still the current event, so this waits until on_init has returned, then runs before
  // commands that may already be queued. It is needed after each outcome of the check, since it
  // switches the notifications on.
  queue(Event::kInitSucc, /*at_front=*/true);
  return StateMachine::sync();
}

// --- Commands ---

StateMachine::Outcome HttpFileTask::on_start(std::string_view from) {
  if (from == STATE::IDLE) {
    // The request goes out first, while recv_bytes still tells whether there are bytes to
    // continue. Entering downloading does not advance stint_, so the mark taken for this request
    // remains valid after the move.
    submit_transfer();
    fsm_.transition(from, "downloading");
  } else if (from == STATE::STOPPED) {
    // Goes through its own event, in front of the queue, so that no other waiting command comes
    // between start and resume.
    queue(Event::kResume, /*at_front=*/true);
  } else {
    // Already downloading or complete: there is nothing to begin, and the caller's listeners are
    // told the present figures again.
    notify_progress();
    notify_state();
  }
  return StateMachine::sync();
}

StateMachine::Outcome HttpFileTask::on_resume() {
  submit_transfer();
  fsm_.transition("stopped", "downloading");
  return StateMachine::sync();
}

StateMachine::Outcome HttpFileTask::on_stop(std::string_view from, const Callback& cb) {
  if (from != STATE::DOWNLOADING) {
    // In the other states no transfer is running, so the wish is already fulfilled. This is also
    // where a stop that began in downloading gets its true: it is queued again and finds the task
    // in stopped.
    cb(true);
    return StateMachine::sync();
  }
  return stop_then_again(Event::kStop, cb, [](HttpFileTask& task, const Callback& answer) {
    task.log_warn("stop_download failed, code:", Value(), ", msg:", Value());
    answer(false);
  });
}

StateMachine::Outcome HttpFileTask::on_reset(std::string_view from, const Callback& cb) {
  using DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED;
  std::string message;
  // Works by steps, one state for each run of the event. From downloading it stops the transfer
  // and comes back in stopped; there it removes the temporary file, which moves the task to idle;
  // the next run finds idle and queues a start. From complete it removes the finished file and
  // takes the same last step.
  if (from == STATE::IDLE) {
    queue(Event::kStart, /*at_front=*/true);
  } else if (from == STATE::STOPPED) {
    if (!remove_file(temp_file_path_.view(), message)) {
      cb(false, REMOVE_FILE_FAILED, "remove downloading file failed");
      return StateMachine::sync();
    }
    // remove_file has already moved the task to idle, so the event meets a different state next
    // time. Queueing it again without that move would repeat this branch without end.
    queue(Event::kReset, /*at_front=*/true, {cb});
  } else if (from == STATE::COMPLETE) {
    const bool removed = remove_file(dest_file_path_.view(), message);
    if (!config("use_cache_complete_file_md5").is_false())
      model_._mark_file_incomplete(task_id_, dest_file_path_.view());
    if (!removed) {
      cb(false, REMOVE_FILE_FAILED, "remove downloaded file failed");
      return StateMachine::sync();
    }
    queue(Event::kReset, /*at_front=*/true, {cb});
  } else {
    return stop_then_again(Event::kReset, cb, [](HttpFileTask&, const Callback& answer) {
      answer(false, DOWNLOAD_ERROR_CODES::STOP_DOWNLOAD_FAILED, "stop download task failed");
    });
  }
  return StateMachine::sync();
}

StateMachine::Outcome HttpFileTask::on_remove(std::string_view from, const Callback& cb) {
  std::string message;
  // Removal steps towards idle as a reset does, and ends there with cb(true). For a running
  // download the chain is downloading, stopped, idle. In complete it is the finished file that
  // goes, in stopped the temporary one.
  if (from == STATE::IDLE) {
    cb(true);
  } else if (from == STATE::STOPPED || from == STATE::COMPLETE) {
    const bool complete = from == STATE::COMPLETE;
    const std::string_view path = (complete ? dest_file_path_ : temp_file_path_).view();
    const bool removed = remove_file(path, message);
    if (complete && !config("use_cache_complete_file_md5").is_false()) {
      model_._mark_file_incomplete(task_id_, dest_file_path_.view());
    }
    if (!removed) {
      cb(false, DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED, message);
      return StateMachine::sync();
    }
    queue(Event::kRemove, /*at_front=*/true, {cb});
  } else {
    return stop_then_again(Event::kRemove, cb, [](HttpFileTask& task, const Callback& answer) {
      task.log_warn("event remove_download, cancel download task faild, code:", Value(),
                    ", message:", Value());
      answer(false);
    });
  }
  return StateMachine::sync();
}

StateMachine::Outcome HttpFileTask::stop_then_again(
    Event event, Callback cb, std::function<void(HttpFileTask&, const Callback&)> on_failure) {
  // Weak, as the host may answer long after the task was dropped; in that case the answer ends
  // here and cb is not called.
  const std::weak_ptr<HttpFileTask> weak = weak_from_this();
  stop_transfer([weak, event, cb, on_failure](bool ok) {
    const std::shared_ptr<HttpFileTask> task = weak.lock();
    if (!task) return;
    if (ok) {
      // Queued while the event is still current, so it is stored at the front and not run. The
      // notify_async_finish below then releases it first; in the opposite order a command that was
      // already waiting would run before the second half of this one.
      task->queue(event, /*at_front=*/true, {cb});  // It runs again in stopped.
    } else {
      on_failure(*task, cb);
    }
    task->fsm_.notify_async_finish(event);
  });
  // Keeps the event current, so other commands wait until the host has answered the stop.
  return StateMachine::async();
}

bool HttpFileTask::remove_file(std::string_view path, std::string& message) {
  HttpResUtils& utils = model_.sdk().use<HttpResUtils>();
  // A file that is not there is removed, and the task moves as after a removal: a remove or reset queued
  // again in the same state would find the same nothing forever.
  if (utils.file_exists(path)) {
    // The removal can be refused as well as fail; the detail goes back to the caller, and the
    // state stays as it was.
    const auto [removed, detail] = utils.remove_unkept(path, kRemover);
    message = detail;
    if (!removed) return false;
  }
  // The path decides which move is tried, and the state named in the move guards it: during the
  // initial check the machine is in idle and neither move has an effect.
  if (path == temp_file_path_.view()) fsm_.transition("stopped", "idle");
  if (path == dest_file_path_.view()) {
    // Cleared before the move, because entering idle notifies listeners.
    dest_stands_ = false;
    fsm_.transition("complete", "idle");
  }
  return true;
}

void HttpFileTask::stop_transfer(std::function<void(bool)> done) {
  Sdk& sdk = model_.sdk();
  if (!sdk.use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_STOP)) {
    log_warn("_stop_download_task is not support");
    // Without a stop call in the host the task stops on its own side. Leaving downloading advances
    // stint_ and unregisters the progress, so whatever the transfer still reports is ignored.
    fsm_.transition("downloading", "stopped");
    return done(true);
  }
  // While this is set, a retry timer that fires does not submit a new transfer, which the stop
  // under way would not know of.
  stop_pending_ = true;
  const std::weak_ptr<HttpFileTask> weak = weak_from_this();
  sdk.use<HttpTransport>().process_stop(list({Value(task_id_)}), map(), [weak, done](const Value& succ) {
    const std::shared_ptr<HttpFileTask> task = weak.lock();
    if (!task) return;
    task->stop_pending_ = false;
    if (succ.truthy()) {
      // A retry held back earlier has no place after a successful stop; left set, the flag would
      // make a later failed stop submit a transfer.
      task->retry_skipped_ = false;
      // Has no effect if the transfer completed while the stop was on its way. The event that
      // asked for the stop then runs again in complete and acts on that state.
      task->fsm_.transition("downloading", "stopped");
    } else if (std::exchange(task->retry_skipped_, false) && task->is_downloading()) {
      task->submit_transfer();  // The retry held back while the stop was pending.
    }
    done(succ.truthy());
  });
}

// --- Entry actions ---

void HttpFileTask::enter_idle() {
  downloading_ = false;
  status_.state = STATE::IDLE;
  status_.recv_bytes = 0;
  status_.err_code = 0;
  // Differs from a real percentage, so the first one that becomes known, even 0, counts as a
  // change in on_progress and is told as a state notification.
  status_.percent = -1;
  status_.speed = 0;
  status_.store_err_msg(std::nullopt);
  sync_live();
  model_.sdk().use<HttpResUtils>().reset_download_speed(model_task_name_);
  // A start from here has its full number of retries again. enter_stopped and enter_complete do
  // the same.
  current_retry_times_ = 0;
  notify_progress();
  notify_state();
}

void HttpFileTask::enter_stopped() {
  downloading_ = false;
  // The error code tells a stop from a failure. on_attempt_failed sets it before the move, and the
  // record then says failed; a plain stop arrives with 0 and becomes cancelled. The machine is in
  // stopped either way, so a failed task can be started again and resumes.
  if (status_.err_code == 0) {
    status_.err_code = DOWNLOAD_ERROR_CODES::CANCELLED;
    status_.store_err_msg(std::string(kCancelled));
    status_.state = STATE::STOPPED;
  } else {
    status_.state = STATE::FAILED;
  }
  status_.speed = 0;
  sync_live();
  model_.sdk().use<HttpResUtils>().reset_download_speed(model_task_name_);
  current_retry_times_ = 0;
  notify_progress();
  notify_state();
}

void HttpFileTask::enter_downloading() {
  downloading_ = true;
  status_.state = STATE::DOWNLOADING;
  // Must be 0 during a transfer: a code left over from an earlier failure would make the next
  // ordinary stop look like a failure. The received bytes and the percentage are kept, as this may
  // be a resumption.
  status_.err_code = 0;
  status_.store_err_msg(std::nullopt);
  sync_live();
  // Taken once for each entry, not for each attempt, so the duration covers the retries and their
  // waits but not the time before an earlier stop.
  download_begin_time_ = model_.sdk().use<ServerTime>().time();
  notify_state();
}

void HttpFileTask::enter_complete(std::string_view from) {
  downloading_ = false;
  status_.state = STATE::COMPLETE;
  status_.err_code = 0;
  status_.percent = 100;
  // Relies on size being right by now: verify_and_rename sets it from the file on disk, on_init
  // from the check.
  status_.recv_bytes = status_.size;
  status_.speed = 0;
  status_.store_err_msg(std::nullopt);
  // Still 0 if the task has not downloaded anything, as for a file found whole at the start; the
  // duration is then left alone.
  if (download_begin_time_ > 0)
    status_.duration = model_.sdk().use<ServerTime>().time() - download_begin_time_;
  sync_live();
  // After a transfer the temporary file has become the finished one, so its resume record has
  // nothing left to describe.
  if (from == STATE::DOWNLOADING) model_.update_range_info_under(task_id_text_, {});
  current_retry_times_ = 0;
  notify_state();
}

// --- Transfers ---

Value HttpFileTask::attempt_url(int64_t retry) const {
  const Value backups = file_ext_["backup_urls"];
  std::string backup;
  std::string_view url = url_.view();
  bool primary = true;
  if (backups.is_list() && !backups.empty() && retry > 0) {
    // The primary address takes its turn among the backups. With backups A and B the cycle has
    // three places: retry 0 uses the primary, 1 uses A, 2 uses B, 3 the primary again and 4 A.
    const int64_t index = retry % static_cast<int64_t>(backups.size() + 1);
    // A backup that is neither a text nor a number names no address: its turn fetches the primary one, so
    // that no table's or flag's text form is fetched or counted as an address.
    const Value chosen = index > 0 ? backups.at(static_cast<size_t>(index - 1)) : Value();
    if (chosen.is_text() || chosen.is_number()) {
      // backup owns the text and url is a view of it, so backup is declared outside this block to
      // last until the return.
      url = backup = to_text(chosen);
      primary = false;
    }
  }
  // Only an escape or a plus sign can decode to something else. One pass over the letters: a search for
  // either would look up the pair at every letter.
  const bool may_decode = std::any_of(url.begin(), url.end(), [](char c) { return c == '%' || c == '+'; });
  // An address that decodes to something else is taken as already encoded and is sent unchanged:
  // encoding "a%20b" once more would give "a%2520b", which names another file.
  if (may_decode && url::decode_uri(url) != url) return primary ? url_ : Value(url);
  std::string encoded = url::encode_uri(url);
  // An address that needs no encoding is returned as the shared value instead of a second text.
  return primary && encoded == url ? url_ : Value(std::move(encoded));
}

void HttpFileTask::submit_transfer() {
  // Kept apart from the running count, which entering another state resets, so that a rename
  // failure can still name the address this attempt used.
  attempt_retry_ = current_retry_times_;
  const Value url = attempt_url(attempt_retry_);
  // Zero marks that no progress of this attempt has been told yet, so on_progress reports the
  // first one without waiting for the interval.
  last_progress_clock_ = 0;
  Sdk& sdk = model_.sdk();
  const TransferSwitches switches = transfer_switches();
  const bool range_enabled = switches.range;
  const bool independent_pool = switches.independent_pool;
  const bool limit_speed = switches.limit_speed;
  const Value headers = map();
  Value if_range;
  if (range_enabled) {
    const Value range = model_._get_file_range_info_by_id(task_id_);
    // The entity tag is preferred to the date. If-Range lets a server that holds a changed file
    // send all of it instead of a piece that does not fit the bytes already on disk.
    if (range.is_map()) if_range = range["etag"].has_text() ? range["etag"] : range["last_modified"];
    const std::string_view feature = sdk.os() == Os::kWindows
                                         ? NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_DOWNLOAD_RANGE_V1
                                         : NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_DOWNLOAD_RANGE;
    // recv_bytes is the permission to continue: on_attempt_failed sets it to 0 when it discards
    // the bytes, and the next attempt then asks for the whole file.
    if (sdk.use<HostCalls>().is_support_function(feature) && status_.recv_bytes > 0) {
      // The offset is the real length on disk, since recv_bytes may differ from what was written.
      // With 400 bytes there, the header is "bytes=400-", which starts at the byte after the last
      // one held.
      const int64_t offset = sdk.use<HttpResUtils>().get_file_size(temp_file_path_.view());
      if (offset > 0) headers.set("range", concat("bytes=", offset, "-"));
    }
  }
  const std::weak_ptr<HttpFileTask> weak = weak_from_this();
  // Shared by the attempts made during one stay in downloading, and void as soon as the task
  // leaves that state.
  const Generation::Mark mark = stint_.mark();
  const auto guarded = [weak, mark](auto action) {
    return [weak, mark, action](Args values) {
      // The lock keeps the task alive until the action is over, even if a listener called by it
      // drops the task.
      const std::shared_ptr<HttpFileTask> task = weak.lock();
      if (task && mark.is_current()) action(*task, values);
    };
  };
  // The request record, in the order that the host has always been given it; the listeners go beside it.
  sdk.use<HttpTransport>().process_download_status(
      url,
      {{"taskId", task_id_text_},
       {"file", temp_file_path_},
       {"checksum", file_ext_["md5"]},
       {"connectionTimeout", config("connect_timeout")},
       {"dataRetrievalTimeout", config("read_timeout")},
       {"enable_download_range", range_enabled},
       {"use_independent_pool", independent_pool},
       {"thread_count", kThreadCount},
       {"priority", opts_["priority"]},
       {"enable_limit_speed", limit_speed},
       {"headers", headers},
       {"param_if_range", if_range}},
      {.progress = guarded([](HttpFileTask& t, Args v) { t.on_progress(v); }),
       .header_cb = guarded([](HttpFileTask& t, Args v) { t.on_headers(v[0]); })},
      guarded([](HttpFileTask& t, Args v) { t.on_reply(v[0]); }));
}

void HttpFileTask::on_progress(Args values) {
  // Ignores reports that arrive before the move to downloading, as submit_transfer is called ahead
  // of that move.
  if (!is_downloading()) return;
  const int64_t received = number_of(values[2]), total = number_of(values[3]);
  // A size that is already known is not replaced by the host's total.
  if (status_.size == 0) status_.size = total;
  status_.recv_bytes = received;
  const int64_t previous = status_.percent;
  // With no total there is nothing to divide by, so the last percentage stands.
  const int64_t percent = total > 0 ? percent_of(received, total) : previous;
  status_.percent = percent;
  sync_live();
  Sdk& sdk = model_.sdk();
  const double now = sdk.use<ServerTime>().system_clock();
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  // The first progress of an attempt is always told, so the interval is looked up only for the later ones.
  if (last_progress_clock_ == 0 || now - last_progress_clock_ > progress_interval()) {
    const int64_t speed = sdk.use<HttpResUtils>().check_download_speed(model_task_name_, received, total);
    // A negative speed means there is no new figure; the last one stays in the record.
    if (speed >= 0) {
      status_.speed = speed;
      sync_live();
    }
    last_progress_clock_ = now;
    notify_progress();
  }
  // Not held back by the interval, so a new percentage is told even when the progress notification
  // was skipped. The state is tested again because a progress listener may have stopped the task
  // just above.
  if (percent != previous && is_downloading()) notify_state();
}

double HttpFileTask::progress_interval() const {
  return progress_interval_millis(opts_["progress_notify_interval_millis"],
                                  config("progress_notify_interval_millis"),
                                  DEFAULT_PROGRESS_NOTIFY_INTERVAL_MILLIS);
}

void HttpFileTask::on_headers(const Value& headers) {
  const RangeHeaders found(headers);
  // Stored when the headers arrive, ahead of the end of the transfer, so that a partial file can
  // be continued by a later task. The address stored is the primary one, even if a backup served
  // this attempt: the initial check compares it with the task's primary address, and a backup's
  // would make it discard the bytes.
  model_.update_range_info_under(task_id_text_, map({{"etag", found.etag()},
                                                     {"last_modified", found.last_modified()},
                                                     {"complete_size", found.complete_size()},
                                                     {"url", url_}}));
}

void HttpFileTask::on_reply(const Value& response_status) {
  // A status that is no whole number counts as none: taken as a code, it would read as 0, a cancellation.
  const std::optional<int64_t> status = response_status.integer();
  if (!status)
    return on_attempt_failed(GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_HTTP_RESPONSE_STATUS_INVALID,
                             "download failed");
  const int64_t code = *status;
  // A good status does not complete the task; the file on disk still has to pass. The range takes
  // in 206, the answer to a request that continued a partial file.
  if (code == 0 || (code >= 200 && code <= 299)) return verify_and_rename();
  log_warn("receive download failed:", code);
  on_attempt_failed(code, "download failed");
}

void HttpFileTask::verify_and_rename() {
  Sdk& sdk = model_.sdk();
  HttpResUtils& utils = sdk.use<HttpResUtils>();
  bool valid = true;
  // On Windows the digest is computed here. Elsewhere this function looks at existence and size,
  // while the expected digest has gone to the host with the request as its checksum.
  if (sdk.os() == Os::kWindows && has_md5(file_ext_)) {
    const std::optional<std::string> actual = utils.check_file_md5(temp_file_path_.view());
    valid = actual && *actual == to_lower(file_ext_["md5"].text());
  }
  const int64_t expected = number_of(file_ext_["size"]);
  const HttpResUtils::Validity checked = utils.check_file_valid(temp_file_path_.view(), expected);
  // Without a declared size it is enough that the file exists. With one, for example 1000, the
  // verdict of check_file_valid counts, and a failure is reported under the same code as a wrong
  // digest, which discards the bytes.
  valid = valid && (expected > 0 ? checked.is_valid : checked.exists);
  if (!valid) {
    return on_attempt_failed(VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH, "download finish file invalid");
  }
  const auto [renamed, detail] = rename_to_destination();
  if (!renamed) {
    sdk.use<HttpDownloadStat>().stat_action_fail("download_finish_rename_failed", dest_file_path_.view(),
                                                 attempt_url(attempt_retry_), detail);
    return on_attempt_failed(VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED,
                             "download finish file rename failed, " + detail);
  }
  // Set before the move, as enter_complete copies size into recv_bytes and tells listeners both.
  status_.size = checked.real_size.value_or(0);
  sync_live();
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  // This runs from a transfer callback, not as an event. If no event is pending, a command that a
  // listener gives during the move runs at once, so the task may be in yet another state when the
  // call returns.
  fsm_.transition("downloading", "complete");
}

std::pair<bool, std::string> HttpFileTask::rename_to_destination() {
  // A finished file that another owner keeps is not replaced: the download fails as a rename would.
  if (dest_stands_) {
    if (const auto kept = model_.sdk().use<HttpResUtils>().kept_destination(dest_file_path_.view(), kRemover))
      return {false, "kept: " + *kept};
  }
  File& files = model_.sdk().use<File>();
  FileResult renamed = files.rename_fullpath(temp_file_path_.view(), dest_file_path_.view());
  // One immediate second try; if that fails too, its message is the one reported.
  if (!renamed) renamed = files.rename_fullpath(temp_file_path_.view(), dest_file_path_.view());
  if (!renamed) return {false, renamed.message};
  dest_stands_ = true;
  // The expected digest is stored instead of hashing the file again. This is skipped for a caller
  // that manages digests itself and where the configuration turns the store off.
  if (has_md5(file_ext_) && !invoker_managed_md5_data_ && !config("use_cache_complete_file_md5").is_false()) {
    model_._update_complete_file_md5(task_id_, dest_file_path_.view(), file_ext_["md5"].text());
  }
  return {true, ""};
}

void HttpFileTask::on_attempt_failed(const Value& code, const std::string& message) {
  log_warn("download error ", name_.view(), ", code:", code, ", msg:", message);
  const int64_t number = code.integer_or(0);
  // A cancelled transfer is neither retried nor counted: the answer to the stop moves the state.
  if (number == DOWNLOAD_ERROR_CODES::CANCELLED) return;
  // These answers mean that the request itself was refused, so the partial bytes are given up:
  // after 416, for instance, the same range would be refused again. 408, 429 and 499 are treated
  // as passing troubles, and like 503 they keep the bytes for the next attempt to continue.
  const bool client_error = number >= 400 && number <= 499 && number != 408 && number != 429 && number != 499;
  if (number == VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH || client_error) {
    model_.sdk().use<HttpResUtils>().remove_unkept(temp_file_path_.view(), kRemover);
    // Also stops submit_transfer from asking for a range, whether or not the file could be
    // removed.
    status_.recv_bytes = 0;
    status_.percent = 0;
    sync_live();
  }
  ++current_retry_times_;
  const int64_t max = own_or_configured_count(opts_["max_retry_times"], config("max_retry_times"), 0,
                                              std::numeric_limits<int64_t>::max(), kDefaultRetries);
  // The count is raised before the comparison, so the limit is a number of retries and not of
  // attempts. With a limit of 3, failures one to three each lead to a retry and the fourth ends
  // the task; with 0 the first failure does.
  if (current_retry_times_ > max) {
    log_warn("retry times reaches max times now send download failed event, code:", code, ", msg:", message);
    // Must be set before the move, since enter_stopped reads it to report failed instead of
    // stopped.
    status_.err_code = number;
    status_.store_err_msg(message);
    sync_live();
    const std::shared_ptr<HttpFileTask> alive = shared_from_this();
    fsm_.transition("downloading", "stopped");
    return;
  }
  retry_later();
}

void HttpFileTask::retry_later() {
  const std::weak_ptr<HttpFileTask> weak = weak_from_this();
  // If the task is stopped and started again within the delay, the new stay in downloading has its
  // own transfer. The old mark is then void, and this timer does not add a second one.
  const Generation::Mark mark = stint_.mark();
  model_.sdk().use<Timer>().once(kRetryDelay, [weak, mark] {
    const std::shared_ptr<HttpFileTask> task = weak.lock();
    // The state remains downloading during the wait, so listeners are not told of a failure that
    // may still be mended.
    if (!task || !mark.is_current() || !task->is_downloading()) return;
    if (task->stop_pending_) {
      task->retry_skipped_ = true;  // The stop decides; a failed stop submits it.
      return;
    }
    task->log_warn(
        format_text("down_file fail,retry cnt=%s file=%s", {task->current_retry_times_, task->name_}));
    task->submit_transfer();
  });
}

// --- Records and notifications ---

void HttpFileTask::Status::store_err_msg(std::optional<std::string> message) {
  // Notes whether a message that newly appears came after state_changed had its first value.
  // record and sync_live put the two fields in that order, so both forms of the record agree.
  // Replacing a message that is already there leaves its place alone.
  if (message && !err_msg) err_msg_last = state_changed.has_value();
  err_msg = std::move(message);
}

Value HttpFileTask::record(bool changed) const {
  const RecordTexts& texts = model_.sdk().use<RecordTexts>();
  const RecordTexts::Keys& key = texts.keys;
  // A new map on each call, so its receiver may keep or change it without touching the task.
  const Value made = map_with_room(kRecordFields);
  made.put_all({{key.state, state_value(texts.states, status_.state)},
                {key.tag, std::string_view(task_tag_name())},
                {key.url, url_},
                {key.file_path, dest_file_path_},
                {key.temp_file_path, temp_file_path_},
                {key.size, status_.size},
                {key.recv_bytes, status_.recv_bytes},
                {key.percent, status_.percent},
                {key.speed, status_.speed},
                {key.err_code, status_.err_code},
                {key.duration, status_.duration},
                {key.task_id, task_id_text_}});
  const bool message_first = status_.err_msg && !status_.err_msg_last;
  if (message_first) made.put(key.err_msg, *status_.err_msg);
  // Left out when the caller asked for a plain state, and absent before the first notification,
  // when there is nothing yet to compare with.
  if (changed && status_.state_changed) made.put(key.state_changed, *status_.state_changed);
  if (status_.err_msg && !message_first) made.put(key.err_msg, *status_.err_msg);
  return made;
}

const Value& HttpFileTask::live_record() {
  // Made only when first asked for, then updated in place by sync_live. Whoever holds it therefore
  // sees later changes of the task, unlike the holder of a copy.
  if (live_.is_nil()) live_ = record(/*changed=*/true);
  return live_;
}

void HttpFileTask::sync_live() {
  // Nobody has asked for the live record yet, so there is nothing to refresh; live_record will
  // build it from status_. Code that changes status_ calls this before listeners can look.
  if (live_.is_nil()) return;
  const RecordTexts& texts = model_.sdk().use<RecordTexts>();
  const RecordTexts::Keys& key = texts.keys;
  // Only the fields that change are written; the tag, id, address and paths are fixed once create
  // has filled them in.
  live_.put_all({{key.state, state_value(texts.states, status_.state)},
                 {key.size, status_.size},
                 {key.recv_bytes, status_.recv_bytes},
                 {key.percent, status_.percent},
                 {key.speed, status_.speed},
                 {key.err_code, status_.err_code},
                 {key.duration, status_.duration}});
  // A nil message is put as well, so the error of an earlier attempt does not stay in the record.
  const Value message = status_.err_msg ? Value(*status_.err_msg) : Value();
  if (!status_.err_msg_last) live_.put(key.err_msg, message);
  if (status_.state_changed) live_.put(key.state_changed, *status_.state_changed);
  if (status_.err_msg_last) live_.put(key.err_msg, message);
}

void HttpFileTask::notify_state() {
  if (!initted_) return log_debug("skip notify while initting");
  const std::string_view state = status_.state;
  if (!status_.state_changed) status_.err_msg_last = false;
  // Compares with the last state that was told, not with the last one entered. A step from 10 to
  // 11 percent while downloading is told with false, the move to complete with true, and the first
  // notification with true.
  status_.state_changed = !last_notified_state_ || *last_notified_state_ != state;
  last_notified_state_.emplace(state);
  sync_live();
  Sdk& sdk = model_.sdk();
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  // The record is made for the first who reads it, and shared by the rest.
  Value made;
  const auto the_record = [this, &made]() -> const Value& {
    // With copying disabled, the subscribers get the live record itself and see it change later.
    // Otherwise one copy is made for this notification and shared by those who hear it.
    if (made.is_nil()) made = disable_deepcopy_result_ ? live_record() : record(/*changed=*/true);
    return made;
  };
  if (!opts_["disable_stat"].is_true()) {
    sdk.use<HttpDownloadStat>().stat_download_state(
        the_record(), current_retry_times_,
        MivoHttpDownloadModel::static_get_global_download_config(sdk)["limit_speed"]);
  }
  Topics& topics = sdk.use<Topics>();
  if (topics.is_heard(topic::download::DOWNLOAD_STATE_CHANGED)) {
    topics.publish(topic::download::DOWNLOAD_STATE_CHANGED, model_.get_model_name(), task_tag_name(),
                   the_record());
  }
  // An owner takes the place of the state listener, while statistics and topics are served in both
  // cases. If the owner has gone, the notification ends here.
  if (!has_owner_) {
    if (state_listener_) state_listener_(state_value(sdk.use<RecordTexts>().states, state), the_record());
    return;
  }
  if (const std::shared_ptr<Owner> owner = link_.owner.lock())
    owner->on_file_state(link_.item, link_.id, status_);
}

Value HttpFileTask::progress_record() const {
  return map({{"file_path", dest_file_path_},
              {"size", status_.size},
              {"recv_bytes", status_.recv_bytes},
              {"speed", is_downloading() ? status_.speed : 0},
              {"percent", status_.percent},
              {"tag", std::string_view(task_tag_name())},
              {"task_id", task_id_text_}});
}

void HttpFileTask::notify_progress() {
  if (!initted_) return;
  // A file that belongs to an owner does not call its own progress listener.
  if (has_owner_) return notify_owner_progress();
  const Value progress = progress_record();
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  progress_listener_(progress);
  Topics& topics = model_.sdk().use<Topics>();
  // The model's name is a text of its own, made only for a topic that someone hears.
  if (topics.is_heard(topic::download::DOWNLOAD_PROGRESS_CHANGED))
    topics.publish(topic::download::DOWNLOAD_PROGRESS_CHANGED, model_.get_model_name(), task_tag_name(),
                   progress);
}

// The record is made only for a topic that someone hears, after the owner has heard, of the values it held
// before.
void HttpFileTask::notify_owner_progress() {
  // Copied before the owner is called, because the owner may stop or reset the task in answer, and
  // the topic should still carry the figures of this report.
  const int64_t size = status_.size, received = status_.recv_bytes,
                speed = is_downloading() ? status_.speed : 0, percent = status_.percent;
  const std::shared_ptr<HttpFileTask> alive = shared_from_this();
  // Just the received bytes go to the owner, which spares the record when the topic has no
  // listener.
  if (const std::shared_ptr<Owner> owner = link_.owner.lock()) owner->on_file_progress(link_.id, received);
  Topics& topics = model_.sdk().use<Topics>();
  if (!topics.is_heard(topic::download::DOWNLOAD_PROGRESS_CHANGED)) return;
  topics.publish(topic::download::DOWNLOAD_PROGRESS_CHANGED, model_.get_model_name(), task_tag_name(),
                 map({{"file_path", dest_file_path_},
                      {"size", size},
                      {"recv_bytes", received},
                      {"speed", speed},
                      {"percent", percent},
                      {"tag", std::string_view(task_tag_name())},
                      {"task_id", task_id_text_}}));
}

}  // namespace vuvodez
