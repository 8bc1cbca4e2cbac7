/*
 * Connects the SDK to its analytics backend: `JfWindows` on Windows, casts through `Zuvoze`
 * elsewhere. An event committed before `init` is encoded to JSON and queued; after it, each commit
 * first sends whatever is queued and then its own event, which keeps their order. Topic
 * subscriptions made by the first `init` pass on changes of account, role, endpoint and package.
 * `held_text_` is a scratch buffer shared by the holding methods and `cast`, so its content counts
 * only until the next of them runs.
 */
#include "vuvodez/log/jf/jf.h"

#include <string>
#include <utility>

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/jf/jf_windows.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

using namespace jf_event;
using namespace OPTION_KEY;

constexpr std::string_view kTag = "v_jf#";
// Serves both as the vendor's name and as the channel of the `Zuvoze` calls below.
constexpr std::string_view kChannel = "JF";
constexpr std::string_view kCollectorService = "log-collector";
constexpr std::string_view kPreOrderPosted = "posted";

constexpr std::string_view CAST_INIT_JF = "CAST_INIT_JF";
constexpr std::string_view CAST_COMMIT_EVENT = "CAST_COMMIT_EVENT";
constexpr std::string_view CAST_UPLOAD_EVENT = "CAST_UPLOAD_EVENT";
constexpr std::string_view CAST_UPDATE_DATA = "CAST_UPDATE_DATA";
constexpr std::string_view CAST_UPDATE_DEVICE_INFO = "CAST_UPDATE_DEVICE_INFO";
constexpr std::string_view SYNC_IS_SUPPORT_PRIORITY_HIGH = "SYNC_IS_SUPPORT_PRIORITY_HIGH";

// A base "B" gives "B/log/gbi_log"; a base that is not text gives nil, not a broken address.
Value endpoint_at(const Value& base) {
  return base.is_text() ? Value(base.text() + "/log/gbi_log") : Value();
}

// The player's own device reports these, so a cloud instance must not.
Value cloud_black_list() {
  return map({{"type", kBlackListOfNames},
              {"data", list({SDK_ROLE_ONLINE, SDK_ROLE_CREATE, "sdk.role.level.up", "sdk.user.create",
                             "sdk.user.online", SDK_START_UP, SDK_START_UP_SUCCESS, SDK_INSTALL,
                             "sdk.startup.native", "sdk.list", SDK_HEARTBEAT})}});
}

// Without a role every field is "".
Value role_fields(const Value& role) {
  Value fields = map();
  for (std::string_view key : {"server_id", "server_name", "player_id", "player_name", "player_level"}) {
    // Only a missing role gives "" here. A role that lacks one of the keys passes on the nil it
    // returns for it.
    fields.set(key, role.is_nil() ? "" : role[key]);
  }
  return fields;
}

// The link that opened the app, with its `url` at the top; nil when it has none.
Value launch_link(const Value& link) {
  if (link["url"].has_text()) return link;
  // A link that already has a `url` at the top is returned untouched above; only without one is
  // the nested `url` looked for and lifted.
  if (!link["data"]["url"].has_text()) return {};
  link.set("url", link["data"]["url"]);
  return link;
}

}  // namespace

Jf::Jf(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<Jf>(), {Ability::kStats}) {}

// The zero point for the `trace_uptime` of every event.
void Jf::load() { load_clock_ = use<ServerTime>().system_clock(); }

// --- Initialisation ---

void Jf::init(const VendorOptions& opt, const Callback& cb) {
  // Kept before `init_sdk`, which reads the debug flag and the privacy fields from it.
  opt_ = opt;
  // The flag is exchanged so that a second `init` does not subscribe again, which would handle
  // each change twice. It has to be true before the commit below, or the start-up event would be
  // queued, not sent.
  if (!std::exchange(is_initialised_, true)) follow_topics();
  init_sdk();
  // This first commit also sends the queued events, ahead of itself, so the backend must have been
  // initialised by the line before.
  commit_event(SDK_START_UP);
  follow_package();
  cb(true);
}

