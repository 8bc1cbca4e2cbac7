// For the host functions of iOS and Windows that take a record as JSON text.
#pragma once

#include <string_view>

#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {

// An Error, and so a complaint, for any text that is not a record.
inline Value record_argument(std::string_view text) {
  Value record = json::decode(text);
  require(record.is_table(), "the JSON text of a record is expected");
  return record;
}

}  // namespace vuvodez::sandbox
