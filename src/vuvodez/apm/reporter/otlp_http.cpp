/*
 * Builds OTLP JSON documents for logs and spans out of the package's tables. Logs are written
 * straight into one string, each writer appending a fragment that the next one continues, while
 * span attributes and resources are first converted to key-value tables and then encoded. Both
 * ways must give the same shape for the same value, so a change to one conversion belongs in the
 * other as well. They share the stack of tables being converted, which stops cycles, and both
 * kinds of document take their resource part from a cache per category. A document that cannot be
 * encoded comes back as nothing.
 */
#include "vuvodez/apm/reporter/otlp_http.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kTag = "apm_otlp";
// Levels count from 0, so lists at levels 0 to 9 are converted and a table that would stand at
// level 10 goes out as an empty kvlistValue.
constexpr int kMaxLevel = 10;
// The sequence stays below this, at 999999 or less, so that it always fits the six digits appended
// to a millisecond time.
constexpr int64_t kSequenceEnd = 1000000;
constexpr std::string_view kServiceName = "vuvodez";
// The position of a category here is its slot in cache_, which needs room for each of them.
constexpr std::string_view kCategories[] = {APM_STATS,     API_STATS, RPC_STATS, APM_EVENT_STATS,
                                            APM_EVENT_LOG, APM_LOG,   APM_SPAN};

// An unknown category shares slot 0. That costs only repeated encoding, since a cached text is
// reused only for an equal resource.
size_t category_index(std::string_view category) {
  for (size_t i = 0; i < std::size(kCategories); ++i) {
    if (kCategories[i] == category) return i;
  }
  return 0;
}

// An OTLP key is a text: a whole-number key of a game's table goes out as its digits.
Value key_value(const Value& key, Value value) {
  return map({{"key", key.is_text() ? key : Value(to_text(key))}, {"value", std::move(value)}});
}

// Leaves two objects open, the entry and its value. Whoever calls this must write the value's
// member and then close both with "}},".
void write_key(std::string& out, std::string_view key) {
  out += R"({"key":)";
  json::append_text(out, key);
  out += R"(,"value":{)";
}

// As key_value writes it: a whole-number key as its digits.
void write_key(std::string& out, const Value& key) {
  key.is_text() ? write_key(out, key.view()) : write_key(out, std::string_view(to_text(key)));
}

// Key is a string_view for the fixed members of a log entry and a Value for keys out of a table;
// the matching write_key is chosen by overload.
template <class Key>
void write_text_entry(std::string& out, const Key& key, std::string_view text) {
  write_key(out, key);
  out += R"("stringValue":)";
  json::append_text(out, text);
  out += "}},";
}

std::string key_text(const Value& key) { return to_text(key); }
std::string key_text(std::string_view key) { return std::string(key); }

}  // namespace

// Returns nil rather than an empty list when nothing could be converted, so each caller chooses
// what stands for empty. A value that fits no branch, such as a list with items, is left out.
Value OtlpHttp::convert_kv_list(const Value& values, int level) {
  // A table met again below itself is cut like one nested too deeply, so a cycle costs one pass.
  converting_.push_back(values.identity());
  const Value out = list();
  for (const auto& [key, value] : values.entries()) {
    if (value.is_bool()) {
      out.push(key_value(key, map({{"boolValue", value}})));
    } else if (value.is_number()) {
      // A figure that is not finite has no JSON form: it is left out, not the whole batch.
      const double number = value.number_or(0);
      if (std::isfinite(number)) out.push(key_value(key, map({{"doubleValue", value}})));
    } else if (value.is_text()) {
      out.push(key_value(key, map({{"stringValue", value}})));
    } else if (value.is_map() || (value.is_table() && value.empty())) {
      Value inner;
      const bool is_cycle =
          std::find(converting_.begin(), converting_.end(), value.identity()) != converting_.end();
      if (level + 1 >= kMaxLevel || is_cycle) {
        use<Log>().error(kTag, "table is nested too deeply, key:", to_text(key));
      } else {
        inner = convert_kv_list(value, level + 1);
      }
      // A cut table and one without convertible values both keep their key, with an empty object
      // as kvlistValue.
      out.push(key_value(key, map({{"kvlistValue", inner.is_nil() ? map() : map({{"values", inner}})}})));
    }
  }
  // Only the tables above the current one stay on the stack, so a table used twice side by side is
  // converted both times; only one met inside itself is cut.
  converting_.pop_back();
  return out.empty() ? Value() : out;
}

