#include "vuvodez/cloud_game/base_logic.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#base_logic";

}  // namespace

void inject_methods(Sdk& sdk, const std::vector<InjectMethod>& hook_config) {
  for (const InjectMethod& entry : hook_config) {
    ExportTable* table = sdk.catalog().find(entry.module);
    if (!table) {
      sdk.use<Log>().warn(kTag, "inject_methods: no module ", entry.module);
      continue;
    }
    try {
      table->hook(entry.function, entry.hook);
    } catch (const Error& error) {
      sdk.use<Log>().warn(kTag, "inject_methods: ", entry.module, ".", entry.function, " ", error.what());
    }
  }
}

}  // namespace vuvodez
