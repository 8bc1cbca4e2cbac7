#include "vuvodez/webview/shortcut/saved_startup_data.h"

#include "vuvodez/core/tables.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {

void SavedStartupData::save() {
  const Value injection = map();
  use<Web>().fill_injection_with_common_params(injection, map());

  Value startup_data;  // Every host has the same.
  for (const Value& entry : injection.items()) startup_data = entry["startupData"];
  if (startup_data.is_table()) startup_data.set("last_tokens", startup_data["tokens"]);
  store_.set(map({{"startupData", startup_data}}));
}

Value SavedStartupData::working_copy() { return deep_copy(table_or_empty(store_.get()["startupData"])); }

}  // namespace vuvodez
