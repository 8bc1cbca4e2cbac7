/*
 * Routes the SDK's calls to the bodies that services and tests define, and carries their answers
 * back as queued events. A call is recorded, then its body runs inside `guarded`, which turns an
 * Error into a complaint. An asynchronous body gets a Reply, whose event passes the held replies
 * and the event filter before it is queued; the SDK takes it out with `tick`, one event a poll.
 * Android calls go through three shared entries that look up a command by its code, while iOS and
 * Windows call functions by name. The counter `run_` ties replies and restarts together: a reply
 * made in an earlier run is dropped.
 */
#include "sandbox/host/sandbox_host.h"

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kHostVersion = "2.5.0";
// What the app has in use of its heap: 5.4 MiB.
constexpr double kHeapInUseBytes = 5.4 * 1024 * 1024;
// A process has always run for a moment before its first line of SDK code.
constexpr Seconds kLaunchTime = 1s;
// Whether a host holds the process's one working folder.
bool working_folder_held = false;

std::string make_temporary_folder() {
  std::string path = (std::filesystem::temp_directory_path() / "vuvodez-XXXXXX").string();
  // mkdtemp writes the final name over the X's in this buffer, so `path` holds the real folder
  // afterwards.
  require(mkdtemp(path.data()) != nullptr, "cannot make a temporary folder");
  return path;
}

// Makes the app's storage absolute, or a temporary folder when none is given; gives it to the device.
std::string settled_data_dir(std::string& data_dir, bool temporary) {
  // The result is written back through the reference, so `options_.data_dir` and the device agree.
  // An absolute path keeps its meaning when the process changes its working folder.
  data_dir = temporary ? make_temporary_folder() : std::filesystem::absolute(data_dir).string();
  return data_dir;
}

// The check comes as a member pointer, so that the text, number and table readers share one
// failure message.
Value checked_field(const Value& params, std::string_view field, bool (Value::*is_kind)() const) {
  Value value = params[field];
  if (!(value.*is_kind)()) fail(concat("field \"", field, "\" is ", value.type_name()));
  return value;
}

}  // namespace

// Notes the run in which the call was made; `values` compares it with the host's current one.
Reply::Reply(SandboxHost& host, Value call, int64_t id)
    : host_(&host), call_(std::move(call)), id_(id), run_(host.run_) {}

void Reply::values(Args values) const {
  // A reply made in run 0 finds `run_` at 1 after a restart and drops its answer without a
  // complaint.
  if (run_ != host_->run_) return;
  Values event{host_->reply_event_, id_};
  event.append(values);
  // A name is held as long as its key exists, even with no replies under it yet.
  if (const auto held = host_->held_replies_.find(call_.view()); held != host_->held_replies_.end()) {
    held->second.push_back(std::move(event));
  } else {
    host_->post_event(std::move(event));
  }
}

void Reply::json(const Value& record, const Value& chunk) const {
  // A nil record goes out as empty text, and so does one that cannot be encoded.
  values({record.is_nil() ? "" : json::encode(record).value_or(""), chunk});
}

const std::string& Command::text(std::string_view field) const {
  return checked_field(params, field, &Value::is_text).text();
}

double Command::number(std::string_view field) const {
  return checked_field(params, field, &Value::is_number).number_or(0);
}

Value Command::table(std::string_view field) const { return checked_field(params, field, &Value::is_table); }

// Keeps one table for each kind of call, so a code defined as synchronous is unknown to
// `async_call`. The set of removed codes is shared by all three.
struct SandboxHost::Commands {
  // The body of a command; an empty one for a removed command, and a complaint for an unknown one.
  template <class Body>
  Body find(const TextMap<Body>& table, std::string_view code) const {
    // Tested before the table, so a removed code gives no complaint whether or not it was ever
    // defined. Callers must test the body before they run it.
    if (removed.contains(code)) return {};
    const auto found = table.find(code);
    require(found != table.end(), "no such command for this kind of call");
    // This is a copy, so a body may redefine its own command while it runs.
    return found->second;
  }

  template <class Body>
  void define(TextMap<Body>& table, std::string_view code, Body body) {
    // A new definition lifts an earlier removal; otherwise `find` would still return an empty
    // body.
    removed.erase(std::string(code));
    table[std::string(code)] = std::move(body);
  }

