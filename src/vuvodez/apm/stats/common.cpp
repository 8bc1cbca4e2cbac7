/*
 * Turns a group of call aggregates into JSON array texts split by length, and maps request paths
 * to configured replacements. Reading a group also clears it, so each report covers the calls
 * since the one before. Path mapping uses a small matcher of its own, which advances all possible
 * matches together instead of backtracking.
 */
#include "vuvodez/apm/stats/common.h"

#include <cstdio>
#include <vector>

#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

constexpr size_t kFieldLimit = 16384;
// Room kept for one more series. A text is closed once it passes 16384 - 1024 = 15360 bytes, so
// the limit holds as long as one series with its comma or bracket fits in 1024 bytes.
constexpr size_t kRoom = 1024;

struct Item {
  bool is_word = false;  // "%w"
  char literal = 0;
  bool is_repeated = false;  // followed by "+"
};

// "/user/%w+" gives six literals and one repeated word item. A "+" with no item before it is a
// literal, as is a lone "%" at the end; "%+" stands for a plain plus sign.
std::vector<Item> parse(std::string_view pattern) {
  std::vector<Item> items;
  for (size_t i = 0; i < pattern.size(); ++i) {
    Item item;
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      ++i;
      item.is_word = pattern[i] == 'w';
      item.literal = pattern[i];
    } else {
      item.literal = pattern[i];
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '+') {
      item.is_repeated = true;
      ++i;
    }
    items.push_back(item);
  }
  return items;
}

bool binds(const Item& item, char c) { return item.is_word ? is_alnum(c) : c == item.literal; }

std::string fixed(const char* format, double figure) {
  char text[64];
  std::snprintf(text, sizeof text, format, figure);
  return text;
}

// {"k":"v",... with keys and values as JSON strings, left open for the figures.
std::string label_part(const LabelPairs& pairs) {
  std::string out = "{";
  for (const auto& [key, value] : pairs) {
    if (out.size() > 1) out += ',';
    // A text that cannot be encoded becomes an empty JSON string, which keeps the whole array
    // parseable.
    out += json::encode(Value(key)).value_or("\"\"");
    out += ':';
    out += json::encode(Value(value)).value_or("\"\"");
  }
  return out;
}

}  // namespace

bool find_pattern(std::string_view pattern, std::string_view text) {
  // The positions where a match of the items so far may end, item by item: a pattern from outside costs
  // its length times the text's, and no backtracking can make it more.
  std::vector<char> ends(text.size() + 1, 1);  // A match may start anywhere.
  std::vector<char> next(text.size() + 1);
  for (const Item& item : parse(pattern)) {
    // Every item takes at least one character, so no match can end before the first.
    next[0] = 0;
    bool in_run = false;
    bool any = false;
    for (size_t at = 1; at <= text.size(); ++at) {
      const bool bound = binds(item, text[at - 1]);
      // A character extends a match if the previous items could end just before it, or if a
      // repeated item is already running. For "a+b" on "xaab", the first item may end after 2 or 3
      // characters and the second after 4, so it matches. An empty pattern has no items and
      // matches any text.
      in_run = bound && (ends[at - 1] || (item.is_repeated && in_run));
      next[at] = in_run;
      any = any || in_run;
    }
    if (!any) return false;
    ends.swap(next);
  }
  return true;
}

Value StatsCommon::get_stats(AggregateGroup* group) {
  if (!group) return {};
  struct Reportable {
    const std::string* name;
    Aggregate* member;
  };
  // Gathered first because the loop below must know which series is the last. The entries point
  // into the group, so it may be cleared only after they have been used.
  std::vector<Reportable> reportable;
  for (const auto& [name, member] : group->get_all()) {
    if (name.size() > 1 && member->get_count().value_or(0) > 0) reportable.push_back({&name, member.get()});
  }
  if (reportable.empty()) {
    group->clear();
    return {};
  }
  // Accepted intervals are at least 1 second, so this never divides by zero; 90 calls in 60
  // seconds give a qps of 1.50.
  const double divisor = use<StatsCollector>().interval();
  const Value texts = list();
  std::string text = "[";
  size_t size = 1;
  const auto close = [&] {
    if (text.back() == ',') text.pop_back();
    text += ']';
    texts.push(text);
  };
  for (size_t i = 0; i < reportable.size(); ++i) {
    Aggregate& member = *reportable[i].member;
    const double count = member.get_count().value_or(0);
    const std::string labels = label_part(group->label_pairs(*reportable[i].name));
    // c1 is the minimum, c3 the maximum and c2 the average. Without labels the part before is just
    // "{", and a leading comma would break the JSON.
    const std::string values =
        concat(labels.size() > 1 ? "," : "", "\"c1\":", fixed("%.2f", member.get_min().value_or(0)),
               ",\"c3\":", fixed("%.2f", member.get_max().value_or(0)),
               ",\"c2\":", fixed("%.2f", member.get_avg().value_or(0)),
               ",\"qps\":", fixed("%.2f", count / divisor), ",\"cnt\":", fixed("%.0f", count), "}");
    text += labels;
    text += values;
    size += labels.size() + values.size();
    const bool is_last = i + 1 == reportable.size();
    if (!is_last) {
      text += ',';
      ++size;
    }
    // The last series never closes here, since the close after the loop does it; otherwise an
    // empty array would follow.
    if (size + kRoom > kFieldLimit && !is_last) {
      close();
      text = "[";
      size = 1;
    }
  }
  close();
  group->clear();
  return map({{"metric_group", texts}});
}

std::pair<std::string, std::optional<std::string>> StatsCommon::apply_pattern(std::string_view path) const {
  const size_t query = path.find('?');
  if (query == 0) return {std::string(path), "invalid api, api begins with '?'"};
  if (query != std::string_view::npos) path = path.substr(0, query);
  const Value patterns = use<Configurator>().get(CATEGORY_STATS, "modules")["api_stats"]["api_pattern"];
  if (!patterns.is_list()) return {std::string(path), std::nullopt};
  // The first match wins, tables being tried in list order. A match anywhere in the path replaces
  // all of it: with "/user/%w+" mapped to "/user/id", both "/user/42?x=1" and "/v1/user/42/x"
  // become "/user/id".
  for (const Value& table : patterns.items()) {
    if (!table.is_table()) continue;
    for (const auto& [pattern, replacement] : table.entries()) {
      // A replacement is a path: one of another kind would become the text of its address.
      const bool is_path = replacement.is_text() || replacement.is_number();
      if (pattern.is_text() && is_path && find_pattern(pattern.text(), path))
        return {to_text(replacement), std::nullopt};
    }
  }
  return {std::string(path), std::nullopt};
}

void StatsCommon::describe(Exports& exports) {
  exports.function("apply_pattern", [this](const std::string& path) {
    auto [mapped, error] = apply_pattern(path);
    return Values{Value(mapped), Value(error)};
  });
}

}  // namespace vuvodez
