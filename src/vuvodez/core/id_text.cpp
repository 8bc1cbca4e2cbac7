#include "vuvodez/core/id_text.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

std::string id_text(const Value& value, std::string_view what) {
  if (value.is_table() || value.is_callback())
    throw Error(concat(what, " must be a string or a number, not a ", value.type_name()));
  return to_text(value);
}

}  // namespace vuvodez
