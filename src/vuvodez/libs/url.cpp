#include "vuvodez/libs/url.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

Value ParsedUrl::to_value() const {
  return map({{"scheme", scheme},
              {"authority", authority},
              {"userinfo", userinfo},
              {"user", user},
              {"password", password},
              {"host", host},
              {"port", port},
              {"path", path},
              {"query", query},
              {"query_ori_str", query_ori_str},
              {"fragment", fragment}});
}

namespace url {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kUnreserved = "_.-~";
constexpr std::string_view kUriCharacters = "-._~!*'();/?:@&=+$,#";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// --- Writing ---

// The characters that an encoding copies as they are: the letters, the digits and `kept`.
using KeptCharacters = std::array<bool, 256>;
constexpr KeptCharacters kept_characters(std::string_view kept) {
  KeptCharacters keeps{};
  for (size_t c = 0; c < keeps.size(); ++c) keeps[c] = is_alnum(static_cast<char>(c));
  for (const char c : kept) keeps[static_cast<unsigned char>(c)] = true;
  return keeps;
}
constexpr KeptCharacters kUnreservedKept = kept_characters(kUnreserved);
constexpr KeptCharacters kUriKept = kept_characters(kUriCharacters);

std::string percent_encode(std::string_view text, const KeptCharacters& keeps) {
  const auto is_kept = [&keeps](char c) { return keeps[static_cast<unsigned char>(c)]; };
  // What needs no escape is copied whole.
  const size_t plain =
      static_cast<size_t>(std::find_if_not(text.begin(), text.end(), is_kept) - text.begin());
  std::string out(text.substr(0, plain));
  if (plain == text.size()) return out;
  out.reserve(text.size() + 2);
  for (const char c : text.substr(plain)) {
    if (is_kept(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += {'%', kHexDigits[byte / 16], kHexDigits[byte % 16]};
    }
  }
  return out;
}

// The items of a list as texts, in ascending order. Any other table has none.
std::vector<std::string> sorted_texts(const Value& table) {
  if (!is_array_table(table)) return {};
  std::vector<Value> items;
  for (const Value& item : table.items()) {
    require(!item.is_table() && !item.is_callback(), "a query list must hold plain values");
    require(
        items.empty() || (item.is_number() && items[0].is_number()) || (item.is_text() && items[0].is_text()),
        "a query list must hold only numbers or only texts");
    items.push_back(item);
  }
  std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
    if (a.is_text()) return a.text() < b.text();
    return a.integer() && b.integer() ? a.integer() < b.integer() : a.number() < b.number();
  });

  std::vector<std::string> texts;
  for (const Value& item : items) texts.push_back(to_text(item));
  return texts;
}

std::vector<std::string> as_one_value(const Value& table) {
  if (is_array_table(table)) require(!table.get(1).is_bool(), "a query list must hold numbers or texts");
  return {join(sorted_texts(table), ",")};
}

// `values_of` gives the values, one an entry, that stand for a table.
std::string build_query(const Value& query, std::vector<std::string> (*values_of)(const Value&)) {
  std::vector<std::pair<std::string, Value>> fields;
  for (const Value::Entry& entry : query.entries()) fields.emplace_back(to_text(entry.key), entry.value);
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<std::string> entries;
  for (const auto& [name, value] : fields) {
    require(!value.is_callback(), "a query must not hold a function");
    for (const std::string& text : value.is_table() ? values_of(value) : std::vector{to_text(value)}) {
      entries.push_back(concat(escape(name), '=', escape(text)));
    }
  }
  return join(entries, "&");
}

// --- Reading ---

