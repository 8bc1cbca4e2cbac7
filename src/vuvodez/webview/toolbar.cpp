#include "vuvodez/webview/toolbar.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#webview_toolbar";

constexpr std::array<std::string_view, 5> kAlignments{"left", "right", "center", "top", "bottom"};
constexpr std::array<std::string_view, 4> kThemes{"light", "dark", "light_bottom", "dark_bottom"};
constexpr std::array<std::string_view, 6> kItemTypes{"backward", "forward", "reload",
                                                     "close",    "title",   "space"};
constexpr std::array<std::string_view, 2> kBars{"top_bar", "bottom_bar"};

constexpr int kIconSize = 24;
constexpr int kButtonPadding = 16;
constexpr int kButtonFontSize = 13;
constexpr int kTitleFontSize = 18;

template <size_t N>
bool is_one_of(const Value& value, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), value.text()) != names.end();
}

template <size_t N>
Value name_table(const std::array<std::string_view, N>& names) {
  Value table = map();
  for (std::string_view name : names) table.set(name, name);
  return table;
}

// --- The built-in themes ---

struct Palette {
  std::string_view background, button, button_title, title;
};
constexpr Palette kLight{"#FFFFFFFF", "#FF000000", "#FF1B1B21", "#FF000000"};
constexpr Palette kDark{"#FF000000", "#FFFFFFFF", "#FFFFFFFF", "#FFFFFFFF"};
constexpr std::string_view kTransparent = "#00FFFFFF";

Value icon_item(std::string_view type, std::string_view src, std::string_view color, std::string_view align) {
  return map({{"type", type},
              {"icon", map({{"src", src}, {"height", kIconSize}, {"width", kIconSize}, {"color", color}})},
              {"visible", true},
              {"align", align},
              {"align_padding", kButtonPadding},
              {"ext", ""}});
}

Value label(const Value& text, std::string_view color, int font_size, std::string_view align) {
  return map({{"text", text}, {"color", color}, {"bold", true}, {"font_size", font_size}, {"align", align}});
}

Value bar(const Palette& palette, const Value& items) {
  return map({{"background_color", palette.background}, {"items", items}, {"visible", true}});
}

Value title_bar(const Palette& palette) {
  return bar(palette, list({map({{"type", "title"},
                                 {"align", "center"},
                                 {"visible", true},
                                 {"align_padding", "0"},
                                 {"use_h5_title", true},
                                 {"ext", ""},
                                 {"title", label("", palette.title, kTitleFontSize, "center")}})}));
}

Value button_bar(const Palette& palette, const Value& close_text, bool with_spacer) {
  const auto button = [&](std::string_view type, std::string_view align) {
    return icon_item(type, type, palette.button, align);
  };
  const Value items =
      list({button("backward", "left"), button("forward", "left"), button("reload", "center")});
  if (with_spacer) items.push(icon_item("space", "", kTransparent, "center"));
  const Value close = button("close", "right");
  close.set("title", label(close_text, palette.button_title, kButtonFontSize, "right"));
  items.push(close);
  return bar(palette, items);
}

// --- Validation ---

// Fills in the defaults of the bars it is shown, and collects what is wrong with them.
class Inspector {
 public:
  void check_bar(std::string_view node, const Value& bar) {
    check_color(concat(node, ".background_color"), bar["background_color"]);
    if (bar["items"].empty()) report(node, ".items should be an array and not empty; ");
    for (const Value& item : bar["items"].items()) check_item(item);
  }

  const std::string& faults() const { return faults_; }

 private:
  void check_item(const Value& item) {
    const Value type = item["type"];
    if (type.is_nil()) {
      report("item type is nil; ");
    } else if (!is_one_of(type, kItemTypes)) {
      report("item type:", type, " is not available; ");
    }
    const std::string node = to_text(type.or_if_nil(""));
    if (item["icon"].truthy()) check_icon(node, table_or_empty(item["icon"]));
    if (item["title"].truthy()) check_title(node, table_or_empty(item["title"]));
    check_align("item", item["align"]);
  }

  void check_icon(const std::string& node, const Value& icon) {
    check_color(node + ".icon.color", icon["color"]);
    for (std::string_view side : {"height", "width"}) {
      if (!icon.has(side)) icon.set(side, kIconSize);
      check_type(concat("item.icon.", side), icon[side], "number");
    }
  }

  void check_title(const std::string& node, const Value& title) {
    check_color(node + ".title.color", title["color"]);
    const bool is_page_title = node == "title";
    if (is_page_title) {
      if (!title.has("align")) title.set("align", "center");
      check_align("item.title", title["align"]);
    }
    if (!title.has("font_size") || title["font_size"].number_or(0) < 0) {
      title.set("font_size", is_page_title ? kTitleFontSize : kButtonFontSize);
    }
    if (!title.has("bold")) title.set("bold", true);
    check_type("item.title.bold", title["bold"], "boolean");
    check_type("item.title.font_size", title["font_size"], "number");
  }

