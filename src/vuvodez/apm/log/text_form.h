// How the structured logger turns values into text: the plain text, the table dump, and the template rule
// that fills "{name}" slots with values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/apm/log/record.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// A table's own text form, when the game gave it one.
using TextHook = std::function<std::optional<std::string>(const Value&)>;

// "nil", "true", decimal or %.14g numbers, text as it is, a table's own text form, else an identity text.
std::string plain_text(const Value& value, const TextHook& hook = {});

// Each entry as "+", the key and its value part, one a line; nested tables indented under their key, and a
// table met before written as its path.
std::string table_dump(const Value& table, const TextHook& hook = {});

struct FilledTemplate {
  std::string text;
  Value args;  // Nil unless every slot had its value and there was at least one.
};

// Fills the slots of a template in order. An Error for unbalanced braces or a slot without a value.
FilledTemplate fill_template(std::string_view text, const std::vector<std::string>& values);

// The message of a record: its template filled when it has values, a map's entries, or its text.
// Stores the argument map in the record.
std::string message_text(LogRecord& record);

}  // namespace vuvodez
