#include "vuvodez/log/stat.h"

#include <algorithm>
#include <array>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/apm_bridge.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/log/stat_environment.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#stat";
constexpr double kDefaultEventLimit = 30;
constexpr Seconds kUserAgentWait = 2500ms;

struct VersionParam {
  std::string_view key;
  std::string_view source;  // In `versions` of the package record.
};
constexpr std::array<VersionParam, 5> kVersionParams{{
    {"sdk_version", "vuvodez_version"},
    {"lua_vesion", "code_version"},
    {"game_version", "game_version"},
    {"os_version", "os_version"},
    {"kesgames_version", "kesgames_version"},
}};

std::array<Value, kVersionParams.size()> read_versions(const Value& package) {
  const Value versions = package["versions"];
  std::array<Value, kVersionParams.size()> values;
  for (size_t i = 0; i < kVersionParams.size(); ++i) {
    values[i] = versions.is_table() ? versions[kVersionParams[i].source] : "";
  }
  return values;
}

// Whether trim's bytes, " \t\n\r\v\f", hold this one.
bool is_trimmed_byte(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

Value trimmed(const Value& value) {
  const std::string_view held = value.view();
  // Most texts neither start nor end with a space, and are kept as they are without a search.
  if (held.empty() || (!is_trimmed_byte(held.front()) && !is_trimmed_byte(held.back()))) return value;
  const std::string_view text = trim(held);
  return text.size() == held.size() ? value : Value(text);
}

Value with_option(const Value& params, std::string_view option) {
  Value filled = table_or_empty(params);
  filled.set(option, true);
  return filled;
}

// A record of an event's own, with room for the fields that the statistics put into it.
constexpr size_t kOwnRecordRoom = 24;
Value own_record(std::span<const Field> first = {}) {
  const Value record = map_with_room(kOwnRecordRoom);
  for (const Field& field : first) record.set(field.key, field.value);
  return record;
}

Value failure_params(const Value& code_or_params, const Value& msg) {
  return code_or_params.is_table() ? code_or_params : map({{"code", code_or_params}, {"msg", msg}});
}

// An entry of a list for put_all that is made only as the list is, so that it is not copied into it.
struct EntryOf {
  const Value& key;
  const Value& value;
  operator Value::Entry() const { return {key, value}; }
};

// The options that an event's params set (STAT_KEY).
struct EventOptions {
  bool is_dorix_only = false;
  bool is_upload_now = false;
  bool is_priority_high = false;
};

// In one walk of the params, which every event makes; a map with a key that is no text is searched instead.
EventOptions options_of(const Value& params) {
  EventOptions options;
  const bool walked = params.all_text_entries([&options](const Value& key, const Value& value) {
    const std::string_view name = key.view();
    if (name == STAT_KEY::DORIX_ONLY) options.is_dorix_only = value.truthy();
    if (name == STAT_KEY::IS_UPLOAD_NOW) options.is_upload_now = value.truthy();
    if (name == STAT_KEY::IS_PRIORITY_HIGH) options.is_priority_high = value.truthy();
    return true;
  });
  if (walked) return options;
  return {.is_dorix_only = params[STAT_KEY::DORIX_ONLY].truthy(),
          .is_upload_now = params[STAT_KEY::IS_UPLOAD_NOW].truthy(),
          .is_priority_high = params[STAT_KEY::IS_PRIORITY_HIGH].truthy()};
}

}  // namespace

Stat::Keys::Keys()
    : upload_now(map({{OPTION_KEY::IS_UPLOAD_NOW, true}})),
      priority_high(map({{OPTION_KEY::IS_PRIORITY_HIGH, true}})),
      no_option(map()) {
  static_assert(std::tuple_size_v<decltype(versions)> == kVersionParams.size());
  for (size_t i = 0; i < kVersionParams.size(); ++i) versions[i] = kVersionParams[i].key;
  // The fields of a cloud action in the order of their first puts: cloud play's, the action's, the public
  // ones and those of the analytics adapter that are new.
  static constexpr std::array<std::string_view, kCloudFields> kCloudKeys{
      "game_session", "trace_id",      "is_priority_high", "is_ab_on",     "action",     "type",
      "result",       "sdk_version",   "lua_vesion",       "game_version", "os_version", "kesgames_version",
      "ab_type",      "net_type_name", "trace_uptime",     "is_upload_now"};
  for (size_t i = 0; i < kCloudFields; ++i) {
    cloud[i] = kCloudKeys[i];
    json::append_text(cloud_json[i], kCloudKeys[i]);
    cloud_json[i].push_back(':');
  }
}

