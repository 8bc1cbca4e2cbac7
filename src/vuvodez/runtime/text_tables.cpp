#include "vuvodez/runtime/text_tables.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/consts/cutout_info.h"
#include "vuvodez/runtime/consts/permission_texts.h"
#include "vuvodez/runtime/lang/string_tables.h"

namespace vuvodez {
namespace {

constexpr Os kSystems[] = {Os::kAndroid, Os::kIos, Os::kWindows};

void list_language(Catalog& catalog, const LanguageCode& entry) {
  const Language language = entry.language;
  catalog.add(concat("lang.const.", entry.code), [language](Sdk&, Exports& exports) {
    for (const std::string_view key : ui_text_keys()) {
      if (const auto text = find_ui_text(language, key)) exports.constant(key, *text);
    }
  });
  catalog.add(concat("consts.permissions.", entry.code), [language](Sdk&, Exports& exports) {
    for (const Os os : kSystems) exports.constant(name_of(os), permission_pairs(language, name_of(os)));
  });
}

}  // namespace

void list_text_tables(Catalog& catalog) {
  for (const LanguageCode& entry : kLanguageCodes) list_language(catalog, entry);
  catalog.add("lang.area_default_lang", [](Sdk&, Exports& exports) {
    for (const AreaLanguage& entry : kAreaLanguages) exports.constant(entry.area, entry.code);
  });
  catalog.add("consts.cutout_info", [](Sdk&, Exports& exports) {
    for (const Os os : kSystems) exports.constant(name_of(os), built_in_cutouts(os));
  });
}

}  // namespace vuvodez
