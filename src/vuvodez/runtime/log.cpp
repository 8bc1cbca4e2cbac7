/*
 * Decides which log lines leave the SDK and in what form, and hands them to the host's functions
 * "log2" and "log". The writers ask `passes` first; `emit` then masks the secrets held in `State`,
 * adds level and tag, and picks a route by what the host offers. Lines from `plain` skip that gate
 * and go to "log". Configuration records come in through `apply`, which ranks them by priority,
 * stores them and tells the host. Code that changes one of the three switches in `State` must call
 * `refresh_gate`, because `passes` reads only the combined flag before the filters.
 */
#include "vuvodez/runtime/log.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/module_tags.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#log";
constexpr std::string_view kLinePrefix = "[l]";
// Counted in bytes. It is the fixed bound for a text `m` in a record, and the starting value for
// console text, which `set_log_max_length` can change.
constexpr size_t kLogMaxLength = 16384;

struct LevelNames {
  LogLevel level;
  std::string_view name;
  const char* code;
};

// `names_of` uses the level's number as the index, so the entries must stay in the order of the
// enum, from 0 to 4.
constexpr LevelNames kLevels[] = {
    {LogLevel::kNone, "none", "NON"}, {LogLevel::kError, "error", "ERR"}, {LogLevel::kWarn, "warn", "WAR"},
    {LogLevel::kInfo, "info", "INF"}, {LogLevel::kDebug, "debug", "DBG"},
};
// Kept apart because its number, 99, is no index into `kLevels`. `describe_writers` uses this
// level only with `write_record`, whose own record spares `encode_record` from reading the null
// code.
constexpr LevelNames kPassThrough{LogLevel::kPassThrough, "p", nullptr};

const LevelNames& names_of(LogLevel level) {
  return level == LogLevel::kPassThrough ? kPassThrough : kLevels[static_cast<size_t>(level)];
}

// The first run of characters without "#".
std::string_view module_part(std::string_view tag) {
  tag = trim(tag, "#");
  // Without a "#", `find` gives npos and the whole tag stays. "base#log" gives "base" and
  // "v_push#" gives "v_push".
  return tag.substr(0, tag.find('#'));
}

using Flags = std::map<std::string, bool, std::less<>>;

// A name can be present with the value false, so finding it is not enough.
bool is_set(const Flags& flags, std::string_view name) {
  const auto found = flags.find(name);
  return found != flags.end() && found->second;
}

// Taking a name out stores false and keeps the entry, so a getter built on `to_record` still lists
// it. Empty names are skipped, which is why an empty tag can be neither blocked nor white-listed.
void set_flags(Flags& flags, const std::vector<std::string>& names, bool value) {
  for (const std::string& name : names) {
    if (!name.empty()) flags[name] = value;
  }
}

Value to_record(const Flags& flags) {
  Value record = map();
  for (const auto& [name, value] : flags) record.set(name, value);
  return record;
}

bool wants_lines(const Value& config) { return config["is_console"].truthy() || config["is_save"].truthy(); }

// UTF-8 marks these bytes with the top bits 10. For "é", bytes C3 A9, the first gives C0 and the
// second gives 80, so only the second one matches.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The head of a masked text within `limit` bytes, cut before a mask that the limit would halve and before a
// character that it would split.
std::string_view head_within(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // Tries each start from which a mask would run over the cut. With a mask of 3 bytes and a limit
  // of 10 these are 8 and 9, since one at 7 ends exactly at the cut. The condition keeps the
  // unsigned subtraction from wrapping when the limit is shorter than the mask.
  for (size_t start = cut >= kMask.size() ? cut - kMask.size() + 1 : 0; start < cut; ++start) {
    if (text.substr(start, kMask.size()) == kMask) {
      cut = start;
      break;
    }
  }
  constexpr int kLongestTail = 3;  // The continuation bytes of one UTF-8 character.
  // Looks at the first dropped byte: if it continues a character, that character began before the
  // cut and has to go too. "aé" is 61 C3 A9; a limit of 2 finds A9, steps back to C3 and keeps
  // "a". At most three steps are taken, so malformed bytes cannot eat up the text.
  for (int back = 0; back < kLongestTail && cut > 0 && is_continuation_byte(text[cut]); ++back) --cut;
  return text.substr(0, cut);
}

}  // namespace