// The analytics SDK is never given more than one. The options are only read downstream, so each is held.
const Value& Stat::upload_option(bool is_upload_now, bool is_priority_high) const {
  if (is_upload_now) return keys_.upload_now;
  if (is_priority_high) return keys_.priority_high;
  return keys_.no_option;
}

void Stat::load() { use<StatEnvironment>(); }

void Stat::stat_action(const Value& action, const Value& type, const Value& result, const Value& params) {
  send_action(keys_.action_event, trimmed(action), trimmed(type), trimmed(result), table_or_empty(params));
}

void Stat::stat_push(const Value& action, const Value& type, const Value& result, const Value& params) {
  send_action(keys_.notification_event, trimmed(action), trimmed(type), trimmed(result),
              table_or_empty(params));
}

void Stat::stat_action_fail(const Value& action, const Value& type, const Value& code_or_params,
                            const Value& msg) {
  send_action(keys_.action_event, action, type, "false", failure_params(code_or_params, msg));
}

void Stat::stat_fatal_error(const Value& action, const Value& type, const Value& result,
                            const Value& params) {
  stat_action(action, type, result, with_option(params, STAT_KEY::IS_PRIORITY_HIGH));
}

void Stat::stat_action_dorix(const Value& action, const Value& type, const Value& result,
                             const Value& params) {
  stat_action(action, type, result, with_option(params, STAT_KEY::DORIX_ONLY));
}

void Stat::stat_action_fail_dorix(const Value& action, const Value& type, const Value& code_or_params,
                                  const Value& msg) {
  stat_action_dorix(action, type, false, failure_params(code_or_params, msg));
}

void Stat::stat_bizid(const Value& bizid, const Value& biztype, const Value& bizresult, const Value& params) {
  const Value filled = table_or_empty(params);
  filled.set("bizid", bizid);
  filled.set("biztype", biztype);
  filled.set("bizresult", bizresult);
  route(keys_.business_event, filled);
}

void Stat::stat_error_with_limit(std::string_view module, std::string_view key, const Value& action,
                                 const Value& type, const Value& params, std::optional<double> max_count) {
  int64_t& sent = sent_by_key_[{std::string(module), std::string(key)}];
  if (static_cast<double>(sent + 1) > max_count.value_or(kDefaultEventLimit)) return;
  const Value filled = table_or_empty(params);
  filled.set("count", ++sent);
  stat_action(action, type, false, filled);
}

void Stat::stat_action_with_limit(std::string_view module, std::string_view key, const Value& action,
                                  const Value& type, const Value& params, std::optional<double> max_count) {
  stat_error_with_limit(module, key, action, type, params, max_count);
}

void Stat::stat_cloud_action(const Value& action, const Value& type, const Value& result, const Value& params,
                             const CloudFields& cloud, std::span<const Field> first) {
  if (params.is_table()) {
    return send_action(keys_.action_event, trimmed(action), trimmed(type), trimmed(result), params, &cloud);
  }
  // Fields that may not lead go in as the caller's own params would.
  const bool leads = may_lead(first);
  send_action(keys_.action_event, trimmed(action), trimmed(type), trimmed(result),
              leads ? Value() : own_record(first), &cloud, leads ? first : std::span<const Field>());
}

bool Stat::may_lead(std::span<const Field> first) const {
  for (auto field = first.begin(); field != first.end(); ++field) {
    const std::string_view key = field->key;
    if (key == STAT_KEY::DORIX_ONLY || key == STAT_KEY::IS_UPLOAD_NOW || key == STAT_KEY::IS_PRIORITY_HIGH)
      return false;
    const auto is_key = [key](const Value& other) { return other.view() == key; };
    if (std::any_of(keys_.cloud.begin(), keys_.cloud.end(), is_key)) return false;
    if (std::any_of(first.begin(), field, [key](const Field& other) { return other.key == key; }))
      return false;
  }
  return true;
}

void Stat::put_cloud_fields(const Value& params, const CloudFields& cloud) const {
  params.put_all({{keys_.cloud[0], cloud.game_session},
                  {keys_.cloud[1], cloud.trace_id},
                  {keys_.cloud[2], true},
                  {keys_.cloud[3], cloud.ab_flag}});
}

