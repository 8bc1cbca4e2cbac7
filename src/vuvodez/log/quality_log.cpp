/*
 * Builds event records for the main flows and sends them to the analytics module and, for many of
 * them, to the performance monitor's bridge. Topic handlers and the log methods open a trace by
 * name with start_trace and close it with end_trace; the two share open_traces_, which holds one
 * open trace per name. The records then go through send or send_to_both, which drop them until
 * init has run. start_trace calls init itself, and since the record is built before the send
 * checks the flag, a first start event is sent as well.
 */
#include "vuvodez/log/quality_log.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vuvodez/apm/apm_package.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/log/api_address.h"
#include "vuvodez/log/apm_bridge.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

using namespace quality_event;

constexpr std::string_view kTag = "base#qualitylog";

namespace trace {
constexpr std::string_view INIT = "init";
constexpr std::string_view LOGIN = "login";
constexpr std::string_view PAY = "pay";
constexpr std::string_view CHAT_CONNECT = "chat_connect";
}  // namespace trace

struct ChatStep {
  std::string_view state;
  std::string_view action;
  bool starts_trace;
};
// Maps a connection state to the action that is reported and tells whether it opens or closes the
// chat trace. Two states in a row may open one: connect_start after connect_invoke replaces the
// trace and restarts its clock.
constexpr std::array<ChatStep, 7> kChatSteps{{
    {"connect_invoke", "connect_invoke", true},
    {"connect_start", "connect_start", true},
    {"connect_error", "connect_error", false},
    {"connected", "connect_connected", false},
    {"error", "connect_readwrite_error", false},
    {"connect_lost", "connect_lost", false},
    {"no_limit_reconnect_at_next_loop", "no_limit_reconnect_at_next_loop", false},
}};

// Without its dashes a standard 36-character UUID becomes 32 hex characters.
std::string new_trace_id(Sdk& sdk) { return replace_all(sdk.uuid(), "-", ""); }

// Writes into the table it was given and returns that same table, so the caller's map gains both
// fields.
const Value& stamp(const Value& params, std::string_view trace_id, double elapsed_ms) {
  params.set("trace_id", trace_id);
  params.set("trace_consuming_time", elapsed_ms);
  return params;
}

Value success_of(const Value& vendor) { return map({{"success", true}, {"type", vendor}}); }

Value failure_of(const Value& vendor, const Value& code, const Value& msg) {
  return map({{"code", code}, {"msg", msg}, {"success", false}, {"type", vendor}});
}

// The callback that counts the call for the performance monitor and then runs `cb`.
Callback counting_api_call(Sdk& sdk, std::string url, bool is_post, double start_clock, Callback cb) {
  // Everything but the Sdk is captured by value, because the response arrives after the request
  // call has returned.
  return [&sdk, url = std::move(url), is_post, start_clock, cb = std::move(cb)](const Value& response) {
    using Method = PerformanceMonitor::Method;
    PerformanceMonitor* monitor = sdk.use<ApmPackage>().monitor();
    // The address is looked up only when a monitor exists. A URL that matches no known API is not
    // counted, but its callback still runs.
    const std::optional<ApiAddress> api = monitor != nullptr ? find_api_address(url) : std::nullopt;
    if (api) {
      const double elapsed = sdk.use<ServerTime>().system_clock() - start_clock;
      // The cost reported with the response is preferred; the time since `start_clock` stands in
      // when there is none.
      monitor->count_platform_api_call(api->domain, api->path, response["status"],
                                       response["http_ext_params"]["cost"].or_else(elapsed),
                                       is_post ? Method::kPost : Method::kGet);
    }
    return cb(response);
  };
}

