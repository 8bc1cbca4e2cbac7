// `vendors.zuvoze`: the one road from the adapters to the outside SDKs that the host carries, each addressed
// by its channel name. Loading it reads the package meta file, and is an Error when that is missing.
//
// Windows has no channel login, payment or reports: only `init`, `cast`, `sync_call` and the listing work
// there, and nothing else is ever answered but `answered_async_call`.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Zuvoze : public Module {
 public:
  // The channel name that stands for every packaged SDK in `init`.
  static constexpr std::string_view kAll = "ALL";

  explicit Zuvoze(Sdk& sdk);
  static std::unique_ptr<Zuvoze> create(Sdk& sdk);
  void load() override;

  // --- Handlers: one of each kind for a channel; a later one replaces it. ---

  // (succ, msg).
  void register_init_listener(std::string_view channel, Callback handler);
  // (true, {channel, channel_product_code, token, pid}, ext_params) or (false, {code, msg}, ext_params).
  void register_login_listener(std::string_view channel, Callback handler);
  // (ext_params).
  void register_logout_listener(std::string_view channel, Callback handler);
  // (succ, order id, ext). A failure's ext has `msg` and `code`: a number on Android, a text on iOS.
  void register_pay_listener(std::string_view channel, Callback handler);
  // (type, body).
  void register_event_cb(std::string_view channel, Callback handler);
  // (succ).
  void register_exit_cb(std::string_view channel, Callback handler);

  // --- Operations whose outcome goes to the channel's handler. Absent parameters are an empty record. ---

  void init(std::string_view channel, const Value& params = {});
  void login(std::string_view channel, const Value& params = {});
  void logout(std::string_view channel, const Value& params = {});
  void pay(std::string_view channel, const Value& order_id, const Value& params);
  virtual void exit(std::string_view channel) = 0;
  virtual void set_player_info(std::string_view channel, const Value& role, const Value& type) = 0;

  // {info, ext} of the channel's last successful login, until its logout.
  Value get_info(std::string_view channel) const;

  // --- Calls by operation code. On Android they write `channel` and `type` into the caller's `params`. ---

  // (channel, code, params, chunk), unanswered.
  Hookable<void(std::string_view, std::string_view, const Value&, const Value&)> cast;
  // The decoded answer, or nil.
  Value sync_call(std::string_view channel, std::string_view code, const Value& params = {},
                  const Value& chunk = {});
  // cb(true, body, reply chunk) or cb(false, code, body, reply chunk). Gives the host's reply id, 0 where
  // the host has no asynchronous call.
  int64_t async_call(std::string_view channel, std::string_view code, const Value& params, const Value& chunk,
                     Callback cb);
  // `async_call` for a game that waits for the answer: a PC, which has no channel SDKs, fails it at the next
  // tick with cb(false, -1, {msg}, "") instead of leaving it unanswered.
  int64_t answered_async_call(std::string_view channel, std::string_view code, const Value& params,
                              const Value& chunk, Callback cb);
  // Like `async_call`, for parameters given as the fields of a record that has no "channel" or "type" (a
  // dialect that sends JSON text writes it from them without building the record), and a caller that reads
  // the reply itself: on_reply(code, body, reply chunk), where a reply whose code is 0 may leave the body
  // unread, as nil.
  int64_t async_call_fields(std::string_view channel, std::string_view code,
                            std::initializer_list<Field> fields, const Value& chunk, Callback on_reply) {
    return send_async_fields(channel, code, fields, chunk, std::move(on_reply));
  }
  // `async_call_fields` for a game that waits for the answer: a PC fails it at the next tick with
  // on_reply(-1, {msg}, "").
  int64_t answered_async_call_fields(std::string_view channel, std::string_view code,
                                     std::initializer_list<Field> fields, const Value& chunk,
                                     Callback on_reply);
  // Drops the callback of an asynchronous call that the host will not answer (replaced by a later call).
  void forget_async_call(int64_t id);

  // --- The packaged SDKs ---

  // A deep copy of the map from key to {name, ability, meta, lua_vendor, ...}.
  Value get_sdk_infos();
  Value get_sdk_info(std::string_view name);
  // {sdks = the keys that declare the ability}; nil when an Android host does not answer.
  virtual Value get_sdk(std::string_view ability);

  void describe(Exports& exports) override;

 protected:
  static constexpr std::string_view kEventName = "ZUVOZE_EVENT";
  enum class Report { kLogin = 1, kLogout, kPay, kEvent, kInit, kExit };

  // What a dialect sends. `params` is always a table; `on_reply` takes ({code, body}, chunk).
  virtual void send_init(std::string_view channel, const Value& params) = 0;
  virtual void send_login(std::string_view channel, const Value& params) = 0;
  virtual void send_logout(std::string_view channel, const Value& params) = 0;
  virtual void send_pay(std::string_view channel, const Value& order_id, const Value& params) = 0;
  virtual void send_cast(std::string_view channel, std::string_view code, const Value& params,
                         const Value& chunk) = 0;
  virtual Value send_sync(std::string_view channel, std::string_view code, const Value& params,
                          const Value& chunk) = 0;
  // The host's reply id, 0 when nothing is sent.
  virtual int64_t send_async(std::string_view channel, std::string_view code, const Value& params,
                             const Value& chunk, Callback on_reply) = 0;
  // `send_async` of the record of the fields, whose reply `on_reply` takes as `async_call_fields` tells.
  virtual int64_t send_async_fields(std::string_view channel, std::string_view code,
                                    std::initializer_list<Field> fields, const Value& chunk,
                                    Callback on_reply);
  virtual Value ask_sdk_infos() = 0;

  // What a dialect has decoded. Nothing for an id that is no Report.
  static std::optional<Report> report_of(const Value& id);
  void on_init(std::string_view channel, bool succ, const Value& msg);
  void on_login(std::string_view channel, bool succ, const Value& info, const Value& ext_params);
  void on_logout(std::string_view channel, const Value& ext_params);
  void dispatch(Report report, std::string_view channel, Args args);

 private:
  void do_cast(std::string_view channel, std::string_view code, const Value& params, const Value& chunk);
  const Value& listing();

  std::map<std::pair<Report, std::string>, Callback> handlers_;
  Value logins_ = map();
  Value listing_;
};

// The dialects, for `Zuvoze::create`.
std::unique_ptr<Zuvoze> make_android_zuvoze(Sdk& sdk);
std::unique_ptr<Zuvoze> make_ios_zuvoze(Sdk& sdk);
std::unique_ptr<Zuvoze> make_windows_zuvoze(Sdk& sdk);

}  // namespace vuvodez