void Stat::send_action(const Value& event, const Value& action, const Value& type, const Value& result,
                       const Value& given, const CloudFields* cloud, std::span<const Field> first) {
  const ActionFields fields{action, type, result};
  Log& log = use<Log>();
  const bool is_debug = log.passes(LogLevel::kDebug, kTag);
  if (!is_debug && cloud && !cloud->trace_id.is_nil()) {
    return send_cloud_action(event, fields, given, *cloud, first);
  }
  const Value params = given.is_table() ? given : own_record(first);
  if (is_debug) {
    if (cloud) put_cloud_fields(params, *cloud);
    params.put_all({{keys_.action, action}, {keys_.type, type}, {keys_.result, result}});
    log.debug(kTag, event, ", action:", action, ", type:", type, ", result:", result, ", params:", params);
    add_public_params(params);
  } else {
    // No line stands between the action's fields and the public ones, so both go in with one walk.
    if (cloud) put_cloud_fields(params, *cloud);
    add_public_params(params, &fields);
  }
  deliver(event, params);
}

// The fields are those that `put_cloud_fields`, `add_public_params` and `deliver` would put one after
// another, with the values read in the same order. A key put twice keeps the place of its first put and takes
// its last value, since its first value, true or a trace id that is not nil, never erases it: so the
// adapter's trace id and priority text go where cloud play's stood. The options are those of the caller's
// params, with high priority, as no other field put is an option.
void Stat::send_cloud_action(const Value& event, const ActionFields& action, const Value& given,
                             const CloudFields& cloud, std::span<const Field> first) {
  const PublicValues values = read_public_values();
  const std::array<Value, 5>& versions = values.versions;
  EventOptions options = given.is_table() ? options_of(given) : EventOptions{};
  options.is_priority_high = true;
  Jf& jf = use<Jf>();
  // Hands `take` the values of the fields in the order of keys_.cloud, the trace id and priority given.
  const auto with_fields = [&](const Value& trace_id, const Value& priority, const auto& take,
                               const auto&... last) {
    take(cloud.game_session, trace_id, priority, cloud.ab_flag, action.action, action.type, action.result,
         versions[0], versions[1], versions[2], versions[3], versions[4], values.ab_type, values.network,
         last...);
  };
  // Each field in turn takes the next key: a list is written in its order.
  const auto put_into = [this](const Value& params) {
    return [this, &params](const auto&... fields) {
      size_t key = 0;
      params.put_all({Value::Entry{keys_.cloud[key++], fields}...});
    };
  };
  if (options.is_dorix_only) {
    const Value record = given.is_table() ? given : own_record(first);
    with_fields(cloud.trace_id, keys_.true_value, put_into(record));
    return use<ApmBridge>().commit_event(event.view(), record);
  }
  const Value& option = upload_option(options.is_upload_now, options.is_priority_high);
  const Jf::Additions added = jf.additions(option);
  if (!given.is_table() && jf.holds_events()) {
    // Only the held text and the monitor would read a record of the statistic's own: the text is written
    // from the fields, and the record made only for the monitor.
    const auto hold = [&](const auto&... fields) {
      size_t key = 0;
      jf.hold_fields(event, first, {Jf::HeldField{keys_.cloud_json[key++], fields}...}, option);
    };
    with_fields(added.trace_id, added.is_priority_high, hold, added.trace_uptime, added.is_upload_now);
    ApmBridge& apm = use<ApmBridge>();
    if (!apm.takes_event()) return;
    const Value record = own_record(first);
    with_fields(added.trace_id, added.is_priority_high, put_into(record), added.trace_uptime,
                added.is_upload_now);
    return apm.post_event(event.view(), record);
  }
  const Value record = given.is_table() ? given : own_record(first);
  with_fields(added.trace_id, added.is_priority_high, put_into(record), added.trace_uptime,
              added.is_upload_now);
  jf.commit_filled_event(event, record, option);
  use<ApmBridge>().commit_event(event.view(), record);
}

void Stat::route(const Value& event, const Value& params) {
  add_public_params(params);
  deliver(event, params);
}

void Stat::deliver(const Value& event, const Value& params) {
  const EventOptions options = options_of(params);
  if (!options.is_dorix_only) {
    use<Jf>().commit_event(event, params, upload_option(options.is_upload_now, options.is_priority_high));
  }
  use<ApmBridge>().commit_event(event.view(), params);
}

Stat::PublicValues Stat::read_public_values() {
  PackageInfo& package = use<PackageInfo>();
  if (!versions_) versions_ = read_versions(package.get_pkg_info());
  static_assert(kVersionParams.size() == 5);
  Value ab_type = package.get_ab_type();
  return {
      .versions = *versions_, .ab_type = std::move(ab_type), .network = use<Sysinfo>().network_type_name()};
}