size_t hex_digit(char c) {
  return kHexDigits.find(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
}

std::optional<int64_t> decimal(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  return to_number(text).integer();
}

// Cuts the text at `position`, and gives what followed the mark that stood there.
std::optional<std::string> cut_tail(std::string_view& text, size_t position) {
  if (position == npos) return std::nullopt;
  std::string tail(text.substr(position + 1));
  text = text.substr(0, position);
  return tail;
}

// Takes the text's head, up to `end` or all of it.
std::string_view take_head(std::string_view& text, size_t end) {
  const std::string_view head = text.substr(0, end);
  text.remove_prefix(head.size());
  return head;
}

Value bracket_key(std::string_view group) {
  const bool negative = group.starts_with('-');
  if (const auto number = decimal(group.substr(negative ? 1 : 0))) return negative ? -*number : *number;
  return decode_uri(group);
}

// Leaves the name without its bracket groups.
std::vector<Value> take_bracket_keys(std::string& name) {
  std::vector<Value> keys;
  const size_t first = name.find('[');
  for (size_t open = first; open != npos;) {
    const size_t close = name.find(']', open);
    if (close == npos) break;
    keys.push_back(bracket_key(std::string_view(name).substr(open + 1, close - open - 1)));
    open = name.find('[', close);
  }
  if (!keys.empty()) name.resize(first);
  return keys;
}

int64_t next_position(const Value& table) {
  int64_t position = table.is_list() ? static_cast<int64_t>(table.size()) + 1 : 1;
  while (!table.get(position).is_nil()) ++position;
  return position;
}

// A table stays a list for as long as it is filled in order.
void store(const Value& table, const Value& key, const Value& value) {
  if (table.is_list() && key == Value(table.size() + 1)) return table.push(value);
  table.put(key, value);
}

void store_nested(Value table, const std::vector<Value>& keys, const Value& value) {
  for (size_t i = 0; i < keys.size() && table.is_table(); ++i) {
    const Value key = keys[i] == "" ? Value(next_position(table)) : keys[i];
    if (i + 1 == keys.size()) return store(table, key, value);
    if (table.get(key).is_nil()) store(table, key, list());
    table = table.get(key);
  }
}

void add_item(const Value& query, std::string name, const Value& value) {
  const std::vector<Value> keys = take_bracket_keys(name);
  std::replace_if(name.begin(), name.end(), is_space, '_');
  if (keys.empty()) {
    if (!query[name].is_text()) query.set(name, value);
  } else if (keys.size() < static_cast<size_t>(kMaxDepth)) {
    if (!query[name].is_table()) query.set(name, list());
    store_nested(query[name], keys, value);
  }
}

std::optional<std::string> take_scheme(std::string_view& text) {
  const size_t colon = text.find(':');
  if (colon == npos || !is_alnum(text[0])) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  const auto fits = [](char c) { return is_alnum(c) || c == '+' || c == '-' || c == '.'; };
  if (!std::all_of(scheme.begin(), scheme.end(), fits)) return std::nullopt;
  text.remove_prefix(colon + 1);
  return to_lower(scheme);
}

void split_authority(std::string_view rest, ParsedUrl& parsed) {
  if (const size_t at = rest.find('@'); at != npos) {
    std::string_view user = rest.substr(0, at);
    parsed.userinfo = user;
    parsed.password = cut_tail(user, user.rfind(':'));
    parsed.user = user;
    rest.remove_prefix(at + 1);
  }
  if (const size_t close = rest.find(']'); rest.starts_with('[') && close != npos) {
    parsed.host = take_head(rest, close + 1);
  }
  parsed.port = decimal(cut_tail(rest, rest.rfind(':')).value_or(""));
  if (!parsed.host && !rest.empty()) parsed.host = to_lower(rest);
}

}  // namespace

std::string escape(std::string_view text) {
  return percent_encode(replace_all(text, "\n", "\r\n"), kUnreservedKept);
}

std::string urlencode(const Value& query) { return build_query(query, sorted_texts); }

std::string urlencode2(const Value& query) { return build_query(query, as_one_value); }

std::string encode_uri(std::string_view text) { return percent_encode(text, kUriKept); }

std::string decode_uri(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) != npos &&
        hex_digit(text[i + 2]) != npos) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

Value parse_query(std::string_view text, std::string_view separator) {
  const std::string stops = concat(separator, '=');
  Value query = map();
  while (true) {
    take_head(text, text.find_first_not_of(stops));
    if (text.empty()) return query;
    const std::string_view name = take_head(text, text.find_first_of(stops));
    take_head(text, text.find_first_not_of('='));
    add_item(query, decode_uri(name), decode_uri(take_head(text, text.find_first_of(stops))));
  }
}

ParsedUrl parse(std::string_view text) {
  ParsedUrl parsed;
  parsed.fragment = cut_tail(text, text.find('#'));
  parsed.scheme = take_scheme(text);
  parsed.query_ori_str = cut_tail(text, text.find('?')).value_or("");
  parsed.query = parse_query(parsed.query_ori_str);
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    parsed.authority = take_head(text, text.find('/'));
    split_authority(parsed.authority, parsed);
  }
  parsed.path_ori_str = text;
  parsed.path = decode_uri(text);
  return parsed;
}

std::string url_query(std::string_view url, const Value& query) { return concat(url, '?', urlencode(query)); }

std::string uri_join(Args parts) {
  std::vector<std::string> texts;
  for (const Value& part : parts) {
    require(part.is_text() || part.is_number(), "uri_join takes texts");
    texts.push_back(to_text(part));
  }
  return join(texts, "/");
}

void describe(Exports& exports) {
  using Text = std::optional<std::string_view>;
  exports.function("escape", &escape);
  exports.function("urlencode", &urlencode);
  exports.function("urlencode2", &urlencode2);
  exports.function("encode_uri", [](Text text) { return text ? Value(encode_uri(*text)) : Value(); });
  exports.function("decode_uri", [](Text text) { return text ? Value(decode_uri(*text)) : Value(); });
  exports.function("parse_query", [](std::string_view text, Text separator) {
    return parse_query(text, separator.value_or("&"));
  });
  exports.function("parse", [](Text text) { return parse(text.value_or("")); });
  exports.function("url_query", &url_query);
  exports.function("uri_join", &uri_join);
}

}  // namespace url
}  // namespace vuvodez
