// What the configuration centre's namespace "vuvodez_biz" says about the pages of a business type, and the
// page options that follow from it. It is read at every use.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The log tag of the community pages and the shortcut start.
inline constexpr std::string_view kShortcutWebViewTag = "base#sc_webview";
// The `from_source` of an opening by a home-screen shortcut.
inline constexpr std::string_view kFromShortcut = "shortcut";

class ShortcutConfig final : public Module {
 public:
  using Module::Module;

  // {type, title, url, ...}, or nil.
  Value item(std::string_view biz_type) const;
  // {need_prepare_webview, ...}, or nil.
  Value preload_config(std::string_view biz_type) const;

  // The caller's options (a default record for none), completed in place.
  Value page_options(std::string_view biz_type, bool is_from_shortcut, const Value& option) const;

  // Whether a shortcut's page waits for the gateway. Only a shortcut start decides this.
  std::optional<bool> disable_fast_open;

 private:
  Value config() const;
  void add_shortcut_options(const Value& options, const Value& item) const;
};

}  // namespace vuvodez
