#include "vuvodez/platform/sdkinfo.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {

Value Sdkinfo::getSDKVersionName(std::string_view name) {
  if (on_android())
    return use<HostCalls>().sync_command("GET_SDK_VERSION_NAME", map({{"name", name}}))["value"];
  return use<HostCalls>().sync_call("sdkinfo_get_version_name", name);
}

void Sdkinfo::describe(Exports& exports) {
  exports.function("getSDKVersionName", [this](const Value& name) {
    return name.is_text() ? getSDKVersionName(name.text()) : Value();
  });
}

}  // namespace vuvodez