Value event_names() {
  return map({
      VUVODEZ_NAMED(SDK_START_UP),
      VUVODEZ_NAMED(SDK_START_UP_END),
      VUVODEZ_NAMED(SDK_VENDOR_LOGIN_INVOKE),
      VUVODEZ_NAMED(SDK_VENDOR_LOGIN_END),
      VUVODEZ_NAMED(SDK_ACQUIRE_INVOKE),
      VUVODEZ_NAMED(SDK_ACQUIRE_END),
      VUVODEZ_NAMED(SDK_ACQUIRE_HTTP_DATA),
      VUVODEZ_NAMED(SDK_REGISTER_SUCC),
      VUVODEZ_NAMED(SDK_ROLE_LOGIN_INVOKE),
      VUVODEZ_NAMED(SDK_ROLE_LOGIN_END),
      VUVODEZ_NAMED(SDK_PAY_INVOKE),
      VUVODEZ_NAMED(SDK_PAY_CREATE_ORDER_INVOKE),
      VUVODEZ_NAMED(SDK_PAY_END),
      VUVODEZ_NAMED(SDK_HTTP_INVOKE),
      VUVODEZ_NAMED(SDK_HTTP_FINISH),
      VUVODEZ_NAMED(SDK_REALNAME_QRSCAN),
      VUVODEZ_NAMED(SDK_CHAT_CONNECT),
  });
}

}  // namespace

void QualityLog::init() {
  // A second run would subscribe every handler again and send each event twice. start_trace and
  // make_log_http_callback rely on this guard, as they call init freely.
  if (is_initialised_) return;
  use<Log>().plain("qualitylog stat start init!");
  open_traces_.clear();
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::INITSTART,
                   [this] { send_to_both(SDK_START_UP, start_trace(trace::INIT, map())); });
  // The gateway publishes (false, code, message), so a failure's `msg` is its code.
  topics.subscribe(topic::quarvel::INITED, [this](const Value& success, const Value& msg) {
    send_to_both(SDK_START_UP_END, end_trace(trace::INIT, map({{"success", success}, {"msg", msg}})));
  });
  topics.subscribe(topic::quarvel::PAY_INVOKE,
                   [this] { send_to_both(SDK_PAY_INVOKE, start_trace(trace::PAY, map())); });
  topics.subscribe(topic::quarvel::PAY, [this](const Value& payment) { end_payment(true, payment); });
  topics.subscribe(topic::quarvel::PAY_FAILED, [this](const Value& payment) { end_payment(false, payment); });
  topics.subscribe(topic::analytics::REGISTER, [this] { send_to_both(SDK_REGISTER_SUCC, map()); });
  is_initialised_ = true;
}

// Success and failure close the same trace, so a second outcome for one payment finds none open
// and is sent with an empty trace id and a time of 0.
void QualityLog::end_payment(bool success, const Value& payment) {
  const Value sub_params = table_or_empty(payment);
  sub_params.set("success", success);
  send_to_both(SDK_PAY_END, end_trace(trace::PAY, sub_params));
}

// --- The login chain ---

void QualityLog::log_vendor_login_invoke(const Value& vendor) {
  send_to_both(SDK_VENDOR_LOGIN_INVOKE, start_trace(trace::LOGIN, map({{"type", vendor}})));
}

// This closes the login trace. The acquire step gets a trace id of its own when log_acquire_invoke
// opens the name again; without that call its end event has an empty id.
void QualityLog::log_vendor_login(const Value& vendor) {
  send_to_both(SDK_VENDOR_LOGIN_END, end_trace(trace::LOGIN, success_of(vendor)));
}

void QualityLog::log_vendor_login_failed(const Value& vendor, const Value& code, const Value& msg) {
  send_to_both(SDK_VENDOR_LOGIN_END, end_trace(trace::LOGIN, failure_of(vendor, code, msg)));
}

void QualityLog::log_acquire_invoke(const Value& platform) {
  send_to_both(SDK_ACQUIRE_INVOKE, start_trace(trace::LOGIN, map({{"type", platform}})));
}

