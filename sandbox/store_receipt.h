// What the sandbox's stores and its gateway agree on. It only shows that a receipt arrived unchanged.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

inline std::string store_signature(std::string_view purchase_data) {
  return "signed+" + to_hex(purchase_data);
}

}  // namespace vuvodez::sandbox