  // An Android command from the arguments of its call.
  Command command_of(std::string_view entry, const Value& params, const Value& chunk) {
    require(entry == host_names::kAndroidCallEntry, "unknown call entry");
    require(chunk.is_text(), "the chunk is not a byte string");
    // The reader works on this copy, so `params_text` can still show the text as it came. The
    // buffer is reused by the next command.
    received.assign(params.text());
    Command command{reader.decode_in_place(received), chunk, params.view()};
    require(command.params.is_table(), "the parameters are not a JSON record");
    return command;
  }

  TextMap<std::function<void(const Command&, Reply)>> async;
  TextMap<std::function<Value(const Command&)>> sync;
  TextMap<std::function<Value(const Command&)>> invoke;
  std::set<std::string, std::less<>> removed;
  // The last parameters' text and the reader that decodes it, kept from one command to the next. Reading
  // ends before the body runs, so a body may call the host again.
  std::string received;
  json::Reader reader;
};

// The order of the members matters here: `owns_data_dir_` must see the empty path before
// `settled_data_dir` fills it in for the device. Were it set later, a temporary folder would pass
// for one the caller gave and would stay on the disk.
SandboxHost::SandboxHost(Clock& clock, Backend& backend, HostOptions options)
    : clock_(clock),
      backend_(backend),
      options_(std::move(options)),
      owns_data_dir_(options_.data_dir.empty()),
      device_(options_.os, settled_data_dir(options_.data_dir, owns_data_dir_), options_.package_dir),
      run_start_(clock.elapsed()),
      features_(map()),
      commands_(std::make_unique<Commands>()) {
  try {
    // Comes before the working folder is taken, since a process cannot move into a folder that
    // does not exist.
    std::filesystem::create_directories(options_.data_dir);
    if (options_.works_in_storage) {
      // The package was named from where the process started.
      if (!options_.package_dir.empty())
        options_.package_dir = std::filesystem::absolute(options_.package_dir).string();
      working_folder_.emplace(options_.data_dir);
    }
    // The core functions come first, so a service that defines the same name replaces the core's
    // version.
    install_core();
    install_services(*this);
  } catch (...) {
    // No destructor runs for a host that was never made.
    working_folder_.reset();
    // The error code keeps a failed clean-up from throwing in place of the exception that is
    // passed on below.
    std::error_code ignored;
    if (owns_data_dir_) std::filesystem::remove_all(options_.data_dir, ignored);
    throw;
  }
}

SandboxHost::~SandboxHost() {
  // Timed work is registered under this pointer and may use the host, so it must not come due
  // after the host is gone.
  clock_.cancel(this);
  std::error_code ignored;
  working_folder_.reset();  // Before a temporary storage goes.
  if (owns_data_dir_) std::filesystem::remove_all(options_.data_dir, ignored);
}

SandboxHost::WorkingFolder::WorkingFolder(const std::filesystem::path& storage) {
  require(!working_folder_held, "another host already works in its storage");
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(storage);
  // Set last: if the folder change throws, no destructor runs for this object, and a flag set
  // earlier would refuse every later host.
  working_folder_held = true;
}

SandboxHost::WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  working_folder_held = false;
}

Environment SandboxHost::environment(std::optional<uint64_t> seed) {
  // The functions hold a pointer to this host, so the host must outlive whatever uses the
  // environment.
  return {[this] { return wall_time(); }, [this] { return process_time(); }, seed,
          [this] { return next_file_change(); }};
}

void SandboxHost::install_core() {
  // In milliseconds: a host that was made at this instant answers 1000, from the one second of
  // launch time.
  const Callback process_ms = [this] { return 1000 * process_time().count(); };
  define("os", [this] { return name_of(os()); });
  define("bin_version", [] { return kHostVersion; });
  define("system_ms", [this] { return 1000 * wall_time().count(); });
  define("system_clock", process_ms);
  // Both names poll the same queue; a host defines just the one for its OS.
  define(os() == Os::kIos ? "tick_nopcall" : "tick", [this] { return next_event(); });
  define(host_names::kJsonBinding, [](const Value& value) { return json::encode(value); });
  define(host_names::kJsonIsSupportGlobal, [] { return true; });
  define(host_names::kHeapInUse, [] { return kHeapInUseBytes; });
  // Android ends here: its timer and its feature list are commands, not functions.
  if (os() == Os::kAndroid) return install_android_calls();

  async_function("timer_once",
                 [this](Reply reply, Seconds interval) { after(interval, [reply] { reply.values(); }); });
  if (os() == Os::kIos) define("system_clock2", process_ms);
  if (os() == Os::kWindows)
    sync_function("get_support_functions", [this] { return json::encode(features_); });
}

