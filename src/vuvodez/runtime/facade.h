// The module `vuvodez`: one name under which a game finds the platform's families and the common services.
// Using it starts the SDK's side of the host: every family's callbacks are registered before the first event.
// Code inside the SDK uses each family's own class.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Facade final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The host's version, or "1.0.0" when it names none.
  Value bin_version() const;
  // The system's language with its script where it has one, in lower case: "en", "zh-hant".
  std::string language_and_script() const;

  void describe(Exports& exports) override;

 private:
  void load_binding();
  void follow_account_channel();
};

// `Facade::language_and_script` without loading the facade, for a reader that needs only the answer.
std::string language_and_script(Sdk& sdk);

}  // namespace vuvodez
