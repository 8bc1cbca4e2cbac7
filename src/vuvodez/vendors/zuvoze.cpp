/*
 * Carries calls from adapters to a platform dialect and brings the host's reports back to the
 * handler registered for that channel. Outgoing calls turn absent parameters into an empty table
 * and then reach the dialect's `send_` methods. Incoming reports pass through `dispatch`, which
 * looks up a handler by report kind and channel, so a handler must be registered before its report
 * arrives. Login and logout also maintain a record for each channel, which `get_info` reads. The
 * SDK listing is fetched on demand and kept once it is filled.
 */
#include "vuvodez/vendors/zuvoze.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/package_meta_file.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_uni_sdk#";
// The code of an asynchronous call on a PC, which has no channel SDKs.
constexpr int kNoChannelSdk = -1;

// The body of a PC's answer to an asynchronous call.
Value not_on_windows(std::string_view code) {
  return map({{"msg", concat(code, " is not supported on Windows")}});
}

}  // namespace

// Binds the public `cast` to `do_cast`; `describe` exports that same member, so both kinds of
// caller go through one object.
Zuvoze::Zuvoze(Sdk& sdk) : Module(sdk), cast(this, &Zuvoze::do_cast) {}

// Whatever is neither Android nor iOS gets the Windows dialect.
std::unique_ptr<Zuvoze> Zuvoze::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return make_android_zuvoze(sdk);
  return sdk.os() == Os::kIos ? make_ios_zuvoze(sdk) : make_windows_zuvoze(sdk);
}

void Zuvoze::load() { use<Config>().set_config(config_key::PACKAGE_META, read_package_meta(sdk())); }

// The kind and the channel together form the key, so one channel can hold a handler of each kind
// without conflict. Registering an empty handler silences that kind, because `dispatch` skips it.
void Zuvoze::register_init_listener(std::string_view channel, Callback handler) {
  handlers_[{Report::kInit, std::string(channel)}] = std::move(handler);
}

void Zuvoze::register_login_listener(std::string_view channel, Callback handler) {
  handlers_[{Report::kLogin, std::string(channel)}] = std::move(handler);
}

void Zuvoze::register_logout_listener(std::string_view channel, Callback handler) {
  handlers_[{Report::kLogout, std::string(channel)}] = std::move(handler);
}

void Zuvoze::register_pay_listener(std::string_view channel, Callback handler) {
  handlers_[{Report::kPay, std::string(channel)}] = std::move(handler);
}

void Zuvoze::register_event_cb(std::string_view channel, Callback handler) {
  handlers_[{Report::kEvent, std::string(channel)}] = std::move(handler);
}

void Zuvoze::register_exit_cb(std::string_view channel, Callback handler) {
  handlers_[{Report::kExit, std::string(channel)}] = std::move(handler);
}

void Zuvoze::init(std::string_view channel, const Value& params) {
  send_init(channel, table_or_empty(params));
}

void Zuvoze::login(std::string_view channel, const Value& params) {
  send_login(channel, table_or_empty(params));
}

void Zuvoze::logout(std::string_view channel, const Value& params) {
  // Forgotten before the request is sent, so `get_info` stops giving the old login even if the
  // host never reports the logout.
  logins_.erase(channel);
  send_logout(channel, table_or_empty(params));
}

void Zuvoze::pay(std::string_view channel, const Value& order_id, const Value& params) {
  send_pay(channel, order_id, table_or_empty(params));
}

Value Zuvoze::get_info(std::string_view channel) const { return logins_[channel]; }

void Zuvoze::do_cast(std::string_view channel, std::string_view code, const Value& params,
                     const Value& chunk) {
  send_cast(channel, code, table_or_empty(params), chunk);
}

Value Zuvoze::sync_call(std::string_view channel, std::string_view code, const Value& params,
                        const Value& chunk) {
  return send_sync(channel, code, table_or_empty(params), chunk);
}

int64_t Zuvoze::async_call(std::string_view channel, std::string_view code, const Value& params,
                           const Value& chunk, Callback cb) {
  return send_async(channel, code, table_or_empty(params), chunk,
                    [cb](const Value& reply, const Value& reply_chunk) {
                      // Code 0 is success and is left out of the answer; another code is passed
                      // on. A reply {code 0, body B} becomes cb(true, B, chunk), and {code 7, body
                      // B} becomes cb(false, 7, B, chunk).
                      if (reply["code"] == 0) {
                        cb(true, reply["body"], reply_chunk);
                      } else {
                        cb(false, reply["code"], reply["body"], reply_chunk);
                      }
                    });
}

int64_t Zuvoze::answered_async_call(std::string_view channel, std::string_view code, const Value& params,
                                    const Value& chunk, Callback cb) {
  if (!on_windows()) return async_call(channel, code, params, chunk, std::move(cb));
  // For a code "x" the callback gets (false, -1, {msg = "x is not supported on Windows"}, ""), the
  // same shape as a failure in `async_call`. It is queued, so the caller returns before it runs.
  use<HostCalls>().answer_later(std::move(cb), {false, kNoChannelSdk, not_on_windows(code), ""});
  return 0;
}

int64_t Zuvoze::answered_async_call_fields(std::string_view channel, std::string_view code,
                                           std::initializer_list<Field> fields, const Value& chunk,
                                           Callback on_reply) {
  if (!on_windows()) return send_async_fields(channel, code, fields, chunk, std::move(on_reply));
  // There is no leading `false` here, unlike `answered_async_call`: this callback takes the code
  // first and judges success itself.
  use<HostCalls>().answer_later(std::move(on_reply), {kNoChannelSdk, not_on_windows(code), ""});
  return 0;
}