struct Log::State {
  // Nil until `apply` accepts a first record, which is how `apply` knows that there is no priority
  // to compare with.
  Value config;
  bool log_switch = false;
  // Set only by `open_log_from_cc`. It opens the gate, and it also suspends the tag block in
  // `passes_filters`.
  bool remote_switch = false;
  bool debug_mode = false;
  bool native_mode = false;
  // The highest level number that passes. While it is unset, the level holds no line back.
  std::optional<int> threshold;
  // Lets listed modules write above the threshold; it does not silence the modules that are not
  // listed.
  bool white_list_mode = false;
  Flags white_modules;
  bool block_mode = false;
  Flags blocked_tags;
  // Concerns only the records that `encode_record` builds itself. A record given by the caller is
  // sent either way.
  bool makes_records = true;
  bool cuts_console_text = true;
  size_t console_max_length = kLogMaxLength;
  bool marks_plain_lines = false;
  bool has_compat_logger = false;
  const Callback* plain_logger = nullptr;  // The host's entry, looked up once.
  HeldSecrets held;
};

Log::Log(Sdk& sdk) : Module(sdk), state_(std::make_unique<State>()) {}

Log::~Log() = default;

void Log::load() {
  state_->has_compat_logger = on_android() && host().has("log_compat");
  // Puts the compatible logger under the name that `emit` calls. Together with the flag above it
  // moves Android from the three-argument form to the one with a record.
  if (state_->has_compat_logger) host().define("log2", host().function("log_compat"));
  const Settings& keys = settings();
  for (const auto& [name, key] : {std::pair{"mivo_sign_secret", &keys.mivo_sign_secret},
                                  {"prevent_replay_ag_sign_secret", &keys.prevent_replay_ag_sign_secret},
                                  {"player_info_version_key", &keys.player_info_version_key},
                                  {"nemor_secret", &keys.nemor_secret},
                                  {"help_center_sign_key", &keys.help_center_sign_key},
                                  {"second_password_key", &keys.second_password_key}}) {
    // Each key gets a holder name of its own, such as "settings.nemor_secret". Under a shared name
    // each call would replace the secret told before it.
    hold_secrets(concat("settings.", name), *key);
  }
}

void Log::hold_secrets(std::string_view holder, const Value& value) { state_->held.hold(holder, value); }

// --- Writing ---

void Log::tips(LogTag tag, std::string_view message) {
  const std::string tip = guide_tip(tag);
  if (!tip.empty() && passes(LogLevel::kError, tag)) emit(LogLevel::kError, tag, concat(message, tip));
}

void Log::write(LogLevel level, LogTag tag, const Value& message, std::string_view header, LogStyle style) {
  if (!passes(level, tag)) return;
  std::string text = !message.is_table()        ? to_text(message)
                     : style == LogStyle::kJson ? table_tojson(message)
                                                : table_tostring(message);
  // Only a text takes the tip; behind a table written as JSON it would spoil the JSON.
  if (level == LogLevel::kError && message.is_text()) text += guide_tip(tag);
  emit(level, tag, text, header);
}

void Log::write_record(LogLevel level, const Value& record) {
  const Value message = record["m"];
  // The empty tag matches no block or white-list entry, so for these lines the gate, debug mode
  // and the threshold decide.
  if (!message.truthy() || !record["e"].truthy() || !passes(level, "")) return;
  emit(level, "", message.is_table() ? table_tostring(message) : to_text(message), {}, record);
}

void Log::mark_plain_lines() { state_->marks_plain_lines = true; }

std::string_view Log::plain_prefix() const { return state_->marks_plain_lines ? kLinePrefix : ""; }

// Lines given to `plain` directly never go through `emit`, so the held secrets have to be masked
// here as well.
void Log::write_plain(std::string line) {
  if (!state_->plain_logger) state_->plain_logger = &host().function("log");
  (*state_->plain_logger)(state_->held.masked(std::move(line)));
}

// A table is masked while its entries still have their names; `render` masks the joined text once
// more.
void Log::render_value(std::string& out, const Value& value) {
  out += value.is_table() ? table_tostring(mask_secrets(value)) : to_text(value);
}

std::string Log::masked(std::string text) { return mask_secrets(std::move(text)).text(); }

// The order matters. Debug mode beats every filter, and a blocked tag stops even a pass-through
// line, because the block is tested before the threshold. With a threshold of 2, error (1) and
// warn (2) pass, while info (3) needs the white list. The block compares the whole tag,
// "base#log", but the white list only its first part, "base".
bool Log::passes_filters(LogLevel level, const LogTag& tag) const {
  const State& state = *state_;
  if (state.debug_mode) return true;
  if (state.block_mode && tag && !state.remote_switch && is_set(state.blocked_tags, *tag)) return false;
  if (!state.threshold || *state.threshold >= static_cast<int>(level) || level == LogLevel::kPassThrough)
    return true;
  return state.white_list_mode && tag && is_set(state.white_modules, module_part(*tag));
}

