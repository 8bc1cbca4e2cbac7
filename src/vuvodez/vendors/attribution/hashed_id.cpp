#include "vuvodez/vendors/attribution/hashed_id.h"

#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"

namespace vuvodez {

std::string hashed_id(Sdk& sdk, const Value& id) {
  const Crypt& crypt = sdk.use<Crypt>();
  return crypt.hexencode(crypt.sha1(id.is_nil() ? "" : to_text(id)));
}

}  // namespace vuvodez
