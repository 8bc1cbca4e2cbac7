// The guided flow detects every permission first. Then it either points to the settings, or explains what is
// missing and asks for it one prompt at a time.
#include <string>
#include <vector>

#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/permission_descriptions.h"

namespace vuvodez {
namespace {

// Purpose maps of what one guided request has found so far.
struct Detection {
  size_t pending = 0;
  Value not_allowed = map();
  Value refused = map();
};

class AndroidPermission final : public Permission {
 public:
  using Permission::Permission;

  void detect_permission(std::string_view permission, Callback cb) override {
    ask_about(permission, "DETECT_PERMISSION", cb,
              [](const Value& reply) { return reply["status"] == Value(kHeld); });
  }
  void check_permission_v2(std::string_view permission, Callback cb) override {
    ask_about(permission, "CHECK_PERMISSION_V2", cb,
              [](const Value& reply) { return reply["succ"].truthy(); });
  }
  void check_permission_v3(const Value& options, Callback cb) override;
  void checkPermission(const Value& permission_detail, const Value& cb) override;
  void show_usage_dialog(const Value& options, Callback cb) override {
    open_usage_dialog(options, list({"确定"}), cb);
  }

  void openApplicationSetting() override;
  Value goto_application_settings() override { return calls().invoke("GOTO_APPLICATION_SETTINGS"); }

  bool support_compliance_check() override {
    return calls().sync_command("SUPPORT_COMPLIANCE_CHECK").truthy();
  }
  Value get_requested_permissions() override { return calls().sync_command("GET_REQUESTED_PERMISSIONS"); }

 private:
  void open_settings(Value ext_param) override { calls().sync_command("OPEN_PERMISSION_SETTING", ext_param); }

  void ask_about(std::string_view permission, std::string_view code, const Callback& cb,
                 bool (*is_granted)(const Value& reply));
  void act_on(const Detection& detection, const Callback& cb);
  void guide_to_settings(const Value& refused, const Callback& cb);
  void explain_and_request(const Value& not_allowed, const Callback& cb);
  void request_from(size_t position, const std::vector<std::string>& names, bool all_granted,
                    const Callback& cb);

  HostCalls& calls() { return use<HostCalls>(); }
};

void AndroidPermission::ask_about(std::string_view permission, std::string_view code, const Callback& cb,
                                  bool (*is_granted)(const Value& reply)) {
  // Hosts that predate this permission may always notify.
  if (permission == "notification" && !calls().is_support_function("notification_permission")) {
    cb(true);
    return;
  }
  calls().async_command(code, map({{"permission", permission}}), [cb, is_granted](const Value& reply) {
    cb(is_granted(reply), table_or_empty(reply));
  });
}

void AndroidPermission::check_permission_v3(const Value& options, Callback cb) {
  const Value purposes = purposes_of(options);
  const auto detection = std::make_shared<Detection>();
  detection->pending = purposes.size();
  if (purposes.empty()) return act_on(*detection, cb);

  for (const Value::Entry& entry : purposes.entries()) {
    detect_permission(to_text(entry.key), [this, detection, entry, cb](bool held, const Value& reply) {
      const bool for_good = reply["status"] == Value(kRefusedForGood);
      if (!held) (for_good ? detection->refused : detection->not_allowed).put(entry.key, entry.value);
      if (--detection->pending == 0) act_on(*detection, cb);
    });
  }
}

void AndroidPermission::act_on(const Detection& detection, const Callback& cb) {
  if (!detection.refused.empty()) return guide_to_settings(detection.refused, cb);
  if (!detection.not_allowed.empty()) return explain_and_request(detection.not_allowed, cb);
  cb(true);
}

void AndroidPermission::guide_to_settings(const Value& refused, const Callback& cb) {
  const UiStrings& strings = use<UiStrings>();
  const PermissionPrompt prompt = use<PermissionDescriptions>().permission_default_description(refused);
  const std::string notice = strings.getString(
      "system_deny_permission_des", "系统拒绝应用申请此权限。如需使用功能，请前往系统设置内手动打开此权限。");
  const Value buttons =
      list({strings.getString("cancel", "取消"), strings.getString("goto_system_auth", "前往系统授权")});
  const Value dialog = map({{"title", prompt.title},
                            {"message", concat(notice, "\n\n", prompt.description)},
                            {"buttons", buttons},
                            {"permissions", refused}});
  show_usage_dialog(dialog, [this, refused, cb](int button) {
    if (button == kSettingsButton) openSetting(map({{"forbidden_list", refused}}));
    cb(false, button == kSettingsButton);
  });
}

void AndroidPermission::explain_and_request(const Value& not_allowed, const Callback& cb) {
  std::vector<std::string> names;
  for (const Value::Entry& entry : not_allowed.entries()) names.push_back(to_text(entry.key));
  const Value buttons = list({use<UiStrings>().getString("confirm", "确定")});
  show_usage_dialog(map({{"buttons", buttons}, {"permissions", not_allowed}}),
                    [this, names, cb] { request_from(0, names, true, cb); });
}

void AndroidPermission::request_from(size_t position, const std::vector<std::string>& names, bool all_granted,
                                     const Callback& cb) {
  if (position == names.size()) {
    cb(all_granted);
    return;
  }
  check_permission_v2(names[position], [this, position, names, all_granted, cb](bool granted) {
    use<Log>().plain("check_permission_v3 ", position + 1, "/", names.size(), " ", names[position], ": ",
                     granted);
    request_from(position + 1, names, all_granted && granted, cb);
  });
}

void AndroidPermission::checkPermission(const Value& permission_detail, const Value& cb) {
  calls().async_command("CHECK_PERMISSION", permission_detail, [cb](const Value& reply) {
    if (reply["ret"] == "1") cb["onGrant"].callback()();
    if (reply["ret"] == "0" || !reply.is_table()) cb["onDeny"].callback()();
  });
}

void AndroidPermission::openApplicationSetting() {
  if (!calls().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::OPEN_COMMON_SETTING)) return openSetting();
  calls().sync_command("OPEN_PERMISSION_COMMON_SETTING");
}

}  // namespace

std::unique_ptr<Permission> make_android_permission(Sdk& sdk) {
  return std::make_unique<AndroidPermission>(sdk);
}

}  // namespace vuvodez