void SandboxHost::install_android_calls() {
  define("async_call", [this](std::string_view entry, const std::string& code, int64_t id,
                              const Value& params, const Value& chunk) {
    guarded(code, [&] {
      const Command command = commands_->command_of(entry, params, chunk);
      // Recorded before the lookup, so `calls` also shows commands that are unknown or removed. A
      // call that `command_of` refuses is not recorded.
      record(code, {command.params, chunk});
      if (const auto body = commands_->find(commands_->async, code)) body(command, Reply(*this, code, id));
      return Values();
    });
    // The id is returned even after a complaint; the caller then waits for a reply that does not
    // come.
    return id;
  });
  // The two answering entries differ in their table and in whether the answer is encoded. The
  // table is captured by reference, so commands defined later are found too.
  const auto define_answering = [this](std::string_view name, auto& table, bool as_json) {
    define(name, [this, &table, as_json](std::string_view entry, std::string_view code, const Value& params,
                                         const Value& chunk) {
      return guarded(code, [&] {
        const Command command = commands_->command_of(entry, params, chunk);
        record(code, {command.params, chunk});
        const auto body = commands_->find(table, code);
        const Value answer = body ? body(command) : Value();
        // A nil answer, such as that of a removed command, stays nil and is not turned into JSON
        // text.
        return Values{as_json && !answer.is_nil() ? json::encode(answer) : answer};
      });
    });
  };
  define_answering("sync_call", commands_->sync, true);
  define_answering("invoke", commands_->invoke, false);

  sync_command("GET_SUPPORT_FUNCTIONS", [this](const Command&) { return features_; });
  async_command("TIMER_ONCE", [this](const Command& command, Reply reply) {
    // Another version raises an Error, so the call ends as a complaint and no timer starts.
    require(command.text("ver") == "v2", "unknown timer version");
    after(Seconds(command.number("interval")), [reply] { reply.json(map()); });
  });
  set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::TIMER_FLOAT_INTERVAL, true);
}

// --- Defining ---

void SandboxHost::define_recorded(std::string_view name, Callback body) {
  // The lambda keeps its own copy of the name, since the view may end before the function is
  // called. Recording comes first, so a call with wrong arguments is kept as well.
  define(name, [this, name = std::string(name), body = std::move(body)](Args args) {
    record(name, args);
    return guarded(name, [&] { return body.apply(args); });
  });
}

void SandboxHost::define_async(std::string_view name, AsyncBody body) {
  // The name is kept as a Value that the replies share, so a call does not copy its text.
  define(name, [this, call = Value(name), body = std::move(body)](Args args) {
    const std::string_view name = call.view();
    record(name, args.from(1));
    return guarded(name, [&] {
      require(args[0].integer().has_value(), "no reply id");
      // Two steps: the body is bound to its reply, then the resulting callback checks and takes
      // the arguments after the id.
      return body(Reply(*this, call, args[0].integer_or(0))).apply(args.from(1));
    });
  });
}

void SandboxHost::record(std::string_view name, Args args) {
  if (!options_.record_calls) return;
  Values copies;
  // Tables are copied in depth; otherwise a caller that changes one after the call would change
  // the record too.
  for (const Value& arg : args) copies.push(deep_copy(arg));
  calls_[std::string(name)].push_back(std::move(copies));
}

// An Error is the caller's fault. Any other exception plays a host that raises, and reaches the SDK.
Values SandboxHost::guarded(std::string_view name, const std::function<Values()>& body) {
  try {
    return body();
  } catch (const Error& error) {
    complain(concat(name, ": ", error.what()));
    return {};
  }
}

void SandboxHost::async_command(std::string_view code, std::function<void(const Command&, Reply)> body) {
  commands_->define(commands_->async, code, std::move(body));
}

