// `vuvodez_webview_toolbar`: the record that tells the host which bars to draw around a page:
// {landscape, portrait}, each {top_bar, bottom_bar}, each {background_color, items, visible}.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Toolbar final : public Module {
 public:
  using Module::Module;

  // A new toolbar for "light", "dark", "light_bottom" or "dark_bottom"; any other theme is like the third.
  Value default_toolbar_theme(const Value& theme) const;

  // The same record with its defaults filled in; nil, and one error line, when it is not valid.
  Value toolbar_checker(const Value& toolbar_config) const;

  // Applies {type, key, value} in place to every bar or item of that type, and gives the record. The key may
  // be "icon.x" or "title.x". An attribute that does not exist is never added.
  Value update_toolbar_with_type(const Value& toolbar_config, const Value& replacement) const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