void Jf::init_sdk() {
  // Set before `init_record` uses it, and remembered so that `on_config_changed` can tell whether
  // the endpoint moved.
  endpoint_base_ = use<Config>().get_config(kCollectorService);
  if (on_windows()) {
    use<JfWindows>().init(init_record());
  } else {
    cast(CAST_INIT_JF, init_record());
  }
  // The reply is only logged; no later step depends on it.
  const Value reply = use<Zuvoze>().sync_call(kChannel, SYNC_IS_SUPPORT_PRIORITY_HIGH, map());
  use<Log>().debug(kTag, "is_support_priority_high:", reply["support"].or_else(false));
  if (opt_["launch_delay_report"].is_true()) use<Log>().debug(kTag, "launch_delay_report has no effect");
}

Value Jf::init_record() {
  PackageInfo& package = use<PackageInfo>();
  PackageMeta& meta = use<PackageMeta>();
  Sysinfo& system = use<Sysinfo>();
  const Value cloud = package.get_cloud_game_info();
  const Value cloud_mode = cloud[PKG_INFO_KEY::KEY_CLOUD_GAME_MODE];
  // When there is a predownload run mode it takes precedence over the cloud game's own in
  // `cloud_game_run_mode`.
  const Value shell_run_mode =
      package.get_predownload_game_mode()[PKG_INFO_KEY::KEY_PREDOWNLOAD_GAME_RUN_MODE];
  const Value debug = opt_["debug"].or_else(false);
  Value record = map({
      {"white_privacy_fields", privacy_fields()},
      {"white_event_prefix_arr", list({"mivo.", "gamesec."})},
      {"upload_internal_events_enable", false},
      {"api_server", endpoint_at(endpoint_base_)},
      {"channel_id", meta.get_channel()},
      {"game_id", to_text(meta.get_game_id())},
      {"debuggable", debug},
      {"debug", debug},
      {"pzdid", system.pzdid()},
      {"forbidden_keys", list({"mac", "imei"})},
      {"cloud_game_mode", cloud_mode},
      {"cloud_game_run_mode", shell_run_mode.or_else(cloud[PKG_INFO_KEY::KEY_CLOUD_GAME_RUN_MODE])},
      {"instantMode", package.get_instant_mode().value_or("normal")},
      {"installReferrer", system.get_mivo_referer().or_else("none")},
      {"apk_build_seq", meta.get_apk_build_seq()},
      {"ptid", meta.get_ptid()},
  });
  if (cloud_mode == CLOUD_MODE::CLOUD) record.set("black_event_arr", cloud_black_list());
  if (!on_windows()) {
    record.set("qk_ch_id", system.qk_channel_id());
    record.set("qk_sub_ch_id", system.qk_sub_channel_id());
  }
  return record;
}

Value Jf::privacy_fields() {
  // A list from the options replaces the default one entirely; the two are not merged.
  if (Value chosen = opt_["white_privacy_fields"]; chosen.is_table()) return chosen;
  Value fields =
      list({"brand", "model", "mac", "country", "lang", "ramSize", "availRamSize", "hwf", "fr", "cpu"});
  if (!use<Config>().is_multi_region()) fields.push("imei");
  return fields;
}

void Jf::follow_topics() {
  using namespace topic::quarvel;
  Topics& topics = use<Topics>();
  // LOGOUT and EXIT both blank the three account fields, and `update_account` blanks the role
  // along with them. Like the other handlers it holds `this`, so the adapter must live as long as
  // the subscriptions.
  const Callback on_leave = [this] { update_account(map({{"uid", ""}, {"pid", ""}, {"platform", ""}})); };
  topics.subscribe(topic::config::CONFIG_CHANGED, [this] { on_config_changed(); });
  topics.subscribe(LOGIN, [this](const Value& user) { update_account(user); });
  topics.subscribe(LOGOUT, on_leave);
  topics.subscribe(EXIT, on_leave);
  topics.subscribe(INITED, [this] { on_gateway_inited(); });
  topics.subscribe(SET_PLAYER_INFO_WITH_TYPE, [this](const Value& role) { update_role(role); });
  topics.subscribe(PLAYER_OFFLINE, [this] { update_role({}); });
}

