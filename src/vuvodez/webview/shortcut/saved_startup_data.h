// The start-up data of the last logged-in player, kept for a page that a shortcut opens before any login.
// The queue replaces `tokens` with the current ones when it shows a page, so they are kept a second time as
// `last_tokens`. None of it is ever logged.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class SavedStartupData final : public Module {
 public:
  using Module::Module;

  void save();
  void remove() { store_.remove(); }
  // {common_params, tokens, last_tokens} for the caller to change; an empty record when nothing is saved.
  Value working_copy();

 private:
  LazyKeyStore store_{sdk(), "LAST_WV_STORAGE", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
