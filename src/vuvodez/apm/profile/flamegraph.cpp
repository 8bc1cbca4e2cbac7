/*
 * A "tasks" update enters through handle_config_update, and each listed task is checked, then
 * started at once or left to a timer. Starting a task calls the registered capture function
 * through generate_flamegraph; the answer goes through on_captured to the upload, which posts a
 * status and then asks for the file's removal. The functions must be registered before a capture
 * can begin. The running flag and the generation counter tie a report or a timer to its own
 * capture, and the set of executed ids keeps a task from being accepted twice.
 */
#include "vuvodez/apm/profile/flamegraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/common/vuvodez_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/config/flamegraph_config.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/answer_once.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_flamegraph";
constexpr std::string_view kEventName = "dorix_flamegraph";
// When a task starts: at once, or at its `actionTimestamp`.
namespace TaskActionModeEnum {
constexpr int IMMEDIATE = 0;
constexpr int DEFERRED = 1;
}  // namespace TaskActionModeEnum
using TaskActionModeEnum::DEFERRED;
using TaskActionModeEnum::IMMEDIATE;

// In check_task, is_text chooses the test: a text must make a plain file name, any other field
// must be a finite number.
struct TaskField {
  std::string_view name;
  bool is_text;
};

// Each field must be present, whatever the mode: an immediate task without actionTimestamp is
// refused too. The order here is the order of checking, and the first field that fails ends the
// check.
constexpr TaskField kTaskFields[] = {{"id", true},
                                     {"duration", false},
                                     {"createTime", false},
                                     {"actionMode", false},
                                     {"actionTimestamp", false}};

// NaN compares false with 0, so it is refused along with zero, negative figures and values that
// are no number.
bool is_positive(const Value& value) { return value.is_number() && value.number_or(0) > 0; }

}  // namespace

void Flamegraph::init() {
  FlamegraphConfig& config = use<FlamegraphConfig>();
  const auto read = [&](std::string_view key, const Value& fallback) {
    return config.get(CATEGORY_FLAMEGRAPH_TASKS, key, fallback);
  };
  // As for a change: a figure that is no number above 0 is logged and the default stands.
  const auto positive = [&](std::string_view key, double fallback) {
    const Value value = read(key, fallback);
    if (is_positive(value)) return value.number_or(fallback);
    use<Log>().error(kTag, "invalid ", key, " ,type:", apm_type_name(value), ",value:", to_text(value));
    return fallback;
  };
  enabled_ = read("enabled", true).truthy();
  max_duration_ = positive("max_duration", kMaxDuration);
  max_concurrent_tasks_ = positive("max_concurrent_tasks", 10);
  ttl_ = positive("ttl", 300000);
  // This table is replaced only here. Later updates set single members in it, so an upload is
  // given a copy.
  retry_options_ = map(
      {{"retry_budget", positive("retry_budget", 3)}, {"retry_code_list", read("retry_code_list", list())}});
  config.set_update_callback(CATEGORY_FLAMEGRAPH_TASKS, [this](std::string_view key, const Value& value) {
    handle_config_update(key, value);
  });
}

// Both checks come before the first assignment, so a refused call leaves a pair registered earlier
// in place.
void Flamegraph::register_flamegraph_fns(const Value& flamegraph_fn, const Value& remove_file_fn) {
  const auto refuse = [&](std::string_view name, const Value& given) {
    use<Log>().error(kTag, "register_flamegraph_fns failed,", name,
                     " expects a param of function, but got a param of ", apm_type_name(given));
  };
  if (!flamegraph_fn.is_callback()) return refuse("flamegraph_fn", flamegraph_fn);
  if (!remove_file_fn.is_callback()) return refuse("remove_file_fn", remove_file_fn);
  flamegraph_fn_ = flamegraph_fn.callback();
  remove_file_fn_ = remove_file_fn.callback();
}