std::optional<std::string> OtlpHttp::get_static_resource_json(const Value& resource,
                                                              std::string_view category) {
  CachedResource& entry = cache_[category_index(category)];
  // Compared by content, so a newly built table with the same labels still finds the cached text.
  if (!entry.copy.is_nil() && deep_equal(entry.copy, resource)) {
    use<Log>().debug(kTag, "resource unchanged, reuse the encoded one");
    return entry.json;
  }
  use<Log>().debug(kTag, "resource changed, encode it again");
  // The cache needs a copy of its own: with the caller's table kept instead, a later change to it
  // would compare equal to itself and the old text would be reused.
  const Value copy = deep_copy(resource);
  Value attributes = copy;
  if (category == APM_SPAN && copy["service.name"].is_nil()) {
    // The name goes into a second copy, because the cached one must stay equal to the resource as
    // given. With service.name added there, the next comparison would fail and every span document
    // would encode the resource again.
    attributes = shallow_copy(copy);
    attributes.set("service.name", kServiceName);
  }
  const Value kv = convert_kv_list(attributes);
  // By kind: an empty key-value list inside is an object, as in the records, and the list itself an array.
  std::optional<std::string> json = json::encode(kv.is_nil() ? list() : kv);
  if (!json) return std::nullopt;
  // Reached only after a successful encoding, so a failure leaves the former entry usable.
  entry = {copy, *json};
  return json;
}

template <class Key>
void OtlpHttp::write_kv_entry(std::string& out, const Key& key, const Value& value, int level) {
  // The length before the key is the way back: if the number cannot be written, the text is cut to
  // it and the key disappears too.
  const size_t entry = out.size();
  if (value.is_bool()) {
    write_key(out, key);
    out += value.is_true() ? R"("boolValue":true}},)" : R"("boolValue":false}},)";
  } else if (value.is_number()) {
    write_key(out, key);
    out += R"("doubleValue":)";
    // A figure that is not finite has no JSON form: it is left out, not the whole batch.
    json::append_number(out, value) ? static_cast<void>(out += "}},") : out.resize(entry);
  } else if (value.is_text()) {
    write_text_entry(out, key, value.view());
  } else if (value.is_map() || (value.is_table() && value.empty())) {
    const bool is_cycle =
        std::find(converting_.begin(), converting_.end(), value.identity()) != converting_.end();
    const bool is_cut = level + 1 >= kMaxLevel || is_cycle;
    if (is_cut) use<Log>().error(kTag, "table is nested too deeply, key:", key_text(key));
    write_key(out, key);
    out += R"("kvlistValue":{)";
    if (!is_cut) write_values(out, value, level + 1);
    out += "}}},";
  }
}

// Every entry ends with a comma, and the last comma is turned into the closing bracket. If no
// entry was written, the opening bracket is taken back as well and false tells the caller to
// remove its own prefix.
bool OtlpHttp::write_kv_list(std::string& out, const Value& values, int level) {
  // As convert_kv_list, written where it stands instead of built as tables.
  converting_.push_back(values.identity());
  const size_t start = out.size();
  out += '[';
  values.all_entries([&](const Value& key, const Value& value) {
    write_kv_entry(out, key, value, level);
    return true;
  });
  converting_.pop_back();
  if (out.size() == start + 1) {
    out.resize(start);
    return false;
  }
  out.back() = ']';
  return true;
}

