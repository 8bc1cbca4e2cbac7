#include "sandbox/console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sandbox/base64.h"
#include "sandbox/host/bridge_service.h"
#include "sandbox/host/log_service.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/bridge.h"

namespace vuvodez::sandbox {
namespace {

Clock::Kind clock_for(const HostOptions& host) {
  return host.backend_url.empty() ? Clock::Kind::kVirtual : Clock::Kind::kReal;
}

// The length of the UTF-8 sequence at `at` as a strict reader takes it (no overlong form, no surrogate,
// nothing beyond U+10FFFF), or 0 where none starts.
size_t utf8_length(std::string_view bytes, size_t at) {
  const auto lead = static_cast<uint8_t>(bytes[at]);
  // The lead sets the length and the range of the second byte; later bytes are any continuation.
  size_t length = 1;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else if (lead >= 0x80) {
    return 0;
  }
  if (length > bytes.size() - at) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(bytes[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

bool is_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = utf8_length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

constexpr std::string_view kBytesForm = "$base64";

// Whether a key would read as one of the forms of bytes, or as such a key escaped: one "$" or more, "base64",
// then nothing or ":" and anything.
bool reads_as_form(std::string_view key) {
  const std::string_view rest = key.substr(std::min(key.find_first_not_of('$'), key.size()));
  if (rest.size() == key.size() || !rest.starts_with(kBytesForm.substr(1))) return false;
  return rest.size() == kBytesForm.size() - 1 || rest[kBytesForm.size() - 1] == ':';
}

// How JSON writes a map's integer keys: as texts, which a text key of the same spelling would repeat.
std::set<std::string> integer_keys_of(const Value& map) {
  std::set<std::string> spellings;
  for (const auto& [key, field] : map.entries()) {
    if (!key.is_text()) spellings.insert(to_text(key));
  }
  return spellings;
}

// A key that is not UTF-8, or a text that spells an integer key of its map, is shown as "$base64:" and its
// bytes; a real key that would read as a form gets one "$" more, so that no two keys print alike.
Value printable_key(const Value& key, const std::set<std::string>& integer_keys) {
  if (!key.is_text()) return key;
  if (!is_utf8(key.view()) || integer_keys.contains(key.text()))
    return concat(kBytesForm, ':', base64_encode(key.view()));
  return reads_as_form(key.view()) ? concat('$', key.view()) : key;
}

// A text that is not UTF-8 is shown as {"$base64": its bytes}, so that every line is UTF-8 JSON.
// MessagePack carries infinities and NaN; JSON shows them as null.
Value printable(const Value& value) {
  if (value.is_text())
    return is_utf8(value.view()) ? value : map({{kBytesForm, base64_encode(value.view())}});
  if (!std::isfinite(value.number_or(0))) return {};
  if (!value.is_table()) return value;
  Value copy = value.is_list() ? list() : map();
  if (value.is_list()) {
    for (const Value& item : value.items()) copy.push(printable(item));
  } else {
    const std::set<std::string> integer_keys = integer_keys_of(value);
    for (const auto& [key, field] : value.entries())
      copy.put(printable_key(key, integer_keys), printable(field));
  }
  return copy;
}

// Next line, line separator and paragraph separator are written as escapes, which JSON reads alike, so that a
// reader that breaks lines at them too still gets one message a line.
std::string with_line_breaks_escaped(std::string text) {
  for (const auto& [character, escape] :
       {std::pair{"\xC2\x85", "\\u0085"}, {"\xE2\x80\xA8", "\\u2028"}, {"\xE2\x80\xA9", "\\u2029"}}) {
    if (contains_text(text, character)) text = replace_all(text, character, escape);
  }
  return text;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Longer waits could take hours to play, or pass the end of the clock.
constexpr Seconds kLongestWait = 24h;

// What a line holds, in words.
std::string_view kind_of(const Value& value) {
  if (value.is_nil()) return "null";
  if (value.is_bool()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_text()) return "a text";
  return "a list";
}

// A name as the call line gave it: a text as it stands, anything else as JSON.
std::string shown(const Value& name) {
  return name.is_text() ? name.text() : json::encode(name).value_or(std::string(name.type_name()));
}

// Control characters and bytes that are not UTF-8 become \xNN, so that a report stays one line of UTF-8.
std::string on_one_line(std::string_view text) {
  std::string line;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_length(text, i);
    const auto byte = static_cast<uint8_t>(text[i]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      concat_to(line, "\\x", to_hex(text.substr(i, 1)));
      ++i;
    } else {
      line += text.substr(i, length);
      i += length;
    }
  }
  return line;
}

// The functions inside the values of variables, which a call reaches by the text keys of maps
// ("store.get"). Each table is walked once, so that a cycle or a table shared many times ends.
class FunctionsInside {
 public:
  explicit FunctionsInside(std::set<std::string>& paths) : paths_(paths) {}

  // Whether the value holds a function anywhere; adds the paths that reach one. An empty `path` reaches
  // nothing.
  bool add(const Value& value, const std::string& path, int depth = 0) {
    if (value.is_callback()) {
      if (!path.empty()) paths_.insert(path);
      return true;
    }
    if (!value.is_table() || depth == kMaxDepth) return false;
    // A table met before answers as it did then; one still being walked, in a cycle, as holding none.
    if (const auto walked = holds_.find(value.identity()); walked != holds_.end()) return walked->second;
    holds_[value.identity()] = false;
    bool holds = false;
    for (const auto& [key, field] : value.entries()) {
      const bool reaches =
          !path.empty() && value.is_map() && key.has_text() && !contains_text(key.view(), ".");
      holds |= add(field, reaches ? concat(path, '.', key.view()) : std::string(), depth + 1);
    }
    holds_[value.identity()] = holds;
    return holds;
  }

 private:
  std::set<std::string>& paths_;
  std::map<const void*, bool> holds_;
};

// What a call can name in a module: its functions, those inside its variables' values too, and the
// variables one level deep whose values hold no function (JSON cannot carry those).
struct Members {
  std::set<std::string> functions;
  std::set<std::string> variables;
};

Members members_of(const ExportTable& exports) {
  Members members;
  for (const std::string& path : exports.function_paths()) members.functions.insert(path);
  std::set<std::string> names;
  for (const std::string& path : exports.variable_paths()) names.insert(path.substr(0, path.find('.')));
  FunctionsInside inside(members.functions);
  for (const std::string& name : names) {
    if (!inside.add(exports.variable(name), name)) members.variables.insert(name);
  }
  return members;
}

}  // namespace

Console::Console(const Options& options, std::ostream& output, std::ostream& errors)
    : output_(output),
      errors_(errors),
      world_(clock_for(options.host)),
      device_(world_.add_device(options.host)) {
  world_.backend().record_requests(false);
  SandboxHost& host = device_.host();
  if (options.verbose) {
    host.service<LogService>().on_line(
        [this](const LogService::Line& line) { errors_ << line.text << '\n'; });
  }
  Bridge& bridge = device_.sdk().use<Bridge>();
  if (host.os() == Os::kWindows) {
    bridge.output = [&host](const std::string& text) { host.service<BridgeService>().receive(text); };
  }
  bridge.on_unanswered = [this](const Value& module, const Value& member, std::string_view reason) {
    report(concat(shown(module), '.', shown(member), " failed: ", reason));
  };
}

void Console::run(std::istream& input) {
  std::string line;
  for (line_ = 1; std::getline(input, line); ++line_) {
    try {
      std::string_view text = line;
      if (line_ == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
      if (!trim(text).empty()) run_line(text);
    } catch (const Error& error) {
      report(error.what());
    }
    settle();
    print_messages();
  }
  line_ = 0;
}

void Console::run_line(std::string_view line) {
  require(!line.starts_with(kByteOrderMark),
          "the line begins with a byte-order mark, which only the first line of the input may carry");
  // The reader would take a zero byte for the end of the text, and name a fault that is not there.
  const size_t zero = line.find('\0');
  require(zero == std::string_view::npos,
          concat("the line is not JSON: it holds a zero byte at byte ", zero));
  std::string error;
  const Value request = json::decode(line, &error);
  require(!request.is_nil() || error.empty(), "the line is not JSON: " + error);
  require(request.is_map(), concat("the line is ", kind_of(request), ", not a JSON object"));
  // A line of two forms would run one and drop the other without a word.
  require(request.has("module") + request.has("event") + request.has("wait") <= 1,
          R"(the line holds more than one of "module", "event" and "wait"; each is a line of its own)");
  if (request.has("module")) {
    require(request.has("function") || request.has("variable"), R"(a call needs "function" or "variable")");
    device_.host().service<BridgeService>().send(request);
  } else if (request.has("event")) {
    require(request["event"].is_text(), R"("event" must be a text)");
    const Value args = request["args"];
    require(args.is_nil() || args.is_list() || (args.is_table() && args.empty()), R"("args" must be a list)");
    device_.host().post(request["event"].text(), Values::of(request["args"]));
  } else {
    require(request.has("wait"), R"(expected "module", "event" or "wait")");
    const double time = request["wait"].number_or(-1);
    require(time >= 0, R"("wait" must be a number of seconds, 0 or more)");
    require(Seconds(time) <= kLongestWait,
            concat(R"("wait" may be at most )", kLongestWait.count(), " seconds, a day"));
    wait(Seconds(time));
  }
}

// A failure that leaves `tick` is reported, and the frame loop goes on, as a game's would.
void Console::wait(Seconds time) {
  const Seconds end = world_.clock().elapsed() + time;
  for (;;) {
    try {
      return world_.wait(end - world_.clock().elapsed());
    } catch (const std::exception& error) {
      report(concat("tick failed: ", error.what()));
    }
  }
}

void Console::settle() { wait(0s); }

void Console::print_messages() {
  for (const Value& message : device_.host().service<BridgeService>().take_messages()) {
    std::optional<std::string> text = json::encode(printable(message));
    if (!text) {
      // Unpacked, the results nest deeper than JSON goes; packed, as the bridge sent them, they fit.
      message.set("params", base64_encode(message_pack::encode(message["params"]).value_or("")));
      text = json::encode(printable(message));
    }
    if (text) {
      output_ << with_line_breaks_escaped(*text) << '\n';
    } else {
      report(concat("a message of ", shown(message["module"]), '.',
                    shown(message["function"].or_else(message["variable"])), " cannot be printed"));
    }
  }
  output_.flush();
  for (const std::string& complaint : device_.host().take_complaints())
    report(concat("the host complains: ", complaint));
}

void Console::list_exports() {
  Catalog& catalog = device_.sdk().catalog();
  std::vector<std::string> names = catalog.names();
  const std::vector<std::string> aliases = catalog.aliases();
  names.insert(names.end(), aliases.begin(), aliases.end());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    try {
      const Members members = members_of(*catalog.find(name));
      for (const std::string& path : members.functions) output_ << name << ' ' << path << '\n';
      for (const std::string& variable : members.variables)
        output_ << name << " variable " << variable << '\n';
    } catch (const Error& error) {
      report(concat(name, " does not load: ", error.what()));
    }
  }
}

void Console::report(std::string_view what) {
  const std::string line = line_ > 0 ? concat("line ", line_, ": ") : std::string();
  errors_ << on_one_line(concat("vuvodez-console: ", line, what)) << '\n';
}

}  // namespace vuvodez::sandbox
