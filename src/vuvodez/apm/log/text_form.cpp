#include "vuvodez/apm/log/text_form.h"

#include <map>

#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

bool is_name_byte(char c) { return is_alnum(c) || c == '_'; }

class Dumper {
 public:
  explicit Dumper(const TextHook& hook) : hook_(hook) {}

  void dump(const Value& table, const std::string& path, const std::string& indent, int depth) {
    bool first = true;
    for (const auto& [key, value] : table.entries()) {
      if (!first) out_ += concat("\n", indent);
      first = false;
      const std::string key_text = plain_text(key, hook_);
      out_ += concat("+", key_text);
      value_part(value, concat(path, ".", key_text), concat(indent, "|", std::string(key_text.size(), ' ')),
                 depth);
    }
  }

  void value_part(const Value& value, const std::string& path, const std::string& indent, int depth) {
    if (!value.is_table()) {
      out_ += concat(" [", plain_text(value, hook_), "]");
    } else if (const std::optional<std::string> own = hook_ ? hook_(value) : std::nullopt) {
      out_ += concat(" {", *own, "}");
    } else if (const auto found = paths_.find(value.identity()); found != paths_.end()) {
      out_ += concat(" {", found->second, "}");
    } else if (depth >= kMaxDepth) {
      out_ += " {...}";
    } else {
      paths_.emplace(value.identity(), path);
      dump(value, path, indent, depth + 1);
    }
  }

  std::string take() { return std::move(out_); }
  void enter(const Value& table) { paths_.emplace(table.identity(), "."); }

 private:
  const TextHook& hook_;
  std::map<const void*, std::string> paths_;
  std::string out_;
};

}  // namespace

std::string plain_text(const Value& value, const TextHook& hook) {
  if (value.is_table() && hook) {
    if (std::optional<std::string> own = hook(value)) return *own;
  }
  return to_text(value);
}

std::string table_dump(const Value& table, const TextHook& hook) {
  if (!table.is_table()) return plain_text(table, hook);
  if (hook) {
    if (std::optional<std::string> own = hook(table)) return concat(" {", *own, "}");
  }
  Dumper dumper(hook);
  dumper.enter(table);
  dumper.dump(table, "", "", 0);
  return dumper.take();
}

FilledTemplate fill_template(std::string_view text, const std::vector<std::string>& values) {
  FilledTemplate out;
  Value args = map();
  size_t slot = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      out.text += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] == '{') ++j;
    const size_t opening = j - i;
    const size_t name_start = j;
    while (j < text.size() && is_name_byte(text[j])) ++j;
    const std::string_view name = text.substr(name_start, j - name_start);
    const size_t closing_start = j;
    while (j < text.size() && text[j] == '}') ++j;
    const size_t closing = j - closing_start;
    if (closing == 0) {
      // No group starts here; the brace stands as it is.
      out.text += text[i++];
      continue;
    }
    if (opening % 2 != closing % 2) throw Error("mismatched parentheses");
    out.text.append(opening / 2, '{');
    out.text += name;
    if (opening % 2 == 1) {
      ++slot;
      if (slot > values.size()) {
        throw Error(format_text("no value to %s (%s#%d)", {std::string(text), std::string(name), slot}));
      }
      const std::string& value = values[slot - 1];
      out.text += concat(":", value);
      const bool taken = name.empty() || !args[name].is_nil();
      args.set(taken ? concat(name, "#", slot) : std::string(name), value);
    }
    out.text.append(closing / 2, '}');
    i = j;
  }
  if (!values.empty() && values.size() == slot) out.args = args;
  return out;
}

std::string message_text(LogRecord& record) {
  if (record.values) {
    FilledTemplate filled = fill_template(record.msg.is_text() ? record.msg.text() : "", *record.values);
    record.args = filled.args;
    return filled.text;
  }
  if (record.msg.is_map()) {
    std::string out;
    for (const auto& [key, value] : record.msg.entries()) {
      if (!out.empty()) out += ',';
      out += concat(to_text(key), ":", to_text(value));
    }
    return out;
  }
  return to_text(record.msg);
}

}  // namespace vuvodez