void SandboxHost::sync_command(std::string_view code, std::function<Value(const Command&)> body) {
  commands_->define(commands_->sync, code, std::move(body));
}

void SandboxHost::invoke_command(std::string_view code, std::function<Value(const Command&)> body) {
  commands_->define(commands_->invoke, code, std::move(body));
}

// The definition stays in its table but is hidden, for all three kinds of call, until the code is
// defined again.
void SandboxHost::remove_command(std::string_view code) { commands_->removed.emplace(code); }

void SandboxHost::set_feature(std::string_view name, bool supported) {
  features_.set(name, supported ? true : Value());
}

// --- Events and time ---

void SandboxHost::post(std::string_view event, Args values) { post_kept(Value(event), values); }

void SandboxHost::post_kept(const Value& event, Args values) {
  Values posted{event};
  posted.append(values);
  post_event(std::move(posted));
}

void SandboxHost::post_event(Values event) {
  // With a filter set, nothing is queued here: an event that the filter does not pass to `queue`
  // is lost.
  event_filter_ ? event_filter_(std::move(event)) : queue(std::move(event));
}

Values SandboxHost::next_event() {
  // Timers and pumps run before the queue is read, so an event they post can be returned by this
  // same poll.
  clock_.run_due();
  // A pump must not call `on_poll`: growing the vector would invalidate this loop.
  for (const auto& pump : pumps_) pump();
  if (events_.empty()) return {};
  Values event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void SandboxHost::after(Seconds delay, std::function<void()> work) {
  clock_.after(delay, this, std::move(work));
}
void SandboxHost::on_poll(std::function<void()> pump) { pumps_.push_back(std::move(pump)); }

Seconds SandboxHost::wall_time() const { return clock_.wall_time() + wall_shift_; }
void SandboxHost::shift_wall_clock(Seconds by) { wall_shift_ += by; }
// With a run started at 20 s and the clock at 23.5 s, this gives 1 + 23.5 - 20 = 4.5 s.
Seconds SandboxHost::process_time() const { return kLaunchTime + clock_.elapsed() - run_start_; }

// Holding a name twice keeps the replies that are already waiting.
void SandboxHost::hold_replies(std::string_view name) { held_replies_.try_emplace(std::string(name)); }

void SandboxHost::release_replies(std::string_view name) {
  // The name is taken out first, so replies that arrive during the release are no longer held.
  // Those waiting go out in their order of arrival, through the filter.
  if (const auto held = held_replies_.extract(std::string(name))) {
    for (Values& reply : held.mapped()) post_event(std::move(reply));
  }
}

void SandboxHost::restart() {
  // Voids the open replies at once, before the services are told.
  ++run_;
  run_start_ = clock_.elapsed();
  clock_.cancel(this);
  events_.clear();
  // The names stay held in the new run; just the waiting replies are dropped.
  for (auto& [name, replies] : held_replies_) replies.clear();
  services_.for_each(&HostService::on_restart);
  // Reset after the services, so file changes made in `on_restart` still count for the old run and
  // its kill.
  file_changes_ = 0;
  killed_at_change_.reset();
}

// After 3 changes, an `nth` of 1 marks change 4.
void SandboxHost::kill_at_file_change(int64_t nth) { killed_at_change_ = file_changes_ + nth; }

FileChange SandboxHost::next_file_change() {
  // Counted before the test: with change 4 marked, change 3 is whole, 4 is cut and 5 is lost.
  const int64_t change = ++file_changes_;
  if (!killed_at_change_ || change < *killed_at_change_) return FileChange::kWhole;
  return change == *killed_at_change_ ? FileChange::kCut : FileChange::kLost;
}

// --- Observing ---

std::vector<Values> SandboxHost::calls(std::string_view name) const {
  const auto found = calls_.find(name);
  // A name that was not called gives an empty list, not an error.
  return found != calls_.end() ? found->second : std::vector<Values>();
}

void SandboxHost::forget_calls() { calls_.clear(); }
void SandboxHost::complain(std::string complaint) { complaints_.push_back(std::move(complaint)); }
std::vector<std::string> SandboxHost::take_complaints() { return std::exchange(complaints_, {}); }

}  // namespace vuvodez::sandbox
