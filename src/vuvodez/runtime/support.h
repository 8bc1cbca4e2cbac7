// The customer-service page.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Support final : public Module {
 public:
  using Module::Module;

  // Opens it logged in, in the SDK's web view or in the browser. Only the browser is told the package.
  void open(bool is_webview, std::optional<std::string> package = {});

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
