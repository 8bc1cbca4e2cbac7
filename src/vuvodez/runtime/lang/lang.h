// Chooses the language that the SDK speaks, and remembers a choice that somebody has made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class Lang final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The stored choice; else the entry of the game's list that matches the system's language best; else the
  // game's default; else the system's language.
  std::string get_startup_lang();
  // (list of lower-case codes, default). It counts only before the configured language is first read.
  Hookable<void(Value, Value)> set_lang_list{this, &Lang::keep_lang_list};

  // The configured language.
  std::string get() const;
  // (code, in any letter case). Anything but a text is an Error.
  Hookable<void(Value)> set{this, &Lang::configure};

  // "hans" or "hant" on a Chinese system, by its country; else "".
  std::string get_script() const;

  void describe(Exports& exports) override;

 private:
  void keep_lang_list(Value languages, Value fallback);
  void configure(Value language);
  std::string match_system_language() const;
  void remember(const Value& language);

  std::optional<std::vector<std::string>> game_languages_;
  std::optional<std::string> game_default_;
  LazyKeyStore stored_{sdk(), "VUVODEZ_CONFIG_LANG", {.permanent = false}};
};

}  // namespace vuvodez