void Stat::add_public_params(const Value& params, const ActionFields* action) {
  const PublicValues values = read_public_values();
  const std::array<Value, 5>& versions = values.versions;
  const Value& ab_type = values.ab_type;
  const Value& network = values.network;
  const auto put_after = [&](const auto&... first) {
    params.put_all({first...,
                    {keys_.versions[0], versions[0]},
                    {keys_.versions[1], versions[1]},
                    {keys_.versions[2], versions[2]},
                    {keys_.versions[3], versions[3]},
                    {keys_.versions[4], versions[4]},
                    {keys_.ab_type, ab_type},
                    {keys_.net_type_name, network}});
  };
  if (!action) return put_after();
  put_after(EntryOf{keys_.action, action->action}, EntryOf{keys_.type, action->type},
            EntryOf{keys_.result, action->result});
}

void Stat::reset_has_init_public_params_flag() { versions_.reset(); }
void Stat::flush_cached_events() { use<Jf>().flush_cached_events(); }
Value Stat::get_trace_id() { return use<Jf>().get_trace_id(); }

Value Stat::acc_info() { return deep_copy(use<StatEnvironment>().account()); }
Value Stat::dev_info() { return deep_copy(use<StatEnvironment>().device()); }
Value Stat::chl_info() { return deep_copy(use<StatEnvironment>().channel()); }
Value Stat::game_info() { return deep_copy(use<StatEnvironment>().game()); }
Value Stat::env_info() { return deep_copy(use<StatEnvironment>().whole()); }
void Stat::reset_env_info() { use<StatEnvironment>().reset(); }

void Stat::register_acc_info_change_listener(Callback listener) {
  use<StatEnvironment>().add_account_listener(std::move(listener));
}

void Stat::unregister_acc_info_change_listener(const Callback& listener) {
  use<StatEnvironment>().remove_account_listener(listener);
}

void Stat::get_jf_format_data(const Value& event_name, const Value& params, Callback cb) {
  const Value filled = table_or_empty(params);
  add_public_params(filled);
  const Value record = map({{"envInfo", env_info()},
                            {"appId", use<PackageMeta>().get_game_id()},
                            {"event", event_name},
                            {"params", filled},
                            {"time", use<ServerTime>().time() * 1000}});
  const Value device = record["envInfo"]["devInfo"];
  if (has_awaited_user_agent_ || (device.has("ua") && device["ua"] != "unknown")) {
    cb(record);
    return;
  }
  use<Timer>().once(kUserAgentWait, [this, record, device, cb] {
    has_awaited_user_agent_ = true;
    const Value user_agent = use<StatEnvironment>().refresh_user_agent();
    if (!device.has("ua")) device.set("ua", user_agent);
    cb(record);
  });
}

void Stat::describe(Exports& exports) {
  using namespace STAT_KEY;
  exports.constant("STAT_KEY", map({VUVODEZ_NAMED(IS_UPLOAD_NOW), VUVODEZ_NAMED(DORIX_ONLY),
                                    VUVODEZ_NAMED(IS_PRIORITY_HIGH)}));
  exports.function("stat_action", &Stat::stat_action);
  exports.function("stat_action_fail", &Stat::stat_action_fail);
  exports.function("stat_fatal_error", &Stat::stat_fatal_error);
  exports.function("stat_push", &Stat::stat_push);
  exports.function("stat_bizid", &Stat::stat_bizid);
  exports.function("stat_action_dorix", &Stat::stat_action_dorix);
  exports.function("stat_action_fail_dorix", &Stat::stat_action_fail_dorix);
  exports.function("stat_error_with_limit", &Stat::stat_error_with_limit);
  exports.function("stat_action_with_limit", &Stat::stat_action_with_limit);
  exports.function("flush_cached_events", &Stat::flush_cached_events);
  exports.function("get_trace_id", &Stat::get_trace_id);
  exports.function("reset_has_init_public_params_flag", &Stat::reset_has_init_public_params_flag);
  exports.function("acc_info", &Stat::acc_info);
  exports.function("dev_info", &Stat::dev_info);
  exports.function("chl_info", &Stat::chl_info);
  exports.function("game_info", &Stat::game_info);
  exports.function("env_info", &Stat::env_info);
  exports.function("reset_env_info", &Stat::reset_env_info);
  exports.function("register_acc_info_change_listener", &Stat::register_acc_info_change_listener);
  exports.function("unregister_acc_info_change_listener", &Stat::unregister_acc_info_change_listener);
  exports.function("get_jf_format_data", &Stat::get_jf_format_data);
}

}  // namespace vuvodez
