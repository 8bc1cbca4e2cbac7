// A stand-in for a device and its native host, in the dialect of one OS. The object is the device: it
// outlives the Sdk, and `restart` ends one run of the app. What it can do comes from its services (see
// services.cpp).
//
// It is strict: an unknown command, or an argument of the wrong shape, is a complaint, which fails a test.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/clock.h"
#include "sandbox/host/disk.h"
#include "sandbox/service_set.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/sdk.h"

namespace vuvodez::sandbox {

class Backend;
class SandboxHost;

// One family of host functions, or one outside SDK.
class HostService {
 public:
  explicit HostService(SandboxHost& host) : host_(host) {}
  virtual ~HostService() = default;

  // Defines the service's functions and commands for the host's OS.
  virtual void install() = 0;
  // The app's process has ended: forget whatever lived in it.
  virtual void on_restart() {}

 protected:
  SandboxHost& host_;
};

// The way back to an asynchronous call. It may be kept and used later; after a restart it leads nowhere.
class Reply {
 public:
  Reply(SandboxHost& host, Value call, int64_t id);

  int64_t id() const { return id_; }
  // Raw values, as iOS answers.
  void values(Args values = {}) const;
  // A record as JSON text and a chunk, as Android and Windows answer.
  void json(const Value& record, const Value& chunk = "") const;

 private:
  SandboxHost* host_;
  Value call_;  // A text, shared by the copies of a reply.
  int64_t id_;
  int run_;
};

// An Android command as it arrived. The typed readers throw an Error, and so complain, on any other shape.
struct Command {
  const std::string& text(std::string_view field) const;
  double number(std::string_view field) const;
  Value table(std::string_view field) const;

  Value params;
  Value chunk;
  std::string_view params_text;  // The parameters as they came, JSON text; only during the call.
};

struct HostOptions {
  Os os = Os::kAndroid;
  std::string data_dir;     // What the app writes. Empty: a temporary folder that ends with the host.
  std::string package_dir;  // What the app was packaged with. Empty: the built-in sample package.
  std::string backend_url;  // A loopback address that gets every request by real HTTP. Empty: in-process.
  bool record_calls = true;
  // The process works in the app's storage while the host lives, as an app does on a device, so that a
  // relative path names the same file to the library's own file access and to the host. The process has one
  // working folder: a second host that asks for it while another holds it is refused with an Error.
  bool works_in_storage = false;
};

class SandboxHost final : public Host {
 public:
  SandboxHost(Clock& clock, Backend& backend, HostOptions options);
  ~SandboxHost() override;

  Os os() const { return options_.os; }
  const HostOptions& options() const { return options_; }
  // Where this device's files lie: every path the host is given goes through it.
  const disk::Device& device() const { return device_; }
  Clock& clock() const { return clock_; }
  Backend& backend() const { return backend_; }
  // The clocks of this device, for the Sdk that runs on it.
  Environment environment(std::optional<uint64_t> seed = {});

  template <class T>
  T& service() {
    return services_.get<T>(*this);
  }

  // --- Defining. A later definition replaces an earlier one, which is how a test scripts an answer. ---

  // A host function (a typed lambda, strictly checked; see callback.h).
  template <class F>
  void sync_function(std::string_view name, F body) {
    define_recorded(name, Callback::strict(std::move(body)));
  }
  // An iOS or Windows function that takes a reply id first: `body(Reply, typed arguments...)`.
  template <class F>
  void async_function(std::string_view name, F body) {
    define_async(name, bind_reply(std::move(body), &F::operator()));
  }

  // Android commands, by the kind of call that must carry them. A synchronous answer goes out as JSON text.
  void async_command(std::string_view code, std::function<void(const Command&, Reply)> body);
  void sync_command(std::string_view code, std::function<Value(const Command&)> body);
  void invoke_command(std::string_view code, std::function<Value(const Command&)> body);
  // Plays an older Android host: the command is taken and never answered.
  void remove_command(std::string_view code);

  // Lists a feature in the support map of Android and Windows. On iOS a feature is a function of that name.
  void set_feature(std::string_view name, bool supported);

