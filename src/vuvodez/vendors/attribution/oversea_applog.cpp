#include "vuvodez/vendors/attribution/oversea_applog.h"

#include "vuvodez/core/tables.h"
#include "vuvodez/log/jf/jf.h"

namespace vuvodez {

// TODO(attribution): the registered media and their event cache; only "JF" is reached.
void OverseaApplog::commit_event(const Value& event_name, const Value& params, const Value& options) {
  if (contains(options["medias"], "JF")) use<Jf>().commit_event(event_name, deep_copy(params), options);
}

}  // namespace vuvodez
