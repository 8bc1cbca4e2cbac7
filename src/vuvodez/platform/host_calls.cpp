#include "vuvodez/platform/host_calls.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/kept_texts.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/platform/host_entries.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

namespace feature = NATIVE_SUPPORT_FUNCTION_NAMES;

constexpr std::string_view kWindowsTag = "base#win";
constexpr std::string_view kTickTag = "base#tick";
constexpr std::string_view kCallTag = "base#call";
constexpr int64_t kLowestFirstId = 1000, kHighestFirstId = 9999;
constexpr size_t kSpareEntries = 16;

Deadline deadline_of(const Value& options) {
  // A time-out that is not a number of seconds within a timer's reach sets no deadline.
  const Value timeout = options["timeout"];
  return {timeout.is_number() ? maybe_duration(timeout) : std::nullopt, options["timeout_cb"].callback()};
}

Callback checked_callback(const Value& cb) {
  require(!cb.truthy() || cb.is_callback(), "cb参数必须要是函数类型！！！");
  return cb.callback();
}

}  // namespace

struct HostCalls::State {
  explicit State(Host& host)
      : tick(host.function("tick")),
        tick_nopcall(host.function("tick_nopcall")),
        async_call(host.function("async_call")),
        sync_call(host.function("sync_call")),
        invoke(host.function("invoke")) {
    spare.reserve(kSpareEntries);
  }

  // Held so that an idle tick looks nothing up and builds nothing.
  const Callback& tick;
  const Callback& tick_nopcall;
  // The three calls that take a command.
  const Callback& async_call;
  const Callback& sync_call;
  const Callback& invoke;
  // The codes of recent commands, which go to the host with every call.
  KeptTexts<8> codes;
  const Value call_entry = host_names::kAndroidCallEntry;
  const Value no_chunk = "";
  const Value empty_record = "{}";

  int64_t next_id = 0;
  // A reply's callback, and whether it gets the reply decoded.
  struct Expected {
    Callback cb;
    bool is_read = true;
  };
  using Pending = std::unordered_map<int64_t, Expected>;
  Pending pending;
  // Entries of answered calls, kept for the next calls, so that a timer that sets itself again and again
  // allocates nothing.
  std::vector<Pending::node_type> spare;
  std::vector<Callback> reply_observers;
  // Calls that the host will never answer (a refused record, a missing function), answered with nothing
  // from the next tick, after its events.
  std::vector<int64_t> unanswered;

  // The table keeps the buckets of the most calls ever pending at once (a burst of thousands of time-outs)
  // and never gives them back by itself; once such a burst has drained, they are let go.
  void drained() {
    constexpr size_t kRoomKept = 1024;
    if (pending.bucket_count() > kRoomKept && pending.size() * 8 < pending.bucket_count()) pending.rehash(0);
  }
  Value support_map;
  std::map<std::string, bool, std::less<>> ios_support;

  // Replies are records of a few kinds, so a kept reader and buffer decode them with fewer allocations. The
  // decoded record holds nothing of the buffer, and no decode runs inside another.
  Value decode(std::string_view text) {
    received.assign(text);
    return reader.decode_in_place(received);
  }
  Value decode_field(std::string_view text, std::string_view name) {
    received.assign(text);
    Value value;
    reader.decode_fields_in_place(received, std::span(&name, 1), std::span(&value, 1));
    return value;
  }
  std::string received;
  json::Reader reader;
};

HostCalls::HostCalls(Sdk& sdk) : Module(sdk), state_(std::make_unique<State>(sdk.host())) {}

HostCalls::~HostCalls() = default;

void HostCalls::load() {
  state_->next_id = sdk().random(kLowestFirstId, kHighestFirstId);
  sdk().register_cb("ASYNC_CALL", [this](int64_t id, Args values) { on_reply(id, values); });
  use<HostEntries>();
}

// --- Calls ---

int64_t HostCalls::async_command(std::string_view code, const Value& params, Callback cb, const Value& chunk,
                                 const Deadline& deadline) {
  const std::optional<Value> record = command_record(code, params);
  if (!record) return refused_reply(std::move(cb));
  return async_command_text(code, *record, std::move(cb), chunk, deadline);
}

int64_t HostCalls::async_command_text(std::string_view code, const Value& record_text, Callback cb,
                                      const Value& chunk, const Deadline& deadline) {
  const int64_t id = expect_reply(std::move(cb));
  start_deadline(id, deadline);
  send_command(code, id, record_text, chunk, deadline);
  return id;
}

