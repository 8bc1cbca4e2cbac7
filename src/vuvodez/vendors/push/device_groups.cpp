#include "vuvodez/vendors/push/device_groups.h"

#include <array>

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/vendors/push/push_service.h"

namespace vuvodez {
namespace {

using PUSH_ERROR_CORE::PUSH_BIND_FAIL;
using PUSH_ERROR_CORE::PUSH_ERROR_PARAMS;

constexpr std::string_view kStageKind = "frequently_events";
constexpr std::string_view ACTIVE = "active";
constexpr std::string_view ACCOUNTID_REGISTER = "accountid_register";
constexpr std::string_view PLAYER_CREATE = "player_create";
// By LifecycleStage.
constexpr std::array kStageNames{ACTIVE, ACCOUNTID_REGISTER, PLAYER_CREATE};

Callback reporting(std::string_view operation, const std::string& group, const Callback& cb) {
  return [operation, group, cb](bool succ) {
    return succ ? cb(true, group)
                : cb(false, PUSH_BIND_FAIL, concat(operation, " custom_tag fail, tag = ", group));
  };
}

}  // namespace

DeviceGroups::DeviceGroups(Sdk& sdk, const Names& names)
    : Module(sdk),
      log_tag_(names.log_tag),
      separator_(names.separator),
      stages_(sdk, names.stages_key, {.is_json = true, .permanent = false}),
      last_sdk_version_(sdk, names.sdk_version_key, {.permanent = false}),
      last_platform_(sdk, names.platform_key, {.permanent = false}) {}

std::string DeviceGroups::group(std::string_view kind, const Value& value) const {
  return concat(kind, separator_, value);
}

void DeviceGroups::join_installation_groups() {
  if (const Value package = use<Sysinfo>().package_name(); package.has_text())
    join(group("package_name", package), {});
  join(group("os", name_of(os())), {});

  const Value version = use<PackageMeta>().get_sdk_version_name(kNativeSdkName);
  if (!version.has_text())
    return use<Log>().debug(log_tag_, "bind_sdk_version_topic, but vuvodez_version is nil");
  replace("sdk_version", version.text(), last_sdk_version_);
}

void DeviceGroups::join_platform_group() {
  if (const std::string product = use<Profile>().product_code(); !product.empty())
    replace("platform", product, last_platform_);
}

void DeviceGroups::replace(std::string_view kind, const std::string& value, LazyKeyStore& last) {
  if (const Value old = last.get(); old.has_text() && old != value) {
    const std::string outdated = group(kind, old);
    leave(outdated, [this, &last, old, outdated](bool succ) {
      if (!succ) return use<Log>().debug(log_tag_, "unbind ", outdated, " failed!");
      if (last.get() == old) last.set("");  // The new group's answer may have come first.
    });
  }
  join(group(kind, value), [&last, value](bool succ) {
    if (succ) last.set(value);
  });
}

void DeviceGroups::bind_frequently_events_topic(LifecycleStage stage) {
  const auto position = static_cast<size_t>(stage);
  const std::string_view name = kStageNames[position];
  const bool is_repeat = stages_.get().has(name);
  if (is_repeat)
    use<Log>().debug(log_tag_,
                     "already bind this event_name before, can only bind once, event_name = ", name);

  std::vector<std::string> earlier;
  for (size_t i = 0; i < position; ++i) earlier.push_back(group(kStageKind, kStageNames[i]));
  if (!earlier.empty()) leave_stages(earlier, is_repeat);
  if (is_repeat) return;

  join(group(kStageKind, name), [this, name](bool succ) {
    use<Log>().debug(log_tag_, "bind frequently_events_topic ", succ ? "success" : "failed",
                     ", event_name = ", name);
    if (!succ) return;
    const Value reached = table_or_empty(stages_.get());
    reached.set(name, name);
    stages_.set(reached);
  });
}

// A refusal answers at the next tick, as the binding's own answer comes later.
bool DeviceGroups::check_custom_tag(const Value& type, const Value& tag, const Callback& cb) {
  const auto refuse = [this, &cb](std::string_view message) {
    use<HostCalls>().answer_later(cb, {false, PUSH_ERROR_PARAMS, message});
    return false;
  };
  if (!type.is_text() || !tag.is_text()) return refuse("type or tag should not be nil");
  if (type.text().size() > TYPE_LEN_LIMIT || tag.text().size() > TYPE_TAG_LIMIT)
    return refuse("the length is not supported.(need: #type <= 40 and #tag <= 80)");
  return true;
}

void DeviceGroups::bind_custom_tag(const Value& type, const Value& tag, const Callback& cb) {
  if (!check_custom_tag(type, tag, cb)) return;
  const std::string name = group(type.text(), tag);
  use<PushService>().check_tags(type.text(), tag.text(),
                                [this, name, cb](bool succ, const Value& code, const Value& message) {
                                  if (succ) return join(name, reporting("bind", name, cb));
                                  cb(false, code, message);
                                });
}

void DeviceGroups::unbind_custom_tag(const Value& type, const Value& tag, const Callback& cb) {
  if (!check_custom_tag(type, tag, cb)) return;
  const std::string name = group(type.text(), tag);
  leave(name, reporting("unbind", name, cb));
}

void DeviceGroups::describe(Exports& exports) {
  exports.constant("FREQUENTLY_EVENTS", map({VUVODEZ_NAMED(ACTIVE), VUVODEZ_NAMED(ACCOUNTID_REGISTER),
                                             VUVODEZ_NAMED(PLAYER_CREATE)}));
  exports.function("bind_custom_tag", &DeviceGroups::bind_custom_tag);
  exports.function("unbind_custom_tag", &DeviceGroups::unbind_custom_tag);
}

}  // namespace vuvodez
