// The texts of the SDK's own dialogs, toasts and notifications, in the configured language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class UiStrings final : public Module {
 public:
  using Module::Module;

  // The text in the configured language; else the fallback, even an empty one; else the text in the
  // publishing area's language or in simplified Chinese; else "". Fill its places with `format_text`.
  std::string getString(std::string_view key, std::optional<std::string_view> fallback = {}) const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