int64_t HostCalls::async_command_unread(std::string_view code, const Value& record_text, Callback cb,
                                        const Value& chunk) {
  const int64_t id = expect_reply(std::move(cb), /*is_read=*/false);
  send_command(code, id, record_text, chunk, {});
  return id;
}

void HostCalls::send_command(std::string_view code, int64_t id, const Value& record_text, const Value& chunk,
                             const Deadline& deadline) {
  if (!state_->async_call) return answer_missing("async_call", id, deadline);
  state_->async_call(state_->call_entry, state_->codes.get(code), id, record_text,
                     chunk.or_else(state_->no_chunk));
}

Value HostCalls::sync_command(std::string_view code, const Value& params, const Value& chunk) {
  const Value answer = sync_answer(code, params, chunk);
  return answer.is_text() ? state_->decode(answer.view()) : Value();
}

Value HostCalls::sync_command_field(std::string_view code, std::string_view field, const Value& params) {
  const Value answer = sync_answer(code, params, {});
  return answer.is_text() ? state_->decode_field(answer.view(), field) : Value();
}

// The host's answer as it stands, which is no text when it gives none or the record is refused. An answer
// that is no text decodes as nil, as an empty one does.
Value HostCalls::sync_answer(std::string_view code, const Value& params, const Value& chunk) {
  const std::optional<Value> record = command_record(code, params);
  if (!record) return {};
  return state_
      ->sync_call(state_->call_entry, state_->codes.get(code), *record, chunk.or_else(state_->no_chunk))
      .first();
}

Value HostCalls::invoke(std::string_view code, const Value& params, const Value& chunk) {
  const std::optional<Value> record = command_record(code, params);
  if (!record) return {};
  return state_->invoke(state_->call_entry, state_->codes.get(code), *record, chunk.or_else(state_->no_chunk))
      .first();
}

int64_t HostCalls::async_call_with_opts(std::string_view name, const Deadline& deadline, Callback cb,
                                        Args args) {
  const int64_t id = expect_reply(std::move(cb));
  if (const Callback& function = host_function(name)) {
    Values all{id};
    all.append(args);
    function.apply(all);
  } else {
    answer_missing(name, id, deadline);
  }
  start_deadline(id, deadline);
  return id;
}

void HostCalls::log_missing(std::string_view name) {
  use<Log>().plain(on_windows() ? kWindowsTag : "", name, " 该函数不存在！！！！！");
}

// An older host lacks the function: the call takes its failure path as a reply that does not decode would,
// unless its time-out is to answer it, which it cannot on a host without timers.
void HostCalls::answer_missing(std::string_view name, int64_t id, const Deadline& deadline) {
  log_missing(name);
  const bool times_out = deadline.timeout && deadline.timeout_cb && has_function(timer_function());
  if (!times_out) state_->unanswered.push_back(id);
}

// --- Records as JSON ---

// Absent parameters are the held empty record's text.
std::optional<Value> HostCalls::command_record(std::string_view code, const Value& params) {
  if (!params.truthy()) return state_->empty_record;
  if (std::optional<std::string> text = record_text(params)) return Value(std::move(*text));
  // The multi-SDK bridge's calls name their outside SDK and operation inside the record.
  const Value named[] = {params["channel"], params["type"]};
  refuse(code, Args(named, std::size(named)), params);
  return std::nullopt;
}

Value HostCalls::record_argument(Refusal& refusal, const Value& record) {
  std::optional<std::string> text = record_text(record.or_else(map()));
  if (!text && !refusal.at) {
    refusal.at = refusal.next;
    refusal.record = record;
  }
  ++refusal.next;
  return text ? Value(std::move(*text)) : Value();
}

std::optional<std::string> HostCalls::record_text(const Value& record) {
  return record.is_table() ? json::encode(record) : std::nullopt;
}

void HostCalls::refuse(std::string_view operation, Args named, const Value& record) {
  std::string name(operation);
  for (const Value& part : named) {
    if (part.is_text() && !part.text().empty()) name.append(" ").append(part.view());
  }
  use<Log>().error(kCallTag, name,
                   record.is_table() ? " refused: JSON cannot carry its parameters"
                                     : " refused: its parameters are no record");
}

