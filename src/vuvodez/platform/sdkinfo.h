// The versions of the native SDKs in the package.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The name of this SDK's own native part.
inline constexpr std::string_view kNativeSdkName = "VUVODEZ";

class Sdkinfo final : public Module {
 public:
  using Module::Module;

  // The version text of a native SDK or plug-in; nil when it is not installed. Asks the host every time.
  Value getSDKVersionName(std::string_view name);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