  // --- Events and time ---

  // Queues an event for `tick`. Android and Windows events are (id, JSON text, chunk).
  void post(std::string_view event, Args values);
  // The same under a name that the caller keeps, so that posting does not copy it.
  void post_kept(const Value& event, Args values);
  // Plays a host that loses, delays, reorders or garbles its events: from now on the filter gets each posted
  // event, {name, values...}, and queues what it will with `queue`. An empty one ends the play.
  void filter_events(std::function<void(Values event)> filter) { event_filter_ = std::move(filter); }
  // Queues an event past the filter.
  void queue(Values event) { events_.push_back(std::move(event)); }
  bool has_events() const { return !events_.empty(); }
  // Runs the work after the delay, unless the app restarts first.
  void after(Seconds delay, std::function<void()> work);
  // Runs at every poll of the event queue: for real I/O that must be pumped.
  void on_poll(std::function<void()> pump);

  // The device's date, which `shift_wall_clock` sets apart from the true one.
  Seconds wall_time() const;
  void shift_wall_clock(Seconds by);
  // Since the app started; never 0.
  Seconds process_time() const;

  // Keeps back the replies to a function or command until they are released.
  void hold_replies(std::string_view name);
  void release_replies(std::string_view name);

  // Ends the app's process: queued events, timers and open replies are gone; what is stored stays.
  void restart();

  // --- Kills among the changes to files: the library's own and the host's ---

  // Plays an app that is killed in the middle of its file changes: the `nth` from now (1 for the next) is cut
  // short, a file being written left empty, and every later one is lost, until the app restarts.
  void kill_at_file_change(int64_t nth);
  // The changes to files since the app started, lost ones too.
  int64_t file_changes() const { return file_changes_; }
  // What is left of the next change; each call counts one.
  FileChange next_file_change();

  // --- Observing ---

  // The arguments of each call so far: {params, chunk} for a command; without the reply id for a function.
  std::vector<Values> calls(std::string_view name) const;
  void forget_calls();

  void complain(std::string complaint);
  // Gives the complaints so far and forgets them.
  std::vector<std::string> take_complaints();

 private:
  friend Reply;
  using AsyncBody = std::function<Callback(Reply)>;
  struct Commands;

  template <class F, class C, class R, class... A>
  static AsyncBody bind_reply(F body, void (C::*)(R, A...) const) {
    return
        [body](Reply reply) { return Callback::strict([&body, reply](A... args) { body(reply, args...); }); };
  }

  void install_core();
  void install_android_calls();
  void define_recorded(std::string_view name, Callback body);
  void define_async(std::string_view name, AsyncBody body);
  void record(std::string_view name, Args args);
  void post_event(Values event);
  Values guarded(std::string_view name, const std::function<Values()>& body);
  Values next_event();

  // Holds the process's working folder in a storage and gives the old one back when it ends, also when the
  // host's constructor throws.
  class WorkingFolder {
   public:
    explicit WorkingFolder(const std::filesystem::path& storage);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

   private:
    std::filesystem::path previous_;
  };

  Clock& clock_;
  Backend& backend_;
  HostOptions options_;
  bool owns_data_dir_ = false;
  disk::Device device_;
  std::optional<WorkingFolder> working_folder_;  // Only while the host works in its storage.
  int run_ = 0;
  const Value reply_event_ = "ASYNC_CALL";
  Seconds run_start_;
  Seconds wall_shift_{0};
  int64_t file_changes_ = 0;
  std::optional<int64_t> killed_at_change_;
  Value features_;
  std::deque<Values> events_;
  std::function<void(Values event)> event_filter_;
  std::vector<std::function<void()>> pumps_;
  std::unique_ptr<Commands> commands_;
  TextMap<std::vector<Values>> held_replies_;
  TextMap<std::vector<Values>> calls_;
  std::vector<std::string> complaints_;
  ServiceSet<HostService> services_;
};

// Installs every service of a new host.
void install_services(SandboxHost& host);

}  // namespace vuvodez::sandbox
