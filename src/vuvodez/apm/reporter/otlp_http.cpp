#include "vuvodez/apm/reporter/otlp_http.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_otlp";
constexpr int kMaxLevel = 10;
constexpr int64_t kSequenceEnd = 1000000;
constexpr std::string_view kServiceName = "vuvodez";
constexpr std::string_view kCategories[] = {APM_STATS,     API_STATS, RPC_STATS, APM_EVENT_STATS,
                                            APM_EVENT_LOG, APM_LOG,   APM_SPAN};

size_t category_index(std::string_view category) {
  for (size_t i = 0; i < std::size(kCategories); ++i) {
    if (kCategories[i] == category) return i;
  }
  return 0;
}

Value key_value(const Value& key, Value value) { return map({{"key", key}, {"value", std::move(value)}}); }

// A key as the JSON writer gives it: a text, or an integer key as its number.
void write_key(std::string& out, const Value& key) {
  out += R"({"key":)";
  key.is_text() ? json::append_text(out, key.view()) : static_cast<void>(json::append_number(out, key));
  out += R"(,"value":{)";
}

}  // namespace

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
      out.push(key_value(key, map({{"kvlistValue", inner.is_nil() ? map() : map({{"values", inner}})}})));
    }
  }
  converting_.pop_back();
  return out.empty() ? Value() : out;
}

std::string OtlpHttp::cvt_to_time_unix_nano(const Value& timestamp_ms) {
  sequence_ = sequence_ + 1 >= kSequenceEnd ? 1 : sequence_ + 1;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(sequence_));
  return concat(to_text(timestamp_ms.integer_or(static_cast<int64_t>(timestamp_ms.number_or(0)))), digits);
}

std::optional<std::string> OtlpHttp::get_static_resource_json(const Value& resource,
                                                              std::string_view category) {
  CachedResource& entry = cache_[category_index(category)];
  if (!entry.copy.is_nil() && deep_equal(entry.copy, resource)) {
    use<Log>().debug(kTag, "resource unchanged, reuse the encoded one");
    return entry.json;
  }
  use<Log>().debug(kTag, "resource changed, encode it again");
  const Value copy = deep_copy(resource);
  Value attributes = copy;
  if (category == APM_SPAN && copy["service.name"].is_nil()) {
    attributes = shallow_copy(copy);
    attributes.set("service.name", kServiceName);
  }
  const Value kv = convert_kv_list(attributes);
  std::optional<std::string> json = json::encode(kv.is_nil() ? list() : kv, json::EmptyTables::kAsArrays);
  if (!json) return std::nullopt;
  entry = {copy, *json};
  return json;
}

bool OtlpHttp::write_kv_list(std::string& out, const Value& values, int level) {
  // As convert_kv_list, written where it stands instead of built as tables.
  converting_.push_back(values.identity());
  const size_t start = out.size();
  out += '[';
  values.all_entries([&](const Value& key, const Value& value) {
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
      write_key(out, key);
      out += R"("stringValue":)";
      json::append_text(out, value.view());
      out += "}},";
    } else if (value.is_map() || (value.is_table() && value.empty())) {
      const bool is_cycle =
          std::find(converting_.begin(), converting_.end(), value.identity()) != converting_.end();
      if (level + 1 >= kMaxLevel || is_cycle)
        use<Log>().error(kTag, "table is nested too deeply, key:", to_text(key));
      write_key(out, key);
      out += R"("kvlistValue":{)";
      if (level + 1 < kMaxLevel && !is_cycle) {
        out += R"("values":)";
        if (!write_kv_list(out, value, level + 1))
          out.resize(out.size() - std::string_view(R"("values":)").size());
      }
      out += "}}},";
    }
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

void OtlpHttp::write_time_unix_nano(std::string& out, const Value& timestamp_ms) {
  sequence_ = sequence_ + 1 >= kSequenceEnd ? 1 : sequence_ + 1;
  const int64_t millis = timestamp_ms.integer_or(static_cast<int64_t>(timestamp_ms.number_or(0)));
  char digits[32];
  char* end = std::to_chars(digits, digits + 24, millis).ptr;
  for (int64_t rest = sequence_, place = 5; place >= 0; --place, rest /= 10)
    end[place] = static_cast<char>('0' + rest % 10);
  out += '"';
  out.append(digits, static_cast<size_t>(end + 6 - digits));
  out += '"';
}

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
  out += R"("timeUnixNano":)";
  write_time_unix_nano(out, record["timestamp"]);
  out += ',';
  if (const Value attributes = record["attributes"]; attributes.is_table()) {
    out += R"("attributes":)";
    if (write_kv_list(out, attributes, 0)) {
      out += ',';
    } else {
      out.resize(out.size() - std::string_view(R"("attributes":)").size());
    }
  }
  out += R"("body":{"kvlistValue":{)";
  if (const Value body = record["body"]; body.is_table()) {
    out += R"("values":)";
    if (!write_kv_list(out, body, 0)) out.resize(out.size() - std::string_view(R"("values":)").size());
  }
  out += "}}}";
  return is_written;
}

std::optional<std::string> OtlpHttp::build_otlp_logs_v2(const Value& resource, const Value& records) {
  const std::string category = records.at(0)["type"].text_or(APM_LOG);
  const Value labels = category == APM_LOG ? use<Labeler>().minimise_resource(resource) : resource;
  const std::optional<std::string> resource_json = get_static_resource_json(labels, category);
  if (!resource_json) return std::nullopt;
  std::string out;
  out.reserve(resource_json->size() +
              records.size() * (body_bytes_ / std::max<size_t>(1, body_records_) + 16));
  out += R"({"resourceLogs":[{"resource":{"attributes":)";
  out += *resource_json;
  out += R"(},"instrumentationLibraryLogs":[{"logs":[)";
  // Every record draws its sequence number, as when the whole list is built before it is written.
  bool is_written = true;
  size_t count = 0;
  for (const Value& record : records.items()) {
    is_written = write_log(out, record) && is_written;
    out += ',';
    ++count;
  }
  if (!is_written) return std::nullopt;
  // An empty list is written as the writer writes empty tables here.
  count == 0 ? static_cast<void>(out.replace(out.size() - 1, 1, "{}")) : static_cast<void>(out.back() = ']');
  out += R"(,"instrumentationLibrary":{}}]}]})";
  body_bytes_ = out.size();
  body_records_ = count;
  return out;
}

std::optional<std::string> OtlpHttp::build_otlp_spans_v2(const Value& resource, const Value& spans) {
  const std::optional<std::string> resource_json = get_static_resource_json(resource, APM_SPAN);
  if (!resource_json) return std::nullopt;
  for (const Value& span : spans.items()) {
    const Value attributes = span["attributes"];
    span.set("attributes", attributes.is_table() ? convert_kv_list(attributes) : Value());
  }
  const std::optional<std::string> spans_json = json::encode(spans, json::EmptyTables::kAsObjects);
  if (!spans_json) return std::nullopt;
  return concat(R"({"resourceSpans":[{"resource":{"attributes":)", *resource_json,
                R"(},"instrumentationLibrarySpans":[{"spans":)", *spans_json, "}]}]}");
}

void OtlpHttp::describe(Exports& exports) {
  exports.function("convert_kv_list", [this](const Value& values) { return convert_kv_list(values); });
  exports.function("build_otlp_logs_v2", [this](const Value& resource, const Value& records) {
    return Value(build_otlp_logs_v2(resource, records));
  });
  exports.function("build_otlp_spans_v2", [this](const Value& resource, const Value& spans) {
    return Value(build_otlp_spans_v2(resource, spans));
  });
}

}  // namespace vuvodez
