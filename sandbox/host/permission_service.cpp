/*
 * Answers the SDK's permission calls from one table of statuses. Detecting a permission only reads
 * the table, whereas checking goes through request(), which may prompt and thereby change it.
 * Android and iOS register the same logic under their own names and reply formats; Windows
 * registers nothing.
 */
#include "sandbox/host/permission_service.h"

#include "sandbox/host/json_argument.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {

void PermissionService::install() {
  if (host_.os() == Os::kAndroid) install_android();
  if (host_.os() == Os::kIos) install_ios();
}

void PermissionService::install_android() {
  host_.set_feature("notification_permission", true);
  host_.set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::OPEN_COMMON_SETTING, true);

  host_.async_command("DETECT_PERMISSION", [this](const Command& command, Reply reply) {
    reply.json(map({{"status", status(command.text("permission"))}}));
  });
  host_.async_command("CHECK_PERMISSION_V2", [this](const Command& command, Reply reply) {
    reply.json(map({{"succ", request(command.text("permission"))}}));
  });
  host_.async_command("CHECK_PERMISSION", [this](const Command& command, Reply reply) {
    bool granted = true;
    // request() stands before `granted` so that each name is asked for, even after a refusal; the
    // other order would skip the rest. An empty list counts as granted.
    for (const Value& name : command.table("permissions").items()) granted = request(name.text()) && granted;
    reply.json(map({{"ret", granted ? "1" : "0"}}));
  });
  host_.sync_command("GET_REQUESTED_PERMISSIONS", [this](const Command&) {
    return map({{"value", declared}});
  });

  // These commands report success without changing any status.
  const auto yes = [](const Command&) { return true; };
  host_.sync_command("SUPPORT_COMPLIANCE_CHECK", yes);
  host_.sync_command("OPEN_PERMISSION_SETTING", yes);
  host_.sync_command("OPEN_PERMISSION_COMMON_SETTING", yes);
  host_.invoke_command("GOTO_APPLICATION_SETTINGS", yes);
}

void PermissionService::install_ios() {
  host_.async_function("detect_permission", [this](Reply reply, const std::string& name) {
    reply.values({map({{"status", status(name)}})});
  });
  host_.async_function("check_permission_v2", [this](Reply reply, std::string_view params) {
    reply.json(map({{"succ", request(record_argument(params)["permission"].text())}}));
  });
  host_.sync_function("support_compliance_check", [] { return true; });
}

int PermissionService::status(const std::string& name) const {
  const auto found = statuses_.find(name);
  return found == statuses_.end() ? kNotHeld : found->second;
}

bool PermissionService::request(const std::string& name) {
  // Prompts only for a permission that is neither held nor refused for good. A refused prompt
  // leaves the status alone, so the next request prompts again and adds the name to prompts_ once
  // more.
  if (status(name) != kHeld && status(name) != kRefusedForGood) {
    prompts_.push_back(name);
    if (!refuses_prompts_) set_status(name, kHeld);
  }
  return status(name) == kHeld;
}

}  // namespace vuvodez::sandbox
