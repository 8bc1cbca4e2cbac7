#include "vuvodez/runtime/lang/ui_strings.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/lang/string_tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "lang#util";

std::optional<std::string_view> text_in(std::optional<Language> language, std::string_view key) {
  return language ? find_ui_text(*language, key) : std::nullopt;
}

}  // namespace

std::string UiStrings::getString(std::string_view key, std::optional<std::string_view> fallback) const {
  const std::string code = to_lower(use<Lang>().get());
  use<Log>().debug(kTag, "langConfig:", code);
  std::optional<std::string_view> text = text_in(language_of_code(code), key);
  if (!text) text = fallback;
  if (!text) text = text_in(language_of_area(use<Config>().get_config(config_key::PUBLISH_AREA).text()), key);
  if (!text) text = text_in(Language::kSimplifiedChinese, key);
  return std::string(text.value_or(""));
}

void UiStrings::describe(Exports& exports) {
  exports.function("getString", [this](const Value& key, const std::optional<std::string>& fallback) {
    return getString(key.text(), fallback);
  });
}

}  // namespace vuvodez