void QualityLog::log_acquire(const Value& vendor) {
  // The cloud tag and the plugin versions are set on the outer record, beside `sub_params`. The
  // analytics module receives them, but the performance bridge does not, as send_to_both gives it
  // the sub parameters alone.
  const Value record = with_cloud_tag(end_trace(trace::LOGIN, success_of(vendor)));
  record.set(PKG_INFO_KEY::KEY_SDK_PLUGIN_VERSIONS, plugin_versions());
  send_to_both(SDK_ACQUIRE_END, record);
}

void QualityLog::log_acquire_failed(const Value& vendor, const Value& code, const Value& msg) {
  send_to_both(SDK_ACQUIRE_END, with_cloud_tag(end_trace(trace::LOGIN, failure_of(vendor, code, msg))));
}

void QualityLog::log_acquire_http_data(const Value& sub_params) {
  // Uses send, so this event goes to the analytics module and not to the performance bridge.
  send(SDK_ACQUIRE_HTTP_DATA, with_cloud_tag(untraced_record(sub_params)), Priority::kHigh);
}

void QualityLog::log_login_invoke() { send_to_both(SDK_ROLE_LOGIN_INVOKE, start_trace(trace::LOGIN, map())); }

void QualityLog::log_login() { send_to_both(SDK_ROLE_LOGIN_END, end_trace(trace::LOGIN, success_of({}))); }

void QualityLog::log_login_failed(const Value& code, const Value& msg) {
  // Code and message are turned into text here, unlike in the vendor and acquire failures, which
  // pass them on as they came.
  send_to_both(SDK_ROLE_LOGIN_END, end_trace(trace::LOGIN, failure_of({}, to_text(code), to_text(msg))));
}

Value QualityLog::with_cloud_tag(const Value& record) {
  record.set(PKG_INFO_KEY::KEY_CHANNEL_CLOUD_GAME_TAG, use<PackageInfo>().get_channel_cloud_game_tag());
  return record;
}

// The versions are gathered at the first acquired login and kept as one JSON text, so later
// changes in the package data do not show.
Value QualityLog::plugin_versions() {
  if (plugin_versions_.is_nil()) {
    const Value versions = map();
    for (const auto& [key, info] : use<PackageMeta>().get_display_sdk_infos().entries()) {
      // The host's version of another kind is none, as a missing one is.
      const Value version = info["version"];
      // Text and numbers are kept as text, so 3 becomes "3"; a missing version or one of another
      // kind becomes "", which keeps the plugin's key in the list.
      versions.set(to_text(key), version.is_text() || version.is_number() ? to_text(version) : "");
    }
    plugin_versions_ = json::encode(versions);
  }
  return plugin_versions_;
}

// --- Events without a trace ---

void QualityLog::commit_event(std::string_view event_name, const Value& params, bool is_priority_high) {
  send_to_both(event_name, untraced_record(params), is_priority_high ? Priority::kHigh : Priority::kNormal);
}

// Actions bypass send: they go to the statistics module and, under one common event name, to the
// performance bridge. Nil params from main_action_params mean that init has not run, and nothing
// is sent.
void QualityLog::commit_action_main(const Value& action, const Value& action_type, const Value& result,
                                    const Value& params) {
  const Value action_params = main_action_params(params);
  if (action_params.is_nil()) return;
  use<Stat>().stat_action(action, action_type, result, action_params);
  use<ApmBridge>().commit_event(kActionEvent, action_params);
}

void QualityLog::commit_action_succ_main(const Value& action, const Value& action_type, const Value& params) {
  commit_action_main(action, action_type, true, params);
}

void QualityLog::commit_action_fail_main(const Value& action, const Value& action_type, const Value& code,
                                         const Value& msg, const Value& params) {
  const Value action_params = main_action_params(params);
  if (action_params.is_nil()) return;
  // Set before both calls so that the statistics and the bridge see the same code and message.
  action_params.set("code", code);
  action_params.set("msg", msg);
  use<Stat>().stat_action_fail(action, action_type, action_params);
  use<ApmBridge>().commit_event(kActionEvent, action_params);
}