// An empty table leaves no "values" member at all, so the object around it closes as {}.
void OtlpHttp::write_values(std::string& out, const Value& values, int level) {
  constexpr std::string_view kValues = R"("values":)";
  out += kValues;
  if (!write_kv_list(out, values, level)) out.resize(out.size() - kValues.size());
}

// Makes nanoseconds by placing a six-digit sequence behind the milliseconds: 1700000000123 with
// sequence 42 gives 1700000000123000042. Records of the same millisecond thus differ until the
// sequence wraps from 999999 to 1. The fragment ends with a comma, so another member must follow.
void OtlpHttp::write_time_unix_nano(std::string& out, int64_t millis) {
  sequence_ = sequence_ + 1 >= kSequenceEnd ? 1 : sequence_ + 1;
  constexpr int kDigits = 6;
  char digits[32];
  // A 64-bit number takes at most 20 characters with its sign, so it fits the 26 offered here and
  // the six digits behind it stay inside the buffer.
  char* end = std::to_chars(digits, digits + sizeof digits - kDigits, millis).ptr;
  for (int64_t rest = sequence_, place = kDigits - 1; place >= 0; --place, rest /= 10)
    end[place] = static_cast<char>('0' + rest % 10);
  out += R"("timeUnixNano":")";
  out.append(digits, static_cast<size_t>(end + kDigits - digits));
  out += R"(",)";
}

// Leaves either a complete member with its comma or nothing, so the body can follow directly in
// both cases.
void OtlpHttp::write_attributes(std::string& out, const Value& attributes) {
  if (!attributes.is_table()) return;
  constexpr std::string_view kAttributes = R"("attributes":)";
  out += kAttributes;
  write_kv_list(out, attributes, 0) ? static_cast<void>(out += ',')
                                    : out.resize(out.size() - kAttributes.size());
}

// False means that the type could not be encoded and the text in out is unusable; logs_document
// then gives up the whole document.
bool OtlpHttp::write_log(std::string& out, const Value& record) {
  bool is_written = true;
  out += '{';
  if (const Value type = record["type"]; !type.is_nil()) {
    out += R"("name":)";
    if (type.is_text()) {
      json::append_text(out, type.view());
    } else {
      is_written = json::encode_to(out, type, json::EmptyTables::kAsObjects);
    }
    out += ',';
  }
  // A time from outside that is no count of milliseconds since 1970 is held within that range.
  const Value ms = record["timestamp"];
  write_time_unix_nano(out, std::max<int64_t>(0, ms.integer_or(clamp_to<int64_t>(ms.number_or(0)))));
  write_attributes(out, record["attributes"]);
  out += R"("body":{"kvlistValue":{)";
  if (const Value body = record["body"]; body.is_table()) write_values(out, body, 0);
  out += "}}}";
  return is_written;
}

bool OtlpHttp::write_log(std::string& out, const QueuedLog& log) {
  // Only a queued log that holds an entry is written member by member below; any other carries a
  // ready record.
  if (!log.is_entry()) return write_log(out, log.record);
  // The members of the entry's log map in its order, as the table of the entry would give them.
  const CloudLogEntry& entry = log.entry;
  out += R"({"name":")";
  out += APM_LOG;
  out += R"(",)";
  write_time_unix_nano(out, log.timestamp);
  write_attributes(out, log.attributes);
  out += R"("body":{"kvlistValue":{"values":[)";
  write_text_entry(out, "event_name"sv, entry.event_name);
  write_text_entry(out, "message"sv, entry.message);
  if (entry.line) write_text_entry(out, "line"sv, *entry.line);
  write_text_entry(out, "timestamp"sv, entry.timestamp);
  write_text_entry(out, "module"sv, entry.module);
  write_kv_entry(out, "tags"sv, entry.tags, 0);
  write_kv_entry(out, "args"sv, entry.args, 0);
  write_text_entry(out, "level"sv, entry.level);
  // The level is a text entry and always ends with a comma, so this replaces that comma even when
  // tags or args wrote nothing.
  out.back() = ']';
  out += "}}}";
  return true;
}