// A line without a tag asks for "", which no guide has, and so gets an empty tip.
std::string Log::guide_tip(LogTag tag) const {
  const auto page = user_guide_page(settings(), tag.value_or(""), state_->native_mode);
  return page ? ", you can try to find a solution on the documentation: " + *page : "";
}

void Log::emit(LogLevel level, LogTag tag, std::string_view given_message, std::string_view header,
               const Value& record) {
  const State& state = *state_;
  // Masked before any shortening, so that a cut cannot leave half a secret that no longer matches.
  // `message` is a view into this string, which must therefore live until the end of the method.
  const std::string masked_message = state.held.masked(std::string(given_message));
  std::string_view message = masked_message;
  const std::string_view level_name = names_of(level).name;
  const std::string tag_part = tag ? concat(*tag, '#') : "";
  const std::string header_part = header.empty() ? "" : concat('\n', header, '\n');
  // A warning tagged "base#log" begins with "[warn]base#log#"; a header follows on a line of its
  // own.
  const std::string head = concat('[', level_name, ']', tag_part, header_part);
  const Value is_console = state.config["is_console"];

  // Without "log2" the plain logger is the only way out, and it is used just for console output or
  // debug mode.
  if (!host().has("log2")) {
    if (is_console.truthy() || state.debug_mode) plain(head, message);
    return;
  }
  // This form has no argument for a record, and the message goes out at full length.
  if (on_android() && !state.has_compat_logger) {
    host().call("log2", concat(head, message), level_name, tag_part);
    return;
  }
  // With records off and the console set to false, there is nothing to deliver, unless the caller
  // brought a record or debug mode wants the line.
  if (record.is_nil() && !state.makes_records && is_console.is_false() && !state.debug_mode) return;
  Value record_json = encode_record(level, message, header_part, record);
  // The whole JSON is masked because `ext` and the other fields of a caller's record have not been
  // masked yet.
  if (record_json.has_text() && !state.held.empty()) record_json = state.held.masked(record_json.text());
  // Done after the record is encoded, so the console limit does not shorten the record, which has
  // its own bound. Debug mode keeps the full text.
  if (state.cuts_console_text && !state.debug_mode) message = head_within(message, state.console_max_length);
  host().call("log2", concat(kLinePrefix, head, message), level_name, tag_part, record_json);
}

// `message` is masked already; a caller's record is masked and cut in place.
Value Log::encode_record(LogLevel level, std::string_view message, std::string_view header,
                         const Value& given) const {
  if (!host().has(host_names::kJsonBinding)) return {};
  if (!given.is_nil()) {
    // Masked before the cut, which would leave the head of a secret that it halves unmasked.
    const Value text = given["m"];
    if (text.is_text()) {
      const std::string masked = state_->held.masked(text.text());
      const std::string_view kept = head_within(masked, kLogMaxLength);
      // Written back only when masking or cutting changed something; otherwise the caller's `m`
      // stays untouched.
      if (kept != text.view()) given.set("m", kept);
    }
    return json::encode(given);
  }
  if (!state_->makes_records) return {};
  // Uses the host's milliseconds if it returns a number, and otherwise the wall time in seconds
  // times 1000: 12 becomes 12000.
  const double now_ms =
      host().call("system_ms").first().number_or(1000.0 * static_cast<double>(sdk().wall_time()));
  return json::encode(map({{"m", head_within(message, kLogMaxLength)},
                           {"lv", names_of(level).code},
                           {"mo", "app"},
                           {"e", "vuvodez"},
                           {"ti", std::floor(now_ms)},
                           {"ext", header}}));
}

// --- Configuration ---

void Log::open_log(bool is_open) {
  // The record carries no priority, so `apply` gives it the default, 2, and ignores it while a
  // record of priority 1 is held. Having no level or white list, it leaves those as they are.
  apply(map({{"is_console", is_open}, {"is_save", state_->config["is_save"].or_else(false)}}), is_open);
}

void Log::open_log_with_config(const Value& config) {
  if (config.is_table()) apply(config, wants_lines(config));
}

