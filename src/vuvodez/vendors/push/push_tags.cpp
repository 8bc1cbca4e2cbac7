#include "vuvodez/vendors/push/push_tags.h"

#include <utility>

#include "vuvodez/vendors/push/native_push.h"

namespace vuvodez {
namespace {

constexpr char kNotEnteredTag[] = "user:not_logined";
constexpr char kEnteredTag[] = "user:logined";

}  // namespace

PushTags::PushTags(Sdk& sdk)
    : DeviceGroups(sdk, {.log_tag = kOwnPushLogTag,
                         .separator = ':',
                         .stages_key = "PUSH_TOPIC_STORE",
                         .sdk_version_key = "PUSH_LAST_SDK_VERSION",
                         .platform_key = "PUSH_LAST_PLATFORM"}) {}

void PushTags::bind_preset_tags() {
  join_installation_groups();
  join_platform_group();
  bind_frequently_events_topic(LifecycleStage::kActive);
}

void PushTags::bind_not_entered_tag() {
  if (!has_entered()) join(kNotEnteredTag, {});
}

void PushTags::bind_entered_tag() {
  if (has_entered()) return;
  leave(kNotEnteredTag, [this] {
    join(kEnteredTag, [this](bool succ) {
      if (succ) entered_.set("true");
    });
  });
}

void PushTags::join(const std::string& tag, Callback done) {
  use<NativePush>().bind_tag(NativePush::DEVICE_TARGET, list({tag}), {}, std::move(done));
}

void PushTags::leave(const std::string& tag, Callback done) {
  use<NativePush>().unbind_tag(NativePush::DEVICE_TARGET, list({tag}), {}, std::move(done));
}

void PushTags::leave_stages(const std::vector<std::string>& tags, bool /*is_repeat*/) {
  use<NativePush>().unbind_tag(NativePush::DEVICE_TARGET, tags);
}

}  // namespace vuvodez