int64_t HostCalls::refused_reply(Callback cb) {
  const int64_t id = expect_reply(std::move(cb));
  state_->unanswered.push_back(id);
  return id;
}

bool HostCalls::has_function(std::string_view name) const { return host().has(name); }

const Callback& HostCalls::host_function(std::string_view name) const { return host().function(name); }

// --- Replies ---

int64_t HostCalls::expect_reply(Callback cb, bool is_read) {
  const int64_t id = state_->next_id++;
  if (!cb) return id;
  if (state_->spare.empty()) {
    state_->pending.emplace(id, State::Expected{std::move(cb), is_read});
    return id;
  }
  State::Pending::node_type entry = std::move(state_->spare.back());
  state_->spare.pop_back();
  entry.key() = id;
  entry.mapped() = {std::move(cb), is_read};
  state_->pending.insert(std::move(entry));
  return id;
}

void HostCalls::start_deadline(int64_t id, const Deadline& deadline) {
  if (!deadline.timeout || !deadline.timeout_cb) return;
  use<Timer>().once(*deadline.timeout, [this, id, timeout_cb = deadline.timeout_cb] {
    if (state_->pending.erase(id) == 0) return;
    state_->drained();
    timeout_cb();
  });
}

void HostCalls::on_reply(int64_t id, Args values) {
  if (auto entry = state_->pending.extract(id)) {
    const Callback callback = std::move(entry.mapped().cb);
    const bool is_read = entry.mapped().is_read;
    if (state_->spare.size() < kSpareEntries) state_->spare.push_back(std::move(entry));
    state_->drained();
    if (on_ios()) {
      callback.apply(values);
    } else {
      // A timer's reply carries no record: nothing to decode.
      const bool has_record = values[0].is_text() && !values[0].text().empty();
      if (!has_record) {
        callback(Value(), values[1]);
      } else {
        callback(is_read ? state_->decode(values[0].text()) : values[0], values[1]);
      }
    }
  }
  for (size_t i = 0; i < state_->reply_observers.size(); ++i) state_->reply_observers[i](id);
}

void HostCalls::at_next_tick(Callback action) {
  refused_reply(Callback([action] { action(); }));
}

void HostCalls::answer_later(Callback cb, Values answer) {
  if (!cb) return;
  at_next_tick([cb = std::move(cb), answer = std::move(answer)] { cb.apply(answer); });
}

void HostCalls::forget_reply(int64_t id) {
  if (auto entry = state_->pending.extract(id)) {
    if (state_->spare.size() < kSpareEntries) state_->spare.push_back(std::move(entry));
    state_->drained();
  }
}

size_t HostCalls::reply_table_room() const { return state_->pending.bucket_count(); }

void HostCalls::observe_replies(Callback observer) { state_->reply_observers.push_back(std::move(observer)); }

bool HostCalls::answer_unanswered(std::optional<int64_t> last_due) {
  if (!last_due) return false;
  // A handler that ticks again has answered some of them already: take only those still waiting, before
  // any answer runs, so that a tick inside an answer sees none of them.
  std::vector<int64_t>& waiting = state_->unanswered;
  const auto end = std::upper_bound(waiting.begin(), waiting.end(), *last_due);
  std::vector<int64_t> ids(waiting.begin(), end);
  waiting.erase(waiting.begin(), end);
  for (const int64_t id : ids) {
    try {
      on_reply(id, {});
    } catch (const std::exception& error) {
      use<Log>().error(kTickTag, "the answer of a call that the host could not take failed: ", error.what());
    }
  }
  return !ids.empty();
}

bool HostCalls::tick(bool once) {
  // Calls made during this tick are answered at the next one, after the host's events. Ids only grow, so
  // the last one due marks those that were made before.
  const std::vector<int64_t>& waiting = state_->unanswered;
  const std::optional<int64_t> last_due =
      waiting.empty() ? std::nullopt : std::optional(once ? waiting.front() : waiting.back());
  const Callback& next_event = on_ios() && state_->tick_nopcall ? state_->tick_nopcall : state_->tick;
  const Args tick_args(&state_->call_entry, on_android() ? 1 : 0);
  do {
    // Nothing may leave the game's frame loop: an event that fails is logged and the next one runs.
    Value name;  // Set once the event has a handler to run.
    try {
      const Values event = next_event.apply(tick_args);
      if (event.empty() || !event[0].truthy()) return answer_unanswered(last_due) && once;
      // Anything but a name means that an older iOS host has run the handler itself.
      if (!event[0].is_text()) continue;
      name = event[0];
      host().get_register_cb(name.view()).apply(Args(event).from(1));
    } catch (const std::exception& error) {
      const std::string_view handler = name.is_text() ? name.view() : "an event run by the host";
      use<Log>().error(kTickTag, "the handler of ", handler, " failed: ", error.what());
    }
  } while (!once);
  return true;
}

