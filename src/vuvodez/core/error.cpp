#include "vuvodez/core/error.h"

#include <string>

namespace vuvodez {

void fail(std::string_view message) { throw Error(std::string(message)); }

}  // namespace vuvodez