int64_t Zuvoze::send_async_fields(std::string_view channel, std::string_view code,
                                  std::initializer_list<Field> fields, const Value& chunk,
                                  Callback on_reply) {
  // The record is built now because the storage behind an initializer list ends with the caller's
  // expression; the reply callback, which may run much later, must not touch `fields`.
  return send_async(channel, code, map(fields), chunk,
                    [on_reply = std::move(on_reply)](const Value& reply, const Value& reply_chunk) {
                      on_reply(reply["code"], reply["body"], reply_chunk);
                    });
}

void Zuvoze::forget_async_call(int64_t id) { use<HostCalls>().forget_reply(id); }

// A host that is not ready yet answers empty, so only a filled listing is final.
const Value& Zuvoze::listing() {
  // An answer that is not a table becomes an empty one, so callers can index and iterate it
  // freely. While it stays empty, the host is asked again on each call.
  if (listing_.empty()) listing_ = table_or_empty(ask_sdk_infos());
  return listing_;
}

// The copy keeps a caller's changes out of the cached listing, which later queries share.
Value Zuvoze::get_sdk_infos() { return deep_copy(listing()); }

Value Zuvoze::get_sdk_info(std::string_view name) { return deep_copy(listing()[name]); }

Value Zuvoze::get_sdk(std::string_view ability) {
  Value keys = list();
  // With A declaring login and pay, and B declaring pay, "pay" gives {sdks = [A, B]} and "login"
  // gives {sdks = [A]}. With no match, `sdks` is an empty list, not nil.
  for (const Value::Entry& sdk : listing().entries()) {
    if (contains(sdk.value["ability"], ability)) keys.push(sdk.key);
  }
  return map({{"sdks", keys}});
}

std::optional<Zuvoze::Report> Zuvoze::report_of(const Value& id) {
  // Something that is not an integer becomes 0, just below the first report, and is rejected by
  // the range check. So 1 gives kLogin, 6 gives kExit, and 0 or 7 gives nothing. The check relies
  // on kLogin being the lowest value, kExit the highest, and no gaps between them.
  const int64_t number = id.integer_or(0);
  if (number < static_cast<int>(Report::kLogin) || number > static_cast<int>(Report::kExit))
    return std::nullopt;
  return static_cast<Report>(number);
}

void Zuvoze::on_init(std::string_view channel, bool succ, const Value& msg) {
  // A success drops the host's message and a failure without one gets "", so the handler can take
  // the second argument as present either way.
  const Value message = succ ? Value("") : msg.or_else("");
  use<Log>().debug(kTag, succ ? "zuvoze on_init init success" : "zuvoze on_init init failed: ", message);
  dispatch(Report::kInit, channel, {succ, message});
}

void Zuvoze::on_login(std::string_view channel, bool succ, const Value& info, const Value& ext_params) {
  if (succ) {
    const Value record = map({{"info", info}, {"ext", ext_params}});
    // Stored before the handler runs, so the handler can already read this login through
    // `get_info`. A failed login skips this block and leaves an earlier record in place.
    logins_.set(channel, record);
    // The record can hold the login token, so it is masked for the log.
    use<Log>().debug(kTag, "zuvoze on_login ", channel, ": ", [&] { return mask_secrets(record); });
  }
  dispatch(Report::kLogin, channel, {succ, info, ext_params});
}

void Zuvoze::on_logout(std::string_view channel, const Value& ext_params) {
  // Covers logouts that the outside SDK starts itself, which never pass through `logout`. After a
  // requested logout there is usually nothing left to erase.
  logins_.erase(channel);
  dispatch(Report::kLogout, channel, {ext_params});
}

void Zuvoze::dispatch(Report report, std::string_view channel, Args args) {
  // The match on the channel name is exact: a handler registered under `kAll` gets only reports
  // that carry that name. A report without a handler is logged and dropped, not kept for a later
  // registration.
  const auto slot = handlers_.find({report, std::string(channel)});
  if (slot == handlers_.end() || !slot->second) {
    return use<Log>().debug(kTag, "zuvoze nop function called ", channel, ", report ",
                            static_cast<int>(report));
  }
  slot->second.apply(args);
}

void Zuvoze::describe(Exports& exports) {
  exports.function("register_init_listener", &Zuvoze::register_init_listener);
  exports.function("register_login_listener", &Zuvoze::register_login_listener);
  exports.function("register_logout_listener", &Zuvoze::register_logout_listener);
  exports.function("register_pay_listener", &Zuvoze::register_pay_listener);
  exports.function("register_event_cb", &Zuvoze::register_event_cb);
  exports.function("register_exit_cb", &Zuvoze::register_exit_cb);
  exports.function("init", &Zuvoze::init);
  exports.function("login", &Zuvoze::login);
  exports.function("logout", &Zuvoze::logout);
  exports.function("pay", &Zuvoze::pay);
  exports.function("exit", &Zuvoze::exit);
  exports.function("set_player_info", &Zuvoze::set_player_info);
  exports.function("get_info", &Zuvoze::get_info);
  exports.function("cast", cast);
  exports.function("sync_call", &Zuvoze::sync_call);
  // The exported name leads to `answered_async_call`, so an exported caller on a PC gets a failure
  // instead of silence. The reply id is discarded, so such a caller has none to give up the call
  // with.
  exports.function("async_call", [this](const std::string& channel, const std::string& code,
                                        const Value& params, const Value& chunk, Callback cb) {
    answered_async_call(channel, code, params, chunk, std::move(cb));
  });
  exports.function("get_sdk_infos", &Zuvoze::get_sdk_infos);
  exports.function("get_sdk_info", [this](const Value& name) { return get_sdk_info(name.text()); });
  exports.function("get_sdk", &Zuvoze::get_sdk);
}

}  // namespace vuvodez