// --- Features ---

bool HostCalls::is_support_function(std::string_view name) {
  if (on_ios()) return !name.empty() && is_ios_function(name);
  if (!name.empty()) return is_in_support_map(name);
  use<Log>().plain("is_support_function failed, func_name invalid");
  return false;
}

bool HostCalls::is_in_support_map(std::string_view name) {
  if (on_windows() && !has_function("get_support_functions")) return false;
  Value& features = state_->support_map;
  if (features.is_nil()) {
    features = on_android() ? sync_command("GET_SUPPORT_FUNCTIONS")
                            : json::decode(sync_call("get_support_functions").text());
  }
  if (!features.is_table()) {
    use<Log>().plain("is_support_function failed, ret type invalid:", features);
    return false;
  }
  return features[name].truthy() || name == feature::HTTP_DOWNLOAD ||
         (on_windows() && name == feature::TIMER_FLOAT_INTERVAL);
}

bool HostCalls::is_ios_function(std::string_view name) {
  if (const auto known = state_->ios_support.find(name); known != state_->ios_support.end())
    return known->second;
  bool supported = has_function(name) || name == feature::HTTP_DOWNLOAD ||
                   name == feature::DOWNLOAD_SINGLE_POOL || name == feature::TIMER_FLOAT_INTERVAL;
  if (name == feature::BATCH_FILE_OPERATION || name == feature::FILE_DIR_OPERATION) {
    supported = supported || has_function("batch_remove");
  } else if (!supported) {
    use<Log>().plain("is_support_function failed, func_name = ", name);
  }
  state_->ios_support.emplace(name, supported);
  return supported;
}

std::string_view HostCalls::platform_name() const {
  return on_android() ? "Android" : on_ios() ? "iOS" : "Windows";
}

std::string_view HostCalls::default_user_agent() const {
  if (on_android()) return "VuvoDEZ-http-client/0.1 (Linux; Android)";
  return on_ios() ? "AFNetworking/2.4.5 (iOS; iPhone)" : "libcurl/7.61.0 (Windows; PC)";
}

void HostCalls::printl(const Value& content) { use<Log>().log(map({{"msg", content}})); }

// --- Exports ---

void HostCalls::describe(Exports& exports) {
  exports.constant("PLATFORM", map({{"OS", platform_name()}, {"HTTP_UA", default_user_agent()}}));
  exports.function("is_support_function",
                   [this](const Value& name) { return is_support_function(name.text()); });
  exports.function("printl", &HostCalls::printl);
  exports.function("tick", [this](const Value& once) { return tick(once.is_true()); });
  on_android() ? describe_android(exports) : describe_named_calls(exports);
}

void HostCalls::describe_android(Exports& exports) {
  exports.function("async_call", [this](std::string_view code, const Value& params, const Value& chunk,
                                        Callback cb, const Value& options) {
    return async_command(code, params, std::move(cb), chunk, deadline_of(options));
  });
  exports.function("sync_call", &HostCalls::sync_command);
  exports.function("invoke", &HostCalls::invoke);
  exports.function("register_async_cb", [this](std::string_view name, Callback handler) {
    sdk().register_cb(name, std::move(handler));
  });
  exports.function("on_stop", [this] { use<Topics>().publish(topic::APP_ON_STOP); });
}

void HostCalls::describe_named_calls(Exports& exports) {
  exports.function("async_call", [this](std::string_view name, const Value& cb, Args args) {
    return async_call_with_opts(name, {}, checked_callback(cb), args);
  });
  exports.function("async_call_with_opts",
                   [this](std::string_view name, const Value& options, const Value& cb, Args args) {
                     return async_call_with_opts(name, deadline_of(options), checked_callback(cb), args);
                   });
  exports.function("sync_call", [this](std::string_view name, Args args) {
    Values results = host_function(name).apply(args);
    return on_windows() ? Values{results.first()} : results;
  });
}

}  // namespace vuvodez