void Jf::follow_package() {
  // Package information that is already there is sent at once, and no subscription is made.
  // Otherwise the listener waits for the change that brings it.
  if (const Value package = use<PackageInfo>().get_user_pkg_info(); !package.is_nil()) {
    update_device_info(package);
    return;
  }
  // Made once and kept in a member, so a repeated `init` passes the same callback and not a new
  // one.
  if (!package_listener_) package_listener_ = [this](const Value& change) { on_package_change(change); };
  use<Topics>().subscribe(topic::TOPIC_INFO_CHANGES, package_listener_);
}

// --- Keeping the SDK informed ---

void Jf::on_config_changed() {
  const Value base = use<Config>().get_config(kCollectorService);
  // The topic does not say which setting changed, so most of the work is skipped unless this one
  // did.
  if (base == endpoint_base_) return;
  // Remembered even when it is not text. If the base goes from "B" to nil and back to "B", the
  // return counts as a change and "B" is sent again.
  endpoint_base_ = base;
  if (base.is_text()) update_data(map({{"api_server", endpoint_at(base)}}));
}

void Jf::on_package_change(const Value& change) {
  const Value data = change["data"];
  if (!data.is_table()) {
    use<Log>().warn(kTag, "user info change without data");
  } else if (change["data_type"] == INFO_KEY::KEY_PKG_INFO) {
    update_device_info(data);
  } else if (change["data_type"] == INFO_KEY::KEY_CLOUD_GAME_INFO) {
    update_data(map({{"cloud_game_run_mode", data[PKG_INFO_KEY::KEY_CLOUD_GAME_RUN_MODE]}}));
  }
}

void Jf::update_account(const Value& user) {
  // Kept because a role record is sent without its account: `update_role` adds this uid.
  last_uid_ = user["uid"];
  const Value record = map({{"uid", last_uid_}, {"chuid", user["pid"]}, {"chUserType", user["platform"]}});
  // A role belongs to the account before, so its fields are blanked in the same update.
  record.update(role_fields({}));
  update_data(record);
}

// With a nil role, as on PLAYER_OFFLINE, the role fields become "" while the uid stays.
void Jf::update_role(const Value& role) {
  const Value record = role_fields(role);
  record.set("uid", last_uid_.or_else(""));
  update_data(record);
}

void Jf::update_data(const Value& record) {
  if (on_windows()) {
    use<JfWindows>().update_data(record);
  } else {
    cast(CAST_UPDATE_DATA, record);
  }
}

// A copy, because an Android cast writes into its record and this one is shared by the whole SDK.
void Jf::update_device_info(const Value& package) {
  if (!on_windows()) cast(CAST_UPDATE_DEVICE_INFO, shallow_copy(package));
}

// --- Events ---

void Jf::on_gateway_inited() {
  const Value link = launch_link(use<AppEvents>().get_url_open_datas().at(0));
  commit_event(SDK_START_UP_SUCCESS, map({{"link_data", link}}), map({{IS_UPLOAD_NOW, true}}));
  if (opt_["open_pre_order"].is_true()) check_pre_order();
}

void Jf::check_pre_order() {
  if (pre_order_status_.get() == kPreOrderPosted) return;
  use<FacadeServices>().get_pre_order_status([this](bool is_answered, const Value& has_reserved) {
    // The event is committed only for a reservation, but any answer, a "no" too, marks the check
    // as done. Without an answer the mark is not set, so the next INITED asks again.
    if (has_reserved.is_true()) {
      commit_event(SDK_START_UP_PRE_ORDER, {}, map({{IS_UPLOAD_NOW, true}, {IS_PRIORITY_HIGH, true}}));
    }
    if (is_answered) pre_order_status_.set(kPreOrderPosted);
  });
}

