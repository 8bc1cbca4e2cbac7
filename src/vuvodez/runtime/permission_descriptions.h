// Tells the player what each permission is for. A purpose pair is the list [category name, purpose].
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

struct PermissionPrompt {
  std::string title;        // The category names, joined by "、".
  std::string description;  // A line a purpose, numbered when several permissions are asked for.
};

class PermissionDescriptions final : public Module {
 public:
  using Module::Module;

  // A new map from permission name to built-in pair, in the configured language, else in the publishing
  // area's, else in simplified Chinese. Empty on Windows.
  Value get_default_desc() const;
  // An empty list for an unknown permission.
  Value get_desc(std::string_view permission) const;

  // `permissions` maps names to pairs; an empty pair stands for the built-in one.
  PermissionPrompt permission_default_description(const Value& permissions) const;

  // (title, options) lists permissions by category with their state. `options.permissions` maps names to
  // pairs, or to false for the built-in one; without it, the permissions that the package requests.
  Hookable<void(Value, Value)> setting_dialog{this, &PermissionDescriptions::open_setting_dialog};

  void describe(Exports& exports) override;

 private:
  void open_setting_dialog(Value title, Value options);
  Value pairs_to_show(const Value& given) const;
};

}  // namespace vuvodez