// Returns false, with the reason logged, before the capture function is called; the callback is
// then not used. True means only that the capture function was called: its result arrives through
// the callback.
bool Flamegraph::generate_flamegraph(const Value& task_id, const Value& duration, const Value& file_name,
                                     const Value& callback) {
  Log& log = use<Log>();
  const auto fail = [&](const std::string& why) {
    log.error(kTag, why);
    return false;
  };
  if (!flamegraph_fn_) {
    return fail("generate flamegraph failed,flamegraph_fn is nil, need to register flamegraph_fns first ");
  }
  if (!remove_file_fn_) {
    return fail("generate flamegraph failed,remove_file_fn is nil, need to register flamegraph_fns first ");
  }
  if (!callback.is_callback())
    return fail("generate flamegraph failed,callback is not a funtion ,unexpected! ");
  if (!duration.is_number()) return fail("generate flamegraph failed,duration is not a number ,unexpected! ");
  if (!task_id.has_text()) return fail("task_id is invalid!");
  const double seconds = duration.number_or(0);
  // Written as a negated range so that NaN, which fails both comparisons, is refused. Zero is
  // accepted. The limit is the smaller of max_duration_ and 300: a setting of 600 still refuses
  // 301, a setting of 60 refuses 61.
  if (!(seconds >= 0 && seconds <= duration_limit())) {
    return fail(concat("generate flamegraph failed,duration:", duration, " is unacceptable!"));
  }
  Value name = file_name;
  // The counter moves only when the caller gives no usable name: the first such file is
  // dorix_flamegraph1.txt, the next dorix_flamegraph2.txt. Tasks bring a name made from their id.
  if (!name.has_text()) name = concat("dorix_flamegraph", file_counter_++, ".txt");
  flamegraph_fn_(task_id, duration, name, callback);
  return true;
}

void Flamegraph::handle_config_update(const Value& key, const Value& value) {
  if (!key.has_text()) return;
  Log& log = use<Log>();
  const std::string name = key.text();
  // An invalid figure is logged and the target keeps its former value, so a bad update never
  // resets a setting.
  const auto number = [&](double& target) {
    if (!is_positive(value)) {
      return log.error(kTag, "invalid ", name, " ,type:", apm_type_name(value), ",value:", to_text(value));
    }
    target = value.number_or(target);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", target);
    log.debug(kTag, "flamegraph_tasks.", name, " is changed to ", text);
  };
  if (name == "enabled") {
    enabled_ = value.truthy();
    log.debug(kTag, "flamegraph collector is ", enabled_ ? "enabled" : "disabled");
  } else if (name == "max_duration") {
    number(max_duration_);
  } else if (name == "max_concurrent_tasks") {
    number(max_concurrent_tasks_);
  } else if (name == "ttl") {
    number(ttl_);
  } else if (name == "tasks") {
    if (!enabled_) return log.warn(kTag, "flamegraph collector is disabled, ignore cfg update");
    handle_tasks(value);
  } else if (name == "retry_budget") {
    // The budget lives inside a table, not in a double member, so it passes through a local. After
    // an invalid update the old figure is written back unchanged.
    double budget = retry_options_["retry_budget"].number_or(3);
    number(budget);
    retry_options_.set("retry_budget", budget);
  } else if (name == "retry_code_list") {
    // Anything but a table leaves the former list in force.
    if (value.is_table()) retry_options_.set("retry_code_list", value);
  } else {
    log.warn(kTag, name, " has not registered hanlder, ignored! ");
  }
}

void Flamegraph::handle_tasks(const Value& tasks) {
  if (!tasks.is_table() || tasks.empty()) return send_status(400, "flamegraph' tasks empty");
  std::vector<Value> items;
  if (tasks.is_list()) {
    for (const Value& task : tasks.items()) items.push_back(task);
  }
  // The whole list is refused, not just the surplus: with a limit of 10, a list of 11 starts
  // nothing and posts a single 429.
  if (static_cast<double>(items.size()) > max_concurrent_tasks_) {
    return send_status(429,
                       format_text("the number[%d] of tasks exceed max_concurrent_tasks[%s]",
                                   {static_cast<int64_t>(items.size()), to_text(max_concurrent_tasks_)}));
  }
  // Each task is checked only when its turn comes, after the earlier ones have recorded their ids.
  // A second task with the same id in one list is therefore refused as already executed.
  for (const Value& task : items) {
    if (std::optional<std::string> reason = check_task(task)) {
      send_status(400, *reason, task);
      continue;
    }
    // The id is recorded before the start, so a deferred task that is still waiting already counts
    // as executed, and publishing the same list again sets no second timer.
    executed_tasks_.insert(task["id"].text());
    // Once one immediate task has begun its capture, a further immediate one in the same list
    // meets the running flag in start_task and is dropped with 429.
    if (task["actionMode"].number_or(0) == IMMEDIATE) {
      start_task(task);
      continue;
    }
    // This interval serves the log line only; wait_for_start works out its own.
    const double interval =
        task["actionTimestamp"].number_or(0) - static_cast<double>(use<ApmTime>().now_utc());
    use<Log>().debug(kTag, "launch a timer to exec deferred task. interval:", interval,
                     " taskID:", task["id"]);
    wait_for_start(task);
  }
}

