// The guided flow asks for every permission at once, and points to the settings for those that are refused.
// Calls for the same permissions share one flow.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "vuvodez/core/waiters.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/permission_descriptions.h"

namespace vuvodez {
namespace {

constexpr std::string_view kSettingsUrl = "app-settings:";
// Lets the system's own prompt leave the screen first.
constexpr Seconds kDialogDelay = 750ms;

std::string_view host_name_of(std::string_view permission) {
  if (permission == "NSCameraUsageDescription") return "camera";
  if (permission == "NSPhotoLibraryUsageDescription" || permission == "NSPhotoLibraryAddUsageDescription")
    return "photo";
  return permission == "NSMicrophoneUsageDescription" ? "microphone" : permission;
}

std::string flow_key(const Value& purposes) {
  std::vector<std::string> names;
  for (const Value::Entry& entry : purposes.entries()) names.push_back(to_lower(to_text(entry.key)));
  std::sort(names.begin(), names.end());
  return join(names, "-");
}

class IosPermission final : public Permission {
 public:
  using Permission::Permission;

  void detect_permission(std::string_view permission, Callback cb) override;
  void check_permission_v2(std::string_view permission, Callback cb) override;
  void check_permission_v3(const Value& options, Callback cb) override;
  void show_usage_dialog(const Value& options, Callback cb) override;

  void openApplicationSetting() override { openSetting(); }
  bool support_compliance_check() override {
    return use<HostCalls>().sync_call("support_compliance_check").truthy();
  }

 private:
  void open_settings(Value ext_param) override {
    if (use<Sysinfo>().can_open_url(kSettingsUrl).truthy()) use<Sysinfo>().open_url(kSettingsUrl);
  }

  void on_all_answered(const std::string& key, const Value& limited);
  void guide_to_settings(const Value& limited);
  void finish(const std::string& key, bool granted);

  std::map<std::string, Waiters> flows_;
};

void IosPermission::detect_permission(std::string_view permission, Callback cb) {
  if (permission == "notification") {
    return check_permission_v2(permission, [cb](bool granted) {
      cb(granted, map({{"status", granted ? kHeld : kNotHeld}}));
    });
  }
  // A reply without a record calls nothing; a host that lacks the function answers that nothing is held.
  const bool is_missing = !use<HostCalls>().has_function("detect_permission");
  const Callback on_reply = [cb, is_missing](const Value& reply) {
    if (reply.truthy()) {
      cb(reply["status"] == Value(kHeld), reply);
    } else if (is_missing) {
      cb(false, map());
    }
  };
  use<HostCalls>().async_call("detect_permission", on_reply, permission);
}

void IosPermission::check_permission_v2(std::string_view permission, Callback cb) {
  const Callback on_reply = [this, cb](const Value& reply) {
    use<Log>().log("check_permission_v2 result: ", reply);
    cb(reply["succ"].truthy());
  };
  use<HostCalls>().async_call("check_permission_v2", decoding(on_reply),
                              JsonRecord{map({{"permission", host_name_of(permission)}})});
}

void IosPermission::check_permission_v3(const Value& options, Callback cb) {
  use<Log>().log("check_permission_v3 options: ", options);
  const Value purposes = purposes_of(options);
  if (purposes.empty()) {
    cb(true);
    return;
  }
  const std::string key = flow_key(purposes);
  if (!flows_[key].add(cb)) return;

  const auto pending = std::make_shared<size_t>(purposes.size());
  const Value limited = map();
  for (const Value::Entry& entry : purposes.entries()) {
    check_permission_v2(to_text(entry.key), [this, key, pending, limited, entry](bool granted) {
      if (!granted) limited.put(entry.key, entry.value);
      if (--*pending == 0) on_all_answered(key, limited);
    });
  }
}

// A refusal is answered as soon as its dialog shows, without waiting for the button.
void IosPermission::on_all_answered(const std::string& key, const Value& limited) {
  if (limited.empty()) return finish(key, true);
  use<Timer>().once(kDialogDelay, [this, key, limited] {
    guide_to_settings(limited);
    finish(key, false);
  });
}

void IosPermission::guide_to_settings(const Value& limited) {
  const PermissionPrompt prompt = use<PermissionDescriptions>().permission_default_description(limited);
  const Value dialog =
      map({{"title", prompt.title}, {"message", prompt.description}, {"permissions", list({limited})}});
  show_usage_dialog(dialog, [this](int button) {
    if (button == kSettingsButton) openSetting();
  });
}

// The key goes first, so that a caller who asks again starts a new flow.
void IosPermission::finish(const std::string& key, bool granted) {
  flows_.extract(key).mapped().answer({granted});
}

void IosPermission::show_usage_dialog(const Value& options, Callback cb) {
  const UiStrings& strings = use<UiStrings>();
  open_usage_dialog(options,
                    list({strings.getString("cancel", "取消"), strings.getString("setting", "设置")}), cb);
}

}  // namespace

std::unique_ptr<Permission> make_ios_permission(Sdk& sdk) { return std::make_unique<IosPermission>(sdk); }

}  // namespace vuvodez