template <class Records>
std::optional<std::string> OtlpHttp::logs_document(const Value& resource, std::string_view category,
                                                   Records&& records, size_t count) {
  // Log documents carry the reduced labels, and the cache compares those, not the full resource.
  const Value labels = category == APM_LOG ? use<Labeler>().minimise_resource(resource) : resource;
  const std::optional<std::string> resource_json = get_static_resource_json(labels, category);
  if (!resource_json) return std::nullopt;
  std::string out;
  // Room is estimated from the previous document: 50000 bytes for 100 records give 516 per record
  // this time. The max avoids a division by zero before the first document and after an empty one.
  out.reserve(resource_json->size() + count * (body_bytes_ / std::max<size_t>(1, body_records_) + 16));
  out += R"({"resourceLogs":[{"resource":{"attributes":)";
  out += *resource_json;
  out += R"(},"instrumentationLibraryLogs":[{"logs":[)";
  // Every record draws its sequence number, as when the whole list is built before it is written.
  bool is_written = true;
  size_t written = 0;
  for (const auto& record : records) {
    // write_log stands on the left so that it still runs after an earlier failure; the other way
    // round, && would skip it and the record would draw no sequence number.
    is_written = write_log(out, record) && is_written;
    out += ',';
    ++written;
  }
  if (!is_written) return std::nullopt;
  // An empty list is written as the writer writes empty tables here.
  written == 0 ? static_cast<void>(out.replace(out.size() - 1, 1, "{}"))
               : static_cast<void>(out.back() = ']');
  out += R"(,"instrumentationLibrary":{}}]}]})";
  body_bytes_ = out.size();
  body_records_ = written;
  return out;
}

// The type of the first record decides the category for the whole batch, with APM_LOG where it is
// no text.
std::optional<std::string> OtlpHttp::build_otlp_logs_v2(const Value& resource, const Value& records) {
  return logs_document(resource, records.at(0)["type"].text_or(APM_LOG), records.items(), records.size());
}

std::optional<std::string> OtlpHttp::build_otlp_logs_v2(const Value& resource,
                                                        const std::vector<QueuedLog>& records) {
  const std::string category = records.empty() || records[0].is_entry()
                                   ? std::string(APM_LOG)
                                   : records[0].record["type"].text_or(APM_LOG);
  return logs_document(resource, category, records, records.size());
}

std::optional<std::string> OtlpHttp::build_otlp_spans_v2(const Value& resource, const Value& spans) {
  const std::optional<std::string> resource_json = get_static_resource_json(resource, APM_SPAN);
  if (!resource_json) return std::nullopt;
  for (const Value& span : spans.items()) {
    const Value attributes = span["attributes"];
    // The converted list replaces the attributes in the span itself, and the encoding below reads
    // them from there. The caller's spans are therefore changed; attributes that are no table
    // become nil.
    span.set("attributes", attributes.is_table() ? convert_kv_list(attributes) : Value());
  }
  // Empty tables in the spans go out as objects, so an empty span list is written as {}, as the
  // log writer does for an empty batch.
  const std::optional<std::string> spans_json = json::encode(spans, json::EmptyTables::kAsObjects);
  if (!spans_json) return std::nullopt;
  return concat(R"({"resourceSpans":[{"resource":{"attributes":)", *resource_json,
                R"(},"instrumentationLibrarySpans":[{"spans":)", *spans_json, "}]}]}");
}

void OtlpHttp::describe(Exports& exports) {
  // The exported form takes the table alone, so a conversion asked for from outside starts at the
  // default level.
  exports.function("convert_kv_list", [this](const Value& values) { return convert_kv_list(values); });
  exports.function("build_otlp_logs_v2", [this](const Value& resource, const Value& records) {
    return Value(build_otlp_logs_v2(resource, records));
  });
  exports.function("build_otlp_spans_v2", [this](const Value& resource, const Value& spans) {
    return Value(build_otlp_spans_v2(resource, spans));
  });
}

}  // namespace vuvodez