void Flamegraph::wait_for_start(const Value& task) {
  // A start beyond the longest timer is reached by several, each as long as a timer may be.
  const double interval =
      task["actionTimestamp"].number_or(0) - static_cast<double>(use<ApmTime>().now_utc());
  // The remaining time is taken from the clock again on each round, so a chain of shortened timers
  // does not add up its delays. The timer counts as due only if its delay covers the whole
  // interval.
  const Seconds delay = bounded_delay(interval, 0s);
  const bool due = delay.count() >= interval;
  // The game's capture function runs from the timer: its failure is the package's, as in an update.
  use<Timer>().once(delay, [this, task, due] {
    if (!due) return wait_for_start(task);
    use<Apm>().guard([&] { start_task(task); });
  });
}

// The first failed check gives the reason. For a bad field or duration the log names the culprit,
// while the returned text stays general. Types are checked first because number_or(0) further down
// would turn a wrong type into a plausible 0.
std::optional<std::string> Flamegraph::check_task(const Value& task) {
  Log& log = use<Log>();
  constexpr std::string_view kInvalid = "task fields is invalid";
  if (!task.is_table() || task.empty()) return std::string(kInvalid);
  for (const TaskField& field : kTaskFields) {
    const Value value = task[field.name];
    if (value.is_nil()) {
      log.error(kTag, field.name, " missed, ignore!");
      return std::string(kInvalid);
    }
    // The id names a file of the game's: it must be a plain file name.
    // An empty id is a text: `generate_flamegraph` refuses it when the task starts. A figure that is no
    // finite number would pass every comparison below and set no timer.
    const bool fits = field.is_text ? value.is_text() && Path::is_plain_name(concat(value.text(), ".txt"))
                                    : value.is_number() && std::isfinite(value.number_or(0));
    if (!fits) {
      log.error(kTag, field.name, " mismatch type, ignore! field:", to_text(value));
      return std::string(kInvalid);
    }
  }
  const double duration = task["duration"].number_or(0);
  // generate_flamegraph tests the duration again at the start, when max_duration may have changed
  // since a deferred task was accepted.
  if (duration < 0 || duration > duration_limit()) {
    log.error(kTag, "duration:", task["duration"], " is invalid, ignore!");
    return std::string(kInvalid);
  }
  ApmTime& time = use<ApmTime>();
  // The age is in milliseconds: with a ttl of 300000, a task created 300000 ms ago still passes
  // and one of 300001 is refused. A createTime ahead of the clock gives a negative age and passes.
  if (static_cast<double>(time.now_ms()) - task["createTime"].number_or(0) > ttl_) return "task exceeds ttl";
  const Value mode = task["actionMode"];
  if (mode != IMMEDIATE && mode != DEFERRED) return concat("unsupported actionMode :", mode);
  // Only a deferred task has its timestamp compared with the clock; for an immediate one any
  // finite number will do.
  if (mode == DEFERRED && task["actionTimestamp"].number_or(0) < static_cast<double>(time.now_utc())) {
    return "actionTimestamp is is too early";
  }
  if (executed_tasks_.contains(task["id"].text())) return "task is already executed";
  return std::nullopt;
}

