/*
 * Answers an empty text on both paths; the switch read from ApmGlobal only decides whether a debug
 * line is logged first.
 */
#include "vuvodez/apm/common/tb_utils.h"

#include "vuvodez/apm/common/global.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

std::string TbUtils::get_traceback_info() {
  if (use<ApmGlobal>().disable_debug_stack()) {
    use<Log>().debug("apm_tb_utils", "disable_debug_stack ...");
    return {};
  }
  return {};
}

void TbUtils::describe(Exports& exports) {
  exports.function("get_traceback_info", &TbUtils::get_traceback_info);
}

}  // namespace vuvodez
