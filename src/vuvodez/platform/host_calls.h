// Calls into the host, and the pump that delivers its answers.
//
// Android takes a command code, a parameter record and a byte chunk through three generic calls. iOS and
// Windows have one host function per operation. An asynchronous call gets a reply id and is answered at most
// once, from a later `tick`: with (decoded record, chunk) on Android and Windows, where the record is nil if
// it does not decode, and with the host's raw values on iOS.
//
// Parameters that are no record, or a record that JSON cannot carry (a callback, NaN, an infinity), never
// reach the host: the call is refused and logged with its name, a synchronous call gives nil, and an
// asynchronous one is answered with nothing from a later `tick`, as a reply that does not decode would be.
// An asynchronous call of a function that an older host lacks is logged and answered the same way, unless
// its time-out is set to answer it and the host has timers; a synchronous one gives no results.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "vuvodez/core/module.h"

namespace vuvodez {

// With both members set, `timeout_cb` runs in place of a reply that has not come in time.
struct Deadline {
  std::optional<Seconds> timeout;
  Callback timeout_cb;
};

// An argument of a host function that takes a record as JSON text; an absent or false one goes as "{}".
struct JsonRecord {
  Value record;
};

class HostCalls final : public Module {
 public:
  explicit HostCalls(Sdk& sdk);
  ~HostCalls() override;
  void load() override;

  // --- Android. Absent parameters are an empty record, an absent chunk is empty. ---

  int64_t async_command(std::string_view code, const Value& params, Callback cb = {}, const Value& chunk = {},
                        const Deadline& deadline = {});
  // The same for parameters already written as a JSON record.
  int64_t async_command_text(std::string_view code, const Value& record_text, Callback cb, const Value& chunk,
                             const Deadline& deadline);
  // Like `async_command_text`, for a caller that reads the reply itself: cb(reply text, chunk), where the
  // text is nil when the reply has none.
  int64_t async_command_unread(std::string_view code, const Value& record_text, Callback cb,
                               const Value& chunk = {});
  // The host's answer, decoded; nil when there is none.
  Value sync_command(std::string_view code, const Value& params = {}, const Value& chunk = {});
  // What `sync_command(code, params)[field]` would be, without making the rest of the answer.
  Value sync_command_field(std::string_view code, std::string_view field, const Value& params = {});
  // The host's value, unchanged.
  Value invoke(std::string_view code, const Value& params = {}, const Value& chunk = {});

  // --- iOS and Windows ---

  template <class... A>
  int64_t async_call(std::string_view name, Callback cb, A&&... args) {
    if constexpr (kTakesRecord<A...>) {
      const auto values = named_arguments(name, std::forward<A>(args)...);
      if (!values) return refused_reply(std::move(cb));
      return async_call_with_opts(name, {}, std::move(cb), Args(values->data(), values->size()));
    } else {
      return async_call_with_opts(name, {}, std::move(cb), {detail::to_value(std::forward<A>(args))...});
    }
  }
  int64_t async_call_with_opts(std::string_view name, const Deadline& deadline, Callback cb, Args args = {});

  // The first result; `host().call` gives all of them.
  template <class... A>
  Value sync_call(std::string_view name, A&&... args) {
    if constexpr (kTakesRecord<A...>) {
      const auto values = named_arguments(name, std::forward<A>(args)...);
      return values ? host_function(name).apply(Args(values->data(), values->size())).first() : Value();
    } else {
      return host_function(name)(std::forward<A>(args)...).first();
    }
  }
  bool has_function(std::string_view name) const;
  // The host function that sets a timer: a host without it never fires one.
  std::string_view timer_function() const { return on_android() ? "async_call" : "timer_once"; }
  // The host log's line for a function that the host lacks.
  void log_missing(std::string_view name);

  // --- Every OS ---

  // Whether the host offers an optional feature (NATIVE_SUPPORT_FUNCTION_NAMES).
  bool is_support_function(std::string_view name);

  // Hands every queued event to its callback and returns false; with `once`, at most one, and tells whether
  // there was one. A failure in a callback leaves `tick`, and the later events stay queued.
  bool tick(bool once = false);
  // Runs `action` at the next tick, after its host events, as the answer of a call that the host never takes.
  void at_next_tick(Callback action);
  // Calls `cb` with `answer` at the next tick, never inside the caller's own call: what an operation that
  // this OS lacks answers.
  void answer_later(Callback cb, Values answer);

  // Drops the callback of a call whose answer will never come; a later answer to it only reaches the
  // observers.
  void forget_reply(int64_t id);

  // The buckets of the table of calls waiting for a reply, for tests and debugging.
  size_t reply_table_room() const;

  // `observer(reply id)` runs after every reply, wanted or not.
  void observe_replies(Callback observer);

  // "Android", "iOS" or "Windows", and the User-Agent of a request that names none.
  std::string_view platform_name() const;
  std::string_view default_user_agent() const;

  void printl(const Value& content);
  void describe(Exports& exports) override;

 private:
  struct State;

  template <class... A>
  static constexpr bool kTakesRecord = (std::is_same_v<std::remove_cvref_t<A>, JsonRecord> || ...);

  // Counts the arguments, and marks the first record that is refused.
  struct Refusal {
    size_t next = 0;
    std::optional<size_t> at;
    Value record;
  };

  // The arguments with their records as JSON texts; nothing, and the refusal logged, when one cannot be.
  template <class... A>
  std::optional<std::array<Value, sizeof...(A)>> named_arguments(std::string_view name, A&&... args) {
    Refusal refusal;
    std::array<Value, sizeof...(A)> values{argument(refusal, std::forward<A>(args))...};
    if (!refusal.at) return values;
    refuse(name, Args(values.data(), *refusal.at), refusal.record);
    return std::nullopt;
  }
  template <class T>
  static Value argument(Refusal& refusal, T&& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, JsonRecord>) {
      return record_argument(refusal, value.record);
    } else {
      ++refusal.next;
      return detail::to_value(std::forward<T>(value));
    }
  }
  static Value record_argument(Refusal& refusal, const Value& record);

  // The text of a command's parameters; nothing, and the refusal logged, when they are no record or JSON
  // cannot carry them.
  std::optional<Value> command_record(std::string_view code, const Value& params);
  Value sync_answer(std::string_view code, const Value& params, const Value& chunk);
  static std::optional<std::string> record_text(const Value& record);
  // Logs that `operation` was not sent for its `record`; `named` are its arguments before the record, those
  // that are texts naming it further.
  void refuse(std::string_view operation, Args named, const Value& record);
  // A reply id that is answered with nothing from a later tick.
  int64_t refused_reply(Callback cb);

  const Callback& host_function(std::string_view name) const;
  // `is_read`: the reply's text is decoded for cb.
  int64_t expect_reply(Callback cb, bool is_read = true);
  void send_command(std::string_view code, int64_t id, const Value& record_text, const Value& chunk,
                    const Deadline& deadline);
  void answer_missing(std::string_view name, int64_t id, const Deadline& deadline);
  // Answers the calls up to `last_due` that the host will never answer and that still wait. Tells whether
  // there were any.
  bool answer_unanswered(std::optional<int64_t> last_due);
  void start_deadline(int64_t id, const Deadline& deadline);
  void on_reply(int64_t id, Args values);
  bool is_in_support_map(std::string_view name);
  bool is_ios_function(std::string_view name);
  void describe_android(Exports& exports);
  void describe_named_calls(Exports& exports);

  std::unique_ptr<State> state_;
};

}  // namespace vuvodez