void Log::open_log_from_cc(const Value& config) {
  if (!config.is_table()) return;
  config.set("is_from_cc", true);
  state_->remote_switch = wants_lines(config);
  // `apply` may turn the record down by priority and return before its own refresh. The remote
  // switch has to take effect even then.
  refresh_gate();
  apply(config, wants_lines(config));

  const Value modules = config["white_modules"];
  plain(kTag, "#white_modules=", modules.is_table() ? concat(join(texts_of(modules), ", "), ";") : "");
  constexpr std::string_view kAction = "open_log_from_cc";
  // A copy, so that the extra mark stays out of the record that `apply` may have kept as the
  // current configuration.
  const Value params = deep_copy(config);
  params.set("is_priority_high", true);
  use<Stat>().stat_action_with_limit(kTag, kAction, kAction, kAction, params);
}

void Log::apply(const Value& config, bool is_open) {
  State& state = *state_;
  if (!config["priority"].truthy()) config.set("priority", kDefaultPriority);
  const Value held_priority = state.config["priority"];
  // A smaller number wins and a tie goes to the newcomer. Held 1 against new 2 is ignored, since 1
  // < 2; held 2 against new 2, or held 3 against new 1, is replaced.
  if (!state.config.is_nil() &&
      held_priority.number_or(kDefaultPriority) < config["priority"].number_or(kDefaultPriority)) {
    return plain(kTag, "#open_log_with_config ignore: current log priority is higher:", held_priority);
  }
  state.log_switch = is_open;
  state.config = config;
  for (const LevelNames& names : kLevels) {
    // The level is matched by name, "warn" giving 2. A missing or unknown name leaves the
    // threshold as it was.
    if (config["level"] == names.name) state.threshold = static_cast<int>(names.level);
  }
  // A new list replaces the old names instead of adding to them, and white-list mode stays on only
  // if it has entries. A record without a list changes neither.
  if (const Value modules = config["white_modules"]; modules.truthy()) {
    state.white_modules.clear();
    state.white_list_mode = !modules.empty();
    set_white_modules(texts_of(modules));
  }
  refresh_gate();
  tell_host(config);
  plain(kTag, "#open_log_with_config#is_save=", config["is_save"], ", is_console=", config["is_console"],
        ", level=", config["level"], ", priority=", config["priority"]);
}

// Reads `log_switch`, so `apply` must set that first. Debug mode is reported as console output
// even if the record does not ask for it.
void Log::tell_host(const Value& config) {
  const bool is_console = config["is_console"].truthy();
  const Value params = map({{"is_save", config["is_save"].truthy()},
                            {"is_console", is_console || state_->debug_mode},
                            {"level", config["level"]}});
  auto& calls = use<HostCalls>();
  if (on_android()) {
    // With "log2" the host opens for saving alone too; the plain route serves only the console. A
    // record with `is_save` true and `is_console` false, given to `open_log_with_config`, sends
    // true in the first case and false in the second.
    calls.invoke("OPEN_LOG", map({{"is_open", host().has("log2") ? state_->log_switch : is_console}}));
    calls.async_command("OPEN_LOG_WITH_CONFIG", params);
  } else if (on_ios()) {
    calls.async_call("open_log_with_config", {}, json::encode(params));
  } else {
    calls.sync_call("open_log", is_console);
  }
}

void Log::refresh_gate() { open_ = state_->debug_mode || state_->log_switch || state_->remote_switch; }

// Tells only about the switch that `apply` sets. Lines can pass while this is false, through debug
// mode or the remote switch.
bool Log::is_log_open() const { return state_->log_switch; }
Value Log::log_config() const { return table_or_empty(state_->config); }

void Log::set_log_level(int level) { state_->threshold = level; }
int Log::get_log_level() const { return state_->threshold.value_or(static_cast<int>(LogLevel::kNone)); }
// Adds to the names already listed; `apply` clears them beforehand when a record brings its own
// list.
void Log::set_white_modules(const std::vector<std::string>& modules) {
  set_flags(state_->white_modules, modules, true);
}
Value Log::get_white_modules() const { return to_record(state_->white_modules); }

void Log::open_log_block(bool is_open) { state_->block_mode = is_open; }
bool Log::is_block_tag() const { return state_->block_mode; }
void Log::add_block_tags(const std::vector<std::string>& tags) {
  set_flags(state_->blocked_tags, tags, true);
}
// The tags stay in the map as false, so `get_block_tags` goes on listing them with that value.
void Log::del_block_tags(const std::vector<std::string>& tags) {
  set_flags(state_->blocked_tags, tags, false);
}
Value Log::get_block_tags() const { return to_record(state_->blocked_tags); }