Value QualityLog::main_action_params(const Value& params) {
  if (!is_initialised_) {
    use<Log>().warn(kTag, "jf_commit_action skip, ql not initted");
    return {};
  }
  // With params {sub_params: {a: 1}} the action gets {a: 1}, and with {a: 1} it gets the same. The
  // priority flag is then added to that table.
  Value action_params = table_or_empty(params["sub_params"].or_else(params));
  action_params.set(STAT_KEY::IS_PRIORITY_HIGH, true);
  return action_params;
}

// --- HTTP and chat ---

Callback QualityLog::make_log_http_callback(std::string_view url, bool is_post, const Value& params,
                                            Callback cb, double start_clock, bool is_apm_collect) {
  // The counting wrapper goes on first and so ends up inside the tracing one: on a response the
  // finish event is sent, then the call is counted, then the caller's callback runs.
  if (is_apm_collect) {
    init();
    cb = counting_api_call(sdk(), std::string(url), is_post, start_clock, std::move(cb));
  }
  if (!params["trace"].truthy()) return cb;

  // A fresh name for each request keeps parallel calls apart in open_traces_; a fixed name would
  // let one request replace the trace of another.
  const std::string name = new_trace_id(sdk());
  // The table is put back into `params` before the header is added, since a request without
  // headers would otherwise get it in a table that nobody holds.
  params.set("headers", table_or_empty(params["headers"]));
  params["headers"].set("trace-id", name);
  // Both events carry this masked URL, while the request itself uses the original.
  const Value shown_url = mask_secrets(url);
  send(SDK_HTTP_INVOKE, start_trace(name, map({{"url", shown_url}})), Priority::kNormal);

  return [this, name, shown_url, is_post, cb](const Value& response) {
    const Value outcome = map({{"is_post", is_post},
                               {"url", shown_url},
                               {"status", response["status"]},
                               {"code", response["body"]["code"]},
                               {"msg", response["body"]["message"]}});
    // The trace ends before `cb` runs, so the time spent in the caller's callback is not part of
    // the request's time.
    send(SDK_HTTP_FINISH, end_trace(name, outcome), Priority::kNormal);
    return cb(response);
  };
}

// A state that is not in kChatSteps is still sent, but as the bare params with `detail_msg`,
// without a trace or the fields of base_record. It also does not initialise, so before init it is
// dropped by send, though the record is logged either way.
void QualityLog::socket_connect_statistics(const Value& state, const Value& params, const Value& error_msg) {
  Value record = table_or_empty(params);
  record.set("detail_msg", error_msg.or_else(""));
  const auto step = std::find_if(kChatSteps.begin(), kChatSteps.end(),
                                 [&state](const ChatStep& known) { return state == known.state; });
  if (step != kChatSteps.end()) {
    record.set("action", step->action);
    record = step->starts_trace ? start_trace(trace::CHAT_CONNECT, record)
                                : end_trace(trace::CHAT_CONNECT, record);
  }
  send(SDK_CHAT_CONNECT, record, Priority::kNormal);
  use<Log>().debug(kTag, "socket_connect_statistics, state:", state, ", params >>");
  use<Log>().log(record);
}

// --- Traces and records ---

Value QualityLog::start_trace(std::string_view name, const Value& sub_params) {
  init();
  const Trace started{new_trace_id(sdk()), use<ServerTime>().system_clock()};
  // An open trace of the same name is replaced rather than kept, so the next end_trace measures
  // from the latest start.
  const bool is_new = open_traces_.insert_or_assign(std::string(name), started).second;
  if (!is_new) use<Log>().plain("trace ", name, " not finish, trace id = ", started.id);
  return base_record(stamp(sub_params, started.id, 0));
}