void Jf::commit_event(const Value& event_name, const Value& params, const Value& options) {
  if (!event_name.is_text()) {
    use<Log>().warn(kTag, "commit_event skip, event name is no text");
    return;
  }
  const Value filled = table_or_empty(params);
  // Computed at commit time, so a queued event keeps the trace id and uptime of the moment it
  // happened, not those of its sending.
  const Additions added = additions(options);
  filled.put_all({{keys_.trace_id, added.trace_id},
                  {keys_.trace_uptime, added.trace_uptime},
                  {keys_.is_upload_now, added.is_upload_now},
                  {keys_.is_priority_high, added.is_priority_high}});
  commit_filled_event(event_name, filled, options);
}

// With the clock at 100 on load and at 130 now, the uptime is 30. The two options are turned into
// text here, which `commit_filled_event` relies on.
Jf::Additions Jf::additions(const Value& options) {
  return {.trace_id = get_trace_id(),
          .trace_uptime = use<ServerTime>().system_clock() - load_clock_,
          .is_upload_now = option_text(options[IS_UPLOAD_NOW]),
          .is_priority_high = option_text(options[IS_PRIORITY_HIGH])};
}

// Expects params that already hold the additions, since neither path below adds them.
void Jf::commit_filled_event(const Value& event_name, const Value& filled, const Value& options) {
  if (!is_initialised_) return hold(event_name, filled, options);
  const Value event = map({{"event_name", event_name}, {"params", filled}, {"opts", options}});
  // Before `send`, so that older events go out ahead of this one.
  flush_cached_events();
  // Reads the text that `option_text` made, hence the comparison with "true" and not with a
  // boolean. Only iOS has the separate upload operation; elsewhere the option travels in the
  // params alone.
  const bool is_ios_upload = on_ios() && equals_ignoring_case(filled[IS_UPLOAD_NOW].text(), "true");
  send(is_ios_upload ? CAST_UPLOAD_EVENT : CAST_COMMIT_EVENT, event);
}

// Nil and false both give the nil text and true gives the true text; any other truthy value is
// written out, so a number 1 becomes "1".
Value Jf::option_text(const Value& option) const {
  if (!option.truthy()) return keys_.nil_text;
  return option.is_true() ? keys_.true_text : Value(to_text(option));
}

// Written straight into its held text: the record that `send` would get is never built.
void Jf::hold(const Value& event_name, const Value& params, const Value& options) {
  // The buffer may still hold an earlier event, left there by `push_taking`, or the text of a
  // cast.
  held_text_.clear();
  if (!json::encode_fields_to(held_text_,
                              {{"event_name", event_name}, {"params", params}, {"opts", options}})) {
    return use<Log>().warn(kTag, "commit_event skip, record cannot be encoded: ", event_name);
  }
  push_held_text();
}

// The same text as `hold` writes for map(params): each value as the encoder writes it one table deep, nils
// left out, and the keys as they stand.
void Jf::hold_fields(const Value& event_name, std::span<const Field> first,
                     std::initializer_list<HeldField> params, const Value& options) {
  using json::EmptyTables;
  // `event_name` and `opts` stand directly in the event's table, at depth 1; a table inside params
  // is one deeper, at 2.
  constexpr int kParamsDepth = 1;
  std::string& text = held_text_;
  text.assign(R"({"event_name":)");
  bool is_encoded = json::encode_to(text, event_name, EmptyTables::kByKind, kParamsDepth);
  text.append(R"(,"params":{)");
  bool is_first = true;
  const auto put = [&](const auto& put_key, const Value& value) {
    // Nils are passed over before the comma is written, so they leave no stray one. After a failed
    // value nothing more is added, as the whole text will be thrown away.
    if (!is_encoded || value.is_nil()) return;
    if (!std::exchange(is_first, false)) text.push_back(',');
    // The key is written by a callback so that it appears only once the value is known to be kept.
    put_key();
    if (value.is_text()) {
      json::append_text(text, value.view());
    } else if (value.is_bool()) {
      text.append(value.truthy() ? "true" : "false");
    } else if (value.is_number()) {
      is_encoded = json::append_number(text, value);
    } else {
      is_encoded = json::encode_to(text, value, EmptyTables::kByKind, kParamsDepth + 1);
    }
  };
  for (const Field& field : first) {
    // These keys are plain text, so they are encoded here and given their colon.
    put(
        [&] {
          json::append_text(text, field.key);
          text.push_back(':');
        },
        field.value);
  }
  // These keys are appended unchanged, so `key_json` must already be quoted and end in its colon,
  // as in "a": for a key a.
  for (const HeldField& field : params) put([&] { text.append(field.key_json); }, field.value);
  text.append(R"(},"opts":)");
  // Joined with the earlier result, because a plain assignment would hide a failure among the
  // params.
  is_encoded = is_encoded && json::encode_to(text, options, EmptyTables::kByKind, kParamsDepth);
  text.push_back('}');
  if (!is_encoded) return use<Log>().warn(kTag, "commit_event skip, record cannot be encoded: ", event_name);
  push_held_text();
}

