// The languages that the SDK has texts for, and the codes and publishing areas that name them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vuvodez {

enum class Language { kEnglish, kJapanese, kKorean, kVietnamese, kSimplifiedChinese, kTraditionalChinese };

// One text in every language, in the order of `Language`.
struct Translations {
  constexpr std::string_view in(Language language) const { return texts[static_cast<std::size_t>(language)]; }

  std::array<std::string_view, 6> texts;
};

struct LanguageCode {
  std::string_view code;
  Language language;
};

inline constexpr LanguageCode kLanguageCodes[] = {
    {"en", Language::kEnglish},
    {"ja", Language::kJapanese},
    {"ko", Language::kKorean},
    {"vi", Language::kVietnamese},
    {"vn", Language::kVietnamese},
    {"zh-hans", Language::kSimplifiedChinese},
    {"zh-hant", Language::kTraditionalChinese},
};

struct AreaLanguage {
  std::string_view area;
  std::string_view code;
};

inline constexpr AreaLanguage kAreaLanguages[] = {
    {"hk", "zh-hant"}, {"tw", "zh-hant"}, {"jp", "ja"}, {"kr", "ko"},
    {"vn", "vi"},      {"cn", "zh-hans"}, {"sg", "en"}, {"us", "en"},
};

// The language of a lower-case code.
std::optional<Language> language_of_code(std::string_view code);

// The default language of a publishing area; the area's letter case counts.
std::optional<Language> language_of_area(std::string_view area);

// The script that a language is written in within a country, in any letter case: "hans" or "hant" for
// Chinese, "" for every other language.
std::string_view script_of(std::string_view language, std::string_view country);

}  // namespace vuvodez