  void check_color(std::string_view node, const Value& color) {
    constexpr size_t kRgbLength = 7, kArgbLength = 9;
    if (!color.is_text()) return report(node, " is nil or not a string; ");
    const std::string& text = color.text();
    if (!text.starts_with('#') || (text.size() != kRgbLength && text.size() != kArgbLength)) {
      report(node, ":", text, " is not ARGB or RGB string; ");
    }
  }

  void check_align(std::string_view node, const Value& align) {
    if (align.is_nil()) return report(node, ".align is nil;");
    if (!is_one_of(align, kAlignments)) report(node, ".align:", align, " is not available; ");
  }

  void check_type(std::string_view key, const Value& value, std::string_view expected) {
    if (value.type_name() == expected) return;
    report(key, ":", value, "(", value.type_name(), ") is not a ", expected, " value; ");
  }

  template <class... Parts>
  void report(const Parts&... parts) {
    faults_ += concat(parts...);
  }

  std::string faults_;
};

// Empty for a valid toolbar.
std::string faults_of(const Value& toolbar) {
  if (!toolbar.truthy()) return " toolbar is nil";
  if (!toolbar["landscape"].truthy() && !toolbar["portrait"].truthy()) {
    return " no available landscape/portrait config";
  }
  Inspector inspector;
  bool has_bar = false;
  for (std::string_view orientation : {"portrait", "landscape"}) {
    for (std::string_view name : kBars) {
      const Value bar = toolbar[orientation][name];
      if (!bar.truthy()) continue;
      has_bar = true;
      inspector.check_bar(name, bar);
    }
  }
  return has_bar ? inspector.faults() : " no available top_bar/bottom_bar config";
}

// --- Editing ---

void replace_existing(const Value& record, std::string_view key, const Value& value) {
  if (record.has(key)) record.set(key, value);
}

void replace_in_item(const Value& item, std::string_view key, const Value& value) {
  const std::vector<std::string> names = split(key, '.');
  if (names.size() < 2) return replace_existing(item, key, value);
  replace_existing(item[names[0]], names[1], value);
}

void replace_in_bars(const Value& bars, const Value& type, std::string_view key, const Value& value) {
  if (is_one_of(type, kBars)) return replace_existing(bars[type.text()], key, value);
  for (std::string_view name : kBars) {
    for (const Value& item : bars[name]["items"].items()) {
      if (item["type"] == type) replace_in_item(item, key, value);
    }
  }
}

}  // namespace

Value Toolbar::default_toolbar_theme(const Value& theme) const {
  const Palette& palette = theme == "dark" || theme == "dark_bottom" ? kDark : kLight;
  const Value close_text = use<UiStrings>().getString("webview_toolbar_close", "返回游戏");
  const Value portrait = map({{"bottom_bar", button_bar(palette, close_text, /*with_spacer=*/false)}});
  if (theme == "light" || theme == "dark") portrait.set("top_bar", title_bar(palette));
  return map({{"landscape", map({{"bottom_bar", button_bar(palette, close_text, /*with_spacer=*/true)}})},
              {"portrait", portrait}});
}

Value Toolbar::toolbar_checker(const Value& toolbar_config) const {
  const std::string faults = faults_of(toolbar_config);
  if (faults.empty()) return toolbar_config;
  use<Log>().error(kTag, "toolbar error, code:", WEBVIEW_TOOLBAR::TOOLBAR_CONFIG_ERROR, ", msg:", faults);
  return {};
}

Value Toolbar::update_toolbar_with_type(const Value& toolbar_config, const Value& replacement) const {
  const Value type = replacement["type"], key = replacement["key"];
  if (type.is_nil() || !key.is_text()) return toolbar_config;
  for (std::string_view orientation : {"landscape", "portrait"}) {
    replace_in_bars(toolbar_config[orientation], type, key.text(), replacement["value"]);
  }
  return toolbar_config;
}

void Toolbar::describe(Exports& exports) {
  exports.function("default_toolbar_theme", &Toolbar::default_toolbar_theme);
  exports.function("toolbar_checker", &Toolbar::toolbar_checker);
  exports.function("update_toolbar_with_type", &Toolbar::update_toolbar_with_type);
  exports.constant("align", name_table(kAlignments));
  exports.constant("theme", name_table(kThemes));
  exports.constant("type", name_table(kItemTypes));
}

}  // namespace vuvodez
