#include "vuvodez/webview/shortcut/shortcut_config.h"

#include "vuvodez/gateway/config_center.h"
#include "vuvodez/webview/community.h"

namespace vuvodez {
namespace {

void lay_over(const Value& options, const Value& overrides) {
  for (const Value::Entry& entry : overrides.entries()) {
    if (entry.key.is_text()) options.set(entry.key.text(), entry.value);
  }
}

}  // namespace

Value ShortcutConfig::item(std::string_view biz_type) const {
  for (const Value& item : config()["shortcut"]["items"].items()) {
    if (item["type"] == biz_type) return item;
  }
  return {};
}

Value ShortcutConfig::preload_config(std::string_view biz_type) const { return config()[biz_type]; }

Value ShortcutConfig::page_options(std::string_view biz_type, bool is_from_shortcut,
                                   const Value& option) const {
  Value options =
      option.is_table() ? option : map({{"screen_orientation", "portrait"}, {"use_fragment", false}});
  options.update(map({{"enable_auto_media_playback", true}, {"disable_auto_fontsize", true}}));
  if (on_windows())
    options.update(map({{"draggable", true}, {"show_title", true}, {"nonmodal_window", true}}));

  if (is_from_shortcut) {
    add_shortcut_options(options, item(biz_type));
  } else if (biz_type == Community::Type::Community) {
    options.set("backkey_action", "hide");
    lay_over(options, item(biz_type)["ext_options"]);
  }
  return options;
}

Value ShortcutConfig::config() const {
  return use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ)["config"];
}

// No game stands behind such a page, so there is nothing to go back to.
void ShortcutConfig::add_shortcut_options(const Value& options, const Value& item) const {
  options.update(map({{"backkey_action", "exit"}, {"hide_close_btn", true}}));
  if (on_android() && !disable_fast_open.value_or(false)) {
    if (item["use_fragment"].is_true()) options.set("use_fragment", true);
    options.set("enable_loading", false);
  }
  lay_over(options, item["shortcut_ext_options"]);
}

}  // namespace vuvodez
