#include "vuvodez/core/tables.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// The pairs of tables that a walk over two values has met, which is how it gets out of cycles.
using Pairs = std::set<std::pair<const void*, const void*>>;

bool equal_below(const Value& a, const Value& b, Pairs& met, int depth) {
  if (!a.is_table() || !b.is_table()) return a == b;
  if (a == b || !met.emplace(a.identity(), b.identity()).second) return true;
  if (depth >= kMaxDepth) return false;
  for (const auto& [key, value] : a.entries()) {
    if (!equal_below(value, b.get(key), met, depth + 1)) return false;
  }
  for (const auto& [key, value] : b.entries()) {
    if (a.get(key).is_nil()) return false;
  }
  return true;
}

void merge_below(const Value& target, const Value& source, Pairs& met, int depth) {
  if (target == source || !met.emplace(target.identity(), source.identity()).second) return;
  for (const auto& [key, value] : source.entries()) {
    if (const Value held = target.get(key); held.is_table() && value.is_table() && depth < kMaxDepth) {
      merge_below(held, value, met, depth + 1);
    } else {
      target.put(key, value);
    }
  }
}

class Printer {
 public:
  struct Style {
    std::string_view separator;
    bool with_names = false;
    bool as_json = false;
  };

  explicit Printer(Style style) : style_(style) {}

  std::string print(const Value& value) {
    write(value);
    return std::move(out_);
  }

 private:
  static constexpr std::string_view kIndent = "   ";

  void write(const Value& value) {
    const bool is_open = std::find(open_.begin(), open_.end(), value.identity()) != open_.end();
    if (value.is_table() && !is_open && open_.size() < kMaxDepth) return write_table(value);
    const std::string_view quote = value.is_text() || style_.as_json ? "\"" : "";
    out_ += concat(quote, value, quote);
  }

  void write_table(const Value& table) {
    const bool as_array = style_.as_json && is_array_table(table);
    if (style_.with_names) out_ += to_text(table);
    out_ += as_array ? "[\n" : "{\n";
    open_.push_back(table.identity());
    for (const auto& [key, value] : table.entries()) {
      indent();
      if (!as_array) write_key(key);
      write(value);
      out_ += '\n';
    }
    open_.pop_back();
    indent();
    out_ += as_array ? ']' : '}';
  }

  void write_key(const Value& key) {
    if (!style_.as_json) out_ += '[';
    write(key);
    if (!style_.as_json) out_ += ']';
    out_ += style_.separator;
  }

  void indent() {
    for (size_t level = 0; level < open_.size(); ++level) out_ += kIndent;
  }

  Style style_;
  std::vector<const void*> open_;
  std::string out_;
};

}  // namespace

Value shallow_copy(const Value& value) {
  if (value.is_list()) return Args(Values::of(value)).to_list();
  if (!value.is_map()) return value;
  Value copy = map();
  copy.update(value);
  return copy;
}

// Works from a list instead of recursing, so it copies any depth.
Value deep_copy(const Value& value) {
  if (!value.is_table()) return value;
  std::unordered_map<const void*, Value> copies;
  std::vector<Value> unfinished;
  const auto copy_of = [&](const Value& source) {
    const auto [place, is_new] = copies.try_emplace(source.identity());
    if (is_new) unfinished.push_back(place->second = shallow_copy(source));
    return place->second;
  };
  Value root = copy_of(value);
  while (!unfinished.empty()) {
    const Value copy = std::move(unfinished.back());
    unfinished.pop_back();
    for (const auto& [key, child] : copy.entries()) {
      if (child.is_table()) copy.put(key, copy_of(child));
    }
  }
  return root;
}

bool deep_equal(const Value& a, const Value& b) {
  Pairs met;
  return equal_below(a, b, met, 0);
}

void deep_merge(const Value& target, const Value& source) {
  Pairs met;
  merge_below(target, source, met, 0);
}

bool is_array_table(const Value& value) {
  int64_t count = 0;
  int64_t highest = 0;
  for (const auto& [key, item] : value.entries()) {
    if (key.integer_or(0) < 1) return false;
    highest = std::max(highest, key.integer_or(0));
    ++count;
  }
  return value.is_table() && highest == count;
}

std::vector<std::string> texts_of(const Value& items) {
  std::vector<std::string> texts;
  for (const Value& item : items.items()) {
    if (item.is_text()) texts.emplace_back(item.view());
  }
  return texts;
}

bool contains(const Value& items, const Value& item) {
  for (const Value& held : items.items()) {
    if (held == item) return true;
  }
  return false;
}

std::string table_tostring(const Value& table, std::string_view separator, bool with_names) {
  return Printer({.separator = separator, .with_names = with_names}).print(table);
}

std::string table_tojson(const Value& table) {
  return Printer({.separator = ":", .as_json = true}).print(table);
}

}  // namespace vuvodez
