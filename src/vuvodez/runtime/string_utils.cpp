#include "vuvodez/runtime/string_utils.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez";

using OptionalText = std::optional<std::string>;

std::string unescaped(std::string_view separators) {
  std::string bytes;
  for (size_t i = 0; i < separators.size(); ++i) {
    if (separators[i] == '%' && i + 1 < separators.size()) ++i;
    bytes += separators[i];
  }
  return bytes;
}

std::string_view without_scheme(std::string_view url) {
  for (const std::string_view scheme : {"http://", "file://", "https://"}) {
    if (url.starts_with(scheme)) return url.substr(scheme.size());
  }
  return url;
}

std::string_view before(std::string_view text, char mark) { return text.substr(0, text.find(mark)); }

Value logged_url_clipping(Log& log, const OptionalText& url) {
  if (!url) return {};
  const std::string clipped = url_clipping(*url);
  log.debug(kTag, "url_clipping, url:", *url);
  log.debug(kTag, "url_clipping, without scheme:", without_scheme(*url));
  log.debug(kTag, "url_clipping, result:", clipped);
  return clipped;
}

}  // namespace

std::vector<std::string> split_string(std::string_view text, std::string_view separators) {
  const std::string bytes = unescaped(separators);
  std::vector<std::string> fields;
  for (size_t start = text.find_first_not_of(bytes); start != std::string_view::npos;) {
    const size_t end = text.find_first_of(bytes, start);
    fields.emplace_back(text.substr(start, end - start));
    start = text.find_first_not_of(bytes, end);
  }
  return fields;
}

bool end_with(std::string_view text, std::string_view suffix) {
  return suffix.empty() ? text.empty() : text.ends_with(suffix);
}

std::string_view trim_start(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

std::string_view trim_end(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

std::string string_insert(std::string_view text, std::string_view insertion, int64_t position) {
  const size_t index = position > 0 ? std::min(static_cast<size_t>(position - 1), text.size()) : text.size();
  return concat(text.substr(0, index), insertion, text.substr(index));
}

std::string url_append_params(std::string_view url, std::string_view key, std::string_view value) {
  const std::string_view address = before(url, '#');
  return concat(address, contains_text(address, "?") ? '&' : '?', key, '=', value,
                url.substr(address.size()));
}

std::string url_clipping(std::string_view url) {
  return std::string(before(before(without_scheme(url), '?'), '#'));
}

size_t table_size(const Value& table) {
  require(table.is_table(), "table expected");
  size_t count = 0;
  for (const Value& item : table.items()) count += item.is_nil() ? 0 : 1;
  return count;
}

void describe_shared_string_utils(Sdk&, Exports& exports) {
  exports.function("split_string", [](std::string_view text, const OptionalText& separators) {
    return split_string(text, separators.value_or(" "));
  });
  exports.function("start_with",
                   [](std::string_view text, std::string_view prefix) { return text.starts_with(prefix); });
}

void describe_string_utils(Sdk& sdk, Exports& facade) {
  Exports exports = facade.group("Utils");
  describe_shared_string_utils(sdk, exports);
  exports.function("end_with", [](const OptionalText& text, const OptionalText& suffix) {
    return text && suffix && end_with(*text, *suffix);
  });
  exports.function("trim_start", [](const Value& text, const Value& prefix) {
    return text.is_text() ? trim_start(text.text(), prefix.text()) : text;
  });
  exports.function("trim_end", [](const Value& text, const Value& suffix) {
    return text.is_text() ? trim_end(text.text(), suffix.text()) : text;
  });
  exports.function("string_insert", [](const OptionalText& text, const OptionalText& insertion,
                                       std::optional<int64_t> position) {
    return string_insert(text.value_or(""), insertion.value_or(""), position.value_or(0));
  });
  exports.function("url_append_params", &url_append_params);
  exports.function("url_clipping",
                   [&sdk](const OptionalText& url) { return logged_url_clipping(sdk.use<Log>(), url); });
  exports.function("trim", [](const Value& value) { return value.is_text() ? trim(value.text()) : value; });
  exports.function("trim_chars", [](const Value& value, const OptionalText& character) {
    return value.is_text() && character ? trim(value.text(), *character) : value;
  });
  exports.function("table_size", &table_size);
}

}  // namespace vuvodez