void Log::set_log_max_length(int64_t bytes) {
  // A negative length becomes 0, as the conversion to an unsigned type would turn -1 into a huge
  // limit. At 0 the console message is cut to nothing.
  state_->console_max_length = static_cast<size_t>(std::max<int64_t>(bytes, 0));
}
void Log::set_log_length_limit(bool is_on) { state_->cuts_console_text = is_on; }
void Log::enable_sdk_struct_log(bool is_on) { state_->makes_records = is_on; }
void Log::set_native(bool is_native) { state_->native_mode = is_native; }

// The host is not told here; it learns of debug mode with the next record that `apply` accepts.
void Log::setup_mv_debugable(bool is_debug) {
  state_->debug_mode = is_debug;
  refresh_gate();
}

// --- Exports ---

void Log::describe(Exports& exports) {
  describe_for_facade(exports);
  exports.function("log_config", &Log::log_config);
  exports.function("setup_mv_debugable", &Log::setup_mv_debugable);
  exports.function("set_native", &Log::set_native);
  exports.constant("CONFIG_PRIORTY",
                   map({{"HIGH", kHighPriority}, {"DEFAULT", kDefaultPriority}, {"LOW", kLowPriority}}));
  exports.constant("LOG_MAX_LENGTH", kLogMaxLength);
  exports.variable("CONSOLE_LOG_MAX_LENGTH", [this] { return state_->console_max_length; });
  exports.variable("ENABLE_CONSOLE_LOG_LIMIT", [this] { return state_->cuts_console_text; });
}

void Log::describe_for_facade(Exports& facade) {
  Exports exports = facade.of(*this);
  const Value levels = map();
  // Maps each name to its number, such as "warn" to 2, the form that `set_log_level` takes.
  for (const LevelNames& names : kLevels) levels.set(names.name, static_cast<int>(names.level));
  exports.constant("LOG_LEVEL", levels);
  exports.constant("LOG_STYLE", map({{"DEFAULT", "default"}, {"JSON", "json"}}));
  describe_writers(exports.group("LOG"));
  exports.function("log", [this](const Value& message) { write(LogLevel::kDebug, std::nullopt, message); });
  exports.function("open_log", &Log::open_log);
  exports.function("open_log_with_config", &Log::open_log_with_config);
  exports.function("open_log_from_cc", &Log::open_log_from_cc);
  exports.function("is_log_open", &Log::is_log_open);
  // Takes an optional, unlike the C++ setter, so a caller can also remove the threshold.
  exports.function("set_log_level", [this](std::optional<int> level) { state_->threshold = level; });
  exports.function("get_log_level", &Log::get_log_level);
  exports.function("set_white_modules", &Log::set_white_modules);
  exports.function("get_white_modules", &Log::get_white_modules);
  exports.function("open_log_block", &Log::open_log_block);
  exports.function("is_block_tag", &Log::is_block_tag);
  exports.function("add_block_tags", &Log::add_block_tags);
  exports.function("del_block_tags", &Log::del_block_tags);
  exports.function("get_block_tags", &Log::get_block_tags);
  exports.function("set_log_max_length", &Log::set_log_max_length);
  exports.function("set_log_length_limit", &Log::set_log_length_limit);
}

// Each level is exported under three names, for instance "debug", "d" and "debugt". The short one
// is the first letter, so a further level would need a letter other than d, i, w and e.
void Log::describe_writers(Exports exports) {
  for (const LogLevel level : {LogLevel::kDebug, LogLevel::kInfo, LogLevel::kWarn, LogLevel::kError}) {
    const Callback writer = [this, level](const Value& tag, const Value& message, const Value& header,
                                          const Value& style) {
      // A tag of another type drops the line, while nil means a line without a tag.
      if (!tag.is_nil() && !tag.is_text()) return;
      write(level, tag.is_text() ? LogTag(tag.text()) : std::nullopt, message, header.text(),
            style == "json" ? LogStyle::kJson : LogStyle::kDefault);
    };
    const std::string_view name = names_of(level).name;
    exports.function(name, writer);
    exports.function(name.substr(0, 1), writer);
    exports.function(concat(name, 't'), [this, level](const Value& record) { write_record(level, record); });
  }
  exports.function("ignore_level",
                   [this](const Value& record) { write_record(LogLevel::kPassThrough, record); });
  exports.function("tips",
                   [this](const Value& tag, const Value& message) { tips(tag.text(), to_text(message)); });
  exports.function("enable_sdk_struct_log", &Log::enable_sdk_struct_log);
}

}  // namespace vuvodez
