#include "vuvodez/vendors/attribution/attribution_media.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"

namespace vuvodez {

void AttributionMedia::restore_ldu(Sdk& sdk) { enable_ldu = sdk.use<OverseaApplog>().has_enabled_ldu(); }

void AttributionMedia::describe_ldu(Exports& exports) {
  exports.variable("enable_ldu", [this] { return enable_ldu; });
}

}  // namespace vuvodez
