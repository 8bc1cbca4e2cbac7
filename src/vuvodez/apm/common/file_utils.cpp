#include "vuvodez/apm/common/file_utils.h"

#include <string>

namespace vuvodez {

Value get_file_name(const Value& path) {
  if (!path.is_text()) return {};
  const std::string_view text = path.text();
  if (text.size() < 3) return {};
  for (size_t i = text.size() - 1; i-- > 1;) {
    if (text[i] == '/' || text[i] == '\\') return std::string(text.substr(i + 1));
  }
  return {};
}

}  // namespace vuvodez
