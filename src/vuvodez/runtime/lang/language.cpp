#include "vuvodez/runtime/lang/language.h"

#include "vuvodez/core/text.h"

namespace vuvodez {

std::optional<Language> language_of_code(std::string_view code) {
  for (const LanguageCode& entry : kLanguageCodes) {
    if (entry.code == code) return entry.language;
  }
  return std::nullopt;
}

std::optional<Language> language_of_area(std::string_view area) {
  for (const AreaLanguage& entry : kAreaLanguages) {
    if (entry.area == area) return language_of_code(entry.code);
  }
  return std::nullopt;
}

std::string_view script_of(std::string_view language, std::string_view country) {
  if (!equals_ignoring_case(language, "zh")) return "";
  return equals_ignoring_case(country, "hk") || equals_ignoring_case(country, "tw") ? "hant" : "hans";
}

}  // namespace vuvodez
