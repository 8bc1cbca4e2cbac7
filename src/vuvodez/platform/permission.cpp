#include "vuvodez/platform/permission.h"

#include <string>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/runtime/permission_descriptions.h"

namespace vuvodez {
namespace {

class WindowsPermission final : public Permission {
 public:
  using Permission::Permission;

  // A PC reads no argument, so it misses none.
  void describe(Exports& exports) override {
    Permission::describe(exports);
    for (const char* request : {"detect_permission", "check_permission_v2"}) exports.function(request, [] {});
  }

 private:
  void open_settings(Value ext_param) override {}
};

// A bare name stands for the built-in texts of that permission.
Value as_purpose_map(const Value& permissions) {
  if (!permissions.is_list()) return permissions;
  Value purposes = map();
  for (const std::string& name : texts_of(permissions)) purposes.set(name, map());
  return purposes;
}

}  // namespace

Permission::Permission(Sdk& sdk) : Module(sdk), openSetting(this, &Permission::open_settings) {}

std::unique_ptr<Permission> Permission::create(Sdk& sdk) {
  if (sdk.os() == Os::kWindows) return std::make_unique<WindowsPermission>(sdk);
  return sdk.os() == Os::kAndroid ? make_android_permission(sdk) : make_ios_permission(sdk);
}

void Permission::async_support_compliance_check(Callback cb) { cb(support_compliance_check()); }

void Permission::async_get_requested_permissions(Callback cb) { cb(get_requested_permissions()); }

Value Permission::purposes_of(const Value& options) {
  const Value purposes = options["permissions"].or_else(map());
  require(options.or_else(map()).is_table() && purposes.is_table(), "permissions should be a table");
  require(purposes.is_map() || purposes.empty(), "permissions should map each name to its purpose");
  return purposes;
}

void Permission::open_usage_dialog(const Value& options, const Value& default_buttons, Callback cb) {
  if (!options["permissions"].truthy()) {
    cb(Modal::kNoButton);
    return;
  }
  options.set("style", "orvani");
  if (!options.has("title") || !options.has("message")) {
    const PermissionPrompt prompt =
        use<PermissionDescriptions>().permission_default_description(as_purpose_map(options["permissions"]));
    options.set("title", options["title"].or_if_nil(prompt.title));
    options.set("message", options["message"].or_if_nil(prompt.description));
  }
  options.set("buttons", options["buttons"].or_if_nil(default_buttons));
  use<Modal>().open(options["title"], options, std::move(cb));
}

void Permission::describe(Exports& exports) {
  exports.function("detect_permission", &Permission::detect_permission);
  exports.function("check_permission_v2", &Permission::check_permission_v2);
  exports.function("check_permission_v3", &Permission::check_permission_v3);
  exports.function("checkPermission", &Permission::checkPermission);
  exports.function("show_usage_dialog", &Permission::show_usage_dialog);
  exports.function("openSetting", openSetting);
  exports.function("openApplicationSetting", &Permission::openApplicationSetting);
  exports.function("support_compliance_check", &Permission::support_compliance_check);
  exports.function("async_support_compliance_check", &Permission::async_support_compliance_check);
  exports.function("get_requested_permissions", &Permission::get_requested_permissions);
  exports.function("async_get_requested_permissions", &Permission::async_get_requested_permissions);
}

}  // namespace vuvodez
