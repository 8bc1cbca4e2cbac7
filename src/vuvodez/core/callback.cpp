#include "vuvodez/core/callback.h"

#include <cmath>

#include "vuvodez/core/error.h"
#include "vuvodez/core/table.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

Callback::Callback(detail::Function* function) : self_(detail::Access::adopt_function(function)) {}

Values Callback::apply(Args args) const {
  if (self_.is_nil()) return {};
  const Value alive = self_;
  return static_cast<detail::Function*>(detail::Access::node(alive))->call(args);
}

namespace detail {
namespace {

// Nil when the value is not of the wanted kind and does not convert to it.
Value converted(const Value& value, Wanted wanted) {
  switch (wanted) {
    case Wanted::kInteger:
      if (value.integer()) return value;
      return value.is_number() ? Value(std::floor(value.number_or(0))).integer() : std::nullopt;
    case Wanted::kNumber:
      return value.is_number() ? value : Value();
    case Wanted::kText:
      if (value.is_number()) return to_text(value);
      return value.is_text() ? value : Value();
    case Wanted::kCallback:
      return value.callback();
    case Wanted::kTable:
      return value.is_table() ? value : Value();
    default:
      return value;
  }
}

}  // namespace

Value conform(Args args, size_t index, Wanted wanted, bool may_be_nil, Checking checking) {
  const Value& given = args[index];
  Value value = converted(given, wanted);
  if (!value.is_nil() || checking == Checking::kLenient || (may_be_nil && !given.truthy())) return value;
  constexpr std::string_view kNames[] = {"value", "number", "number", "string", "function", "table"};
  fail(concat("bad argument #", index + 1, " (", kNames[static_cast<size_t>(wanted)], " expected, got ",
              given.type_name(), ")"));
}

std::vector<std::string> read_texts(const Value& items) { return texts_of(items); }

}  // namespace detail
}  // namespace vuvodez
