#include "vuvodez/runtime/permission_descriptions.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/consts/permission_texts.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/lang/ui_strings.h"

namespace vuvodez {
namespace {

Value category_of(const Value& pair) { return pair.get(1); }
Value purpose_of(const Value& pair) { return pair.get(2); }

// A list of {category, desc, permissions}, in the order in which the categories first occur.
Value group_by_category(const Value& pairs) {
  const Value groups = map();
  for (const Value::Entry& entry : pairs.entries()) {
    if (category_of(entry.value).is_nil() || purpose_of(entry.value).is_nil()) continue;
    const std::string category = to_text(category_of(entry.value));
    if (!groups.has(category)) groups.set(category, map({{"category", category}, {"permissions", list()}}));
    const Value group = groups[category];
    const std::string earlier = group["desc"].text();
    group.set("desc", concat(earlier, earlier.empty() ? "" : "\n", purpose_of(entry.value)));
    group["permissions"].push(entry.key);
  }
  const Value result = list();
  for (const Value& group : groups.items()) result.push(group);
  return result;
}

}  // namespace

Value PermissionDescriptions::get_default_desc() const {
  std::optional<Language> language = language_of_code(to_lower(use<Lang>().get()));
  if (!language) language = language_of_area(use<Config>().get_config(config_key::PUBLISH_AREA).text());
  return permission_pairs(language.value_or(Language::kSimplifiedChinese), host().call("os").first().text());
}

Value PermissionDescriptions::get_desc(std::string_view permission) const {
  return get_default_desc()[permission].or_else(list());
}

PermissionPrompt PermissionDescriptions::permission_default_description(const Value& permissions) const {
  const Value built_in = get_default_desc();
  PermissionPrompt prompt;
  int number = 1;
  for (const Value::Entry& entry : permissions.entries()) {
    const Value pair = entry.value.empty() ? built_in.get(entry.key) : entry.value;
    if (category_of(pair).is_nil()) continue;
    prompt.title += concat(prompt.title.empty() ? "" : "、", category_of(pair));
    if (!purpose_of(pair).has_text()) continue;
    if (permissions.size() > 1) prompt.description += concat(number++, ". ");
    prompt.description += concat(purpose_of(pair), "\n");
  }
  return prompt;
}

Value PermissionDescriptions::pairs_to_show(const Value& given) const {
  const Value built_in = get_default_desc();
  const Value pairs = map();
  if (given.truthy()) {
    for (const Value::Entry& entry : given.entries())
      pairs.put(entry.key, entry.value.or_else(built_in.get(entry.key)));
    return pairs;
  }
  const Value requested = use<Permission>().get_requested_permissions()["value"];
  if (requested.empty()) return built_in;
  for (const std::string& permission : texts_of(requested)) pairs.set(permission, built_in[permission]);
  return pairs;
}

void PermissionDescriptions::open_setting_dialog(Value title, Value options) {
  const UiStrings& strings = use<UiStrings>();
  const Value dialog = shallow_copy(table_or_empty(options));  // The caller may show the same options again.
  dialog.set("permissions", group_by_category(pairs_to_show(options["permissions"])));
  dialog.set("style", "setting");
  dialog.set("text", map({{"authorized", strings.getString("has_authorized", "已授权")},
                          {"unauthorized", strings.getString("to_settings_page", "前往设置>")}}));
  use<Modal>().open(title, dialog);
}

void PermissionDescriptions::describe(Exports& exports) {
  exports.function("get_default_desc", &PermissionDescriptions::get_default_desc);
  exports.function("get_desc", [this](const Value& permission) { return get_desc(permission.text()); });
  exports.function("async_get_desc",
                   [this](const Value& permission, Callback cb) { cb(get_desc(permission.text())); });
  exports.function("permission_default_description", [this](const Value& permissions) {
    const PermissionPrompt prompt = permission_default_description(permissions);
    return Values{prompt.title, prompt.description};
  });
  exports.function("setting_dialog", setting_dialog);
}

}  // namespace vuvodez