void Jf::push_held_text() {
  // The queue swaps in an older event's bytes for this text, which is why every writer starts by
  // clearing or assigning the buffer.
  if (held_events_.push_taking(held_text_)) return;
  // The flag is never lowered here, so a queue that keeps overflowing warns once and not for each
  // event.
  if (!std::exchange(is_dropping_events_, true)) {
    use<Log>().warn(kTag, "commit_event drops the oldest events, ", kHeldBytesLimit,
                    " bytes are held until init");
  }
}

void Jf::flush_cached_events() {
  // `take` empties the queue before the first send, so an event cannot go out twice. The texts it
  // returns are separate strings, which `cast` does not touch when it reuses `held_text_`.
  for (const std::string& event : held_events_.take()) {
    // A queued event goes by the commit operation even if it asked for upload at once.
    send(CAST_COMMIT_EVENT, json::decode(event));
  }
}

void Jf::send(std::string_view operation, const Value& event) {
  if (on_windows()) {
    // Windows has one way to commit, so the operation is not passed on.
    use<JfWindows>().commit_event(event);
  } else {
    cast(operation, event);
  }
}

// One bad record must fail neither its sender nor the events that are flushed after it. It is tried in the
// held text's room, which keeps its capacity from one event to the next.
void Jf::cast(std::string_view operation, const Value& record) {
  held_text_.clear();
  // Only the success of encoding matters: the record itself is cast, not this text. As the buffer
  // is overwritten, no cast may come between writing a held event and pushing it.
  if (!json::encode_to(held_text_, record)) {
    use<Log>().warn(kTag, operation, " skip, record cannot be encoded: ", record["event_name"]);
    return;
  }
  use<Zuvoze>().cast(kChannel, operation, record);
}

Value Jf::get_trace_id() { return use<PackageInfo>().get_trace_id(); }

void Jf::disable_pc_media_event() { use<JfWindows>().disable_media_event(); }

void Jf::describe(Exports& exports) {
  using namespace EVENT_OCCASION;
  Vendor::describe(exports);
  // `SDK_INSTALL` and `SDK_HEARTBEAT` are not among the published names.
  exports.constant("EVENT_NAMES", map({VUVODEZ_NAMED(SDK_START_UP), VUVODEZ_NAMED(SDK_START_UP_LINK_LAUNCH),
                                       VUVODEZ_NAMED(SDK_START_UP_SUCCESS), VUVODEZ_NAMED(SDK_ROLE_ONLINE),
                                       VUVODEZ_NAMED(SDK_ROLE_CREATE), VUVODEZ_NAMED(SDK_ROLE_LEVEL_UP),
                                       VUVODEZ_NAMED(SDK_START_UP_PRE_ORDER)}));
  exports.constant("EVENT_OCCASION", map({VUVODEZ_NAMED(ENTERGAME), VUVODEZ_NAMED(UPDATES),
                                          VUVODEZ_NAMED(CREATEROLE), VUVODEZ_NAMED(EXITGAME)}));
  exports.constant("OPTION_KEY", map({VUVODEZ_NAMED(IS_UPLOAD_NOW), VUVODEZ_NAMED(IS_PRIORITY_HIGH)}));
  exports.function("flush_cached_events", &Jf::flush_cached_events);
  exports.function("get_trace_id", &Jf::get_trace_id);
  exports.function("disable_pc_media_event", &Jf::disable_pc_media_event);
}

}  // namespace vuvodez
