#include "vuvodez/core/id_text.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

std::string id_text(const Value& value, std::string_view what) {
  if (!has_id_text(value))
    throw Error(concat(what, " must be a string or a number, not a ", value.type_name()));
  return to_text(value);
}

bool has_id_text(const Value& value) { return !value.is_table() && !value.is_callback(); }

bool is_table_key(const Value& value) { return value.is_text() || value.integer().has_value(); }

}  // namespace vuvodez