// An end without a start still yields a record, with an empty trace id and a time of 0, so the
// outcome itself is not lost. Ending a trace removes it, and a second end takes this path.
Value QualityLog::end_trace(std::string_view name, const Value& sub_params) {
  const auto open = open_traces_.find(name);
  if (open == open_traces_.end()) {
    use<Log>().plain("trace ", name, " not start");
    return base_record(stamp(sub_params, "", 0));
  }
  // The id and start clock are read before the erase, which makes `open` invalid. A trace opened
  // at clock 1000 and ended at 1250 gets a consuming time of 250.
  stamp(sub_params, open->second.id, use<ServerTime>().system_clock() - open->second.start_clock);
  open_traces_.erase(open);
  return base_record(sub_params);
}

// The empty trace fields go on the outer record here, whereas traced events carry them inside
// `sub_params`. The caller's params thus stay unstamped.
Value QualityLog::untraced_record(const Value& sub_params) { return stamp(base_record(sub_params), "", 0); }

// The network type is read for each record, so the start and end of one trace can show different
// networks.
Value QualityLog::base_record(const Value& sub_params) {
  Sysinfo& system = use<Sysinfo>();
  return map({{"sdk_version", use<PackageMeta>().get_sdk_version_name(kNativeSdkName)},
              {"net_type", system.network_type()},
              {"net_type_name", system.network_type_name()},
              {"lua_vesion", CODE_VERSION},
              {"sub_params", sub_params}});
}

void QualityLog::send(std::string_view event, const Value& record, Priority priority) {
  if (!is_initialised_) return;
  // Normal priority is sent as nil options rather than as a flag set to false.
  const Value options = priority == Priority::kHigh ? map({{OPTION_KEY::IS_PRIORITY_HIGH, true}}) : Value();
  use<Jf>().commit_event(event, record, options);
}

void QualityLog::send_to_both(std::string_view event, const Value& record, Priority priority) {
  // send makes the same check, but returning from it would not stop the bridge call below.
  if (!is_initialised_) return;
  send(event, record, priority);
  // The bridge gets the inner parameters without the version and network fields. When an event has
  // none, as commit_event allows, it gets the whole record instead.
  use<ApmBridge>().commit_event(event, record["sub_params"].or_else(record));
}

// The methods that build and send records are left out of the exports, so callers by name open and
// close traces through the log methods.
void QualityLog::describe(Exports& exports) {
  using namespace trace;
  exports.constant("TRACE_NAMES", map({VUVODEZ_NAMED(INIT), VUVODEZ_NAMED(LOGIN), VUVODEZ_NAMED(PAY),
                                       VUVODEZ_NAMED(CHAT_CONNECT)}));
  exports.constant("EVENT_NAMES", event_names());
  exports.function("init", &QualityLog::init);
  exports.function("log_vendor_login_invoke", &QualityLog::log_vendor_login_invoke);
  exports.function("log_vendor_login", &QualityLog::log_vendor_login);
  exports.function("log_vendor_login_failed", &QualityLog::log_vendor_login_failed);
  exports.function("log_acquire_invoke", &QualityLog::log_acquire_invoke);
  exports.function("log_acquire", &QualityLog::log_acquire);
  exports.function("log_acquire_failed", &QualityLog::log_acquire_failed);
  exports.function("log_acquire_http_data", &QualityLog::log_acquire_http_data);
  exports.function("log_login_invoke", &QualityLog::log_login_invoke);
  exports.function("log_login", &QualityLog::log_login);
  exports.function("log_login_failed", &QualityLog::log_login_failed);
  exports.function("commit_event", &QualityLog::commit_event);
  exports.function("commit_action_main", &QualityLog::commit_action_main);
  exports.function("commit_action_succ_main", &QualityLog::commit_action_succ_main);
  exports.function("commit_action_fail_main", &QualityLog::commit_action_fail_main);
  exports.function("make_log_http_callback", &QualityLog::make_log_http_callback);
  exports.function("socket_connect_statistics", &QualityLog::socket_connect_statistics);
}

}  // namespace vuvodez