void Flamegraph::start_task(const Value& task) {
  // This refusal must come before the generation advances, or the running capture's mark would
  // turn stale and its report could no longer clear the flag.
  if (is_running_) return send_status(429, "another flamegraph task is still running, drop this task.", task);
  // The report and the fallback of this capture clear the flag only while no later capture has begun.
  captures_.advance();
  const Generation::Mark capture = captures_.mark();
  const Value id = task["id"];
  // One capture, one report: a game that reports it again would upload and remove the file twice.
  const AnswerOnce done(
      sdk(), "the flamegraph capture",
      [this, capture, id](const Value& task_id, const Value& ok, const Value& path, const Value& labels) {
        // The flag is cleared before the upload begins, so another capture may start while this
        // file is still on its way.
        if (capture.is_current()) is_running_ = false;
        // An id handed back that is no text or number would reach the form as its address.
        on_captured(task_id.is_text() || task_id.is_number() ? task_id : id, ok, path, labels);
      });
  // A refusal, such as for an empty id or missing functions, returns before the flag is set and so
  // does not block later tasks.
  if (!generate_flamegraph(id, task["duration"], concat(to_text(id), ".txt"), done.callback())) {
    return send_status(500, "generate flamegraph failed", task);
  }
  is_running_ = true;
  // Without this timer a game that never reports would leave the flag set and every later task
  // would be dropped. Example: a 30 s capture reports after 12 s and another starts at 20 s; when
  // the first timer fires at 30 s, its mark is stale and the second capture's flag stays set.
  use<Timer>().once(Seconds(task["duration"].number_or(0)), [this, capture] {
    if (capture.is_current()) is_running_ = false;
  });
}

void Flamegraph::on_captured(const Value& task_id, const Value& ok, const Value& path,
                             const Value& extra_labels) {
  if (!ok.truthy()) return send_status(500, "generate flamegraph file failed");
  upload(to_text(task_id), path, extra_labels);
}

void Flamegraph::upload(const std::string& task_id, const Value& path, const Value& extra_labels) {
  const Value resource = use<Labeler>().get_resource();
  // A copy: the package's own labels stay as they are, also when the game gave no extra ones.
  const Value labels = use<ApmUtils>().merge_table(deep_copy(resource), extra_labels);
  // Set after the merge, so a task_id among the game's extra labels is overwritten.
  labels.set("task_id", task_id);
  // The configuration's ingester address, as for the token and crash reports: a plain text serves the
  // reporters only. The product segment is the package's own, whatever labels the game adds to the form.
  const Value base = use<Configurator>().get_ingester_server();
  const Value env = resource["env"];
  if (!base.has_text() || !env.has_text() || !path.has_text()) {
    send_status(-1, "no address or file for the flamegraph upload");
    return remove_file(path);
  }
  const std::string url = concat(base.text(), "/", env.text(), "/v1/files/flamegraph");
  // The deep copy keeps a later retry update, which sets into the same table, from reaching an
  // upload under way.
  use<ApmHostUtils>().upload_file_to_dorix(
      url, map({{"form_header", labels}}), path.text(), deep_copy(retry_options_),
      [this, path](bool succeeded, const Value& code, const std::string& message) {
        if (succeeded) {
          send_status(200, "upload flamegraph succ");
        } else {
          send_status(code, message);
        }
        // The file goes after a failed upload as well: the retries belong to the upload call, and
        // nothing here sends the file again later.
        remove_file(path);
      });
}

// The game's remover takes the file only where the storage guard lets it go.
void Flamegraph::remove_file(const Value& path) {
  // The guard is asked last, once there is a path to judge and a function to call.
  if (!path.has_text() || !remove_file_fn_ || !use<StorageGuard>().may_remove(path.text(), kTag)) return;
  use<ApmUtils>().exec(remove_file_fn_, list({path}));
}

// The task_id label is added only when the caller passes the task, as the checks and start_task
// do; statuses from the upload carry the code and message alone.
void Flamegraph::send_status(const Value& code, const std::string& message, const Value& task) {
  use<Log>().debug(kTag, "recv an event,code:", code, " err_msg:", message);
  const Value labels = map({{"code", code}});
  if (task.is_table()) labels.set("task_id", task["id"]);
  use<ApmEvent>().post(kEventName, labels, "", message, {});
}

void Flamegraph::describe(Exports& exports) {
  exports.function("init", &Flamegraph::init);
  exports.function("register_flamegraph_fns", &Flamegraph::register_flamegraph_fns);
  exports.function("generate_flamegraph", &Flamegraph::generate_flamegraph);
  exports.function("handle_config_update", &Flamegraph::handle_config_update);
}

}  // namespace vuvodez
