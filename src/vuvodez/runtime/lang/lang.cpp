#include "vuvodez/runtime/lang/lang.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/lang/language.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez_lang";

// The candidate whose first occurrence ends furthest into the system's code, hyphens apart; of equals the
// first.
std::optional<std::string> longest_match(std::string_view system,
                                         const std::vector<std::string>& candidates) {
  const std::string plain_system = replace_all(system, "-", "");
  std::optional<std::string> best;
  size_t best_end = 0;
  for (const std::string& candidate : candidates) {
    const std::string plain = replace_all(candidate, "-", "");
    const size_t start = plain_system.find(plain);
    if (start == std::string::npos || start + plain.size() <= best_end) continue;
    best = candidate;
    best_end = start + plain.size();
  }
  return best;
}

}  // namespace

void Lang::load() {
  use<Topics>().subscribe(config_changed_topic(config_key::LANG),
                          [this](const Value& language) { remember(language); });
}

std::string Lang::get_startup_lang() {
  if (const Value last = stored_.get(); last.has_text()) {
    use<Log>().plain("last lang: ", last);
    return last.text();
  }
  std::string match = match_system_language();
  use<Log>().plain("has no last lang, match lang: ", match);
  return match;
}

std::string Lang::match_system_language() const {
  std::string system = language_and_script(sdk());
  if (!game_languages_) return system;
  if (const std::optional<std::string> match = longest_match(system, *game_languages_)) {
    use<Log>().plain("使用最长匹配语言: ", *match);
    return *match;
  }
  if (!game_default_) return system;
  use<Log>().plain("使用默认语言: ", *game_default_);
  return *game_default_;
}

void Lang::keep_lang_list(Value languages, Value fallback) {
  game_languages_.reset();
  game_default_.reset();
  if (languages.is_table()) game_languages_ = texts_of(languages);
  if (fallback.is_text()) game_default_ = fallback.text();
  use<Log>().plain(kTag, "#set_lang_list finished, default_lang_param:", fallback);
}

std::string Lang::get() const { return use<Config>().get_config(config_key::LANG).text(); }

void Lang::configure(Value language) {
  use<Log>().plain(kTag, "#set with value:", language);
  require(language.is_text(), "lang must be a string");
  use<Config>().set_config(config_key::LANG, language);
}

void Lang::remember(const Value& language) {
  if (!language.is_text()) return;
  if (language == stored_.get()) return use<Log>().plain("lang config changed, but same lang, return");
  use<Log>().plain("lang config changed, value: ", language);
  stored_.set(to_lower(language.text()));
}

std::string Lang::get_script() const {
  const Value country = use<Sysinfo>().country();
  return std::string(country.is_nil() ? "" : script_of(use<Sysinfo>().language().text(), country.text()));
}

void Lang::describe(Exports& exports) {
  exports.function("get_startup_lang", &Lang::get_startup_lang);
  exports.function("set_lang_list", set_lang_list);
  exports.function("get", &Lang::get);
  exports.function("set", set);
}

}  // namespace vuvodez
