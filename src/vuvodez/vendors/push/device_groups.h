// The groups by which the push service addresses devices: tags at the own push SDK, topics at the
// cloud-messaging SDK. A group is named by a kind and a value. This is what the two have in common.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace PUSH_ERROR_CORE {
inline constexpr int PUSH_BIND_SUC = 74003001;  // Never reported: success is `true`.
inline constexpr int PUSH_ERROR_PARAMS = 74003002;
inline constexpr int PUSH_BIND_FAIL = 74003003;
}  // namespace PUSH_ERROR_CORE

// How far the player has come on this installation, in order.
enum class LifecycleStage { kActive, kAccountRegistered, kPlayerCreated };

class DeviceGroups : public Module {
 public:
  // In bytes. Joined, the two stay within the service's limit of 128.
  static constexpr size_t TYPE_LEN_LIMIT = 40, TYPE_TAG_LIMIT = 80;

  // Leaves the groups of the earlier stages. The stage's own is joined once per installation.
  void bind_frequently_events_topic(LifecycleStage stage);

  // Both answer cb(true, the group's name) or cb(false, code, message). Only a tag that the push service
  // confirms is bound.
  void bind_custom_tag(const Value& type, const Value& tag, const Callback& cb);
  void unbind_custom_tag(const Value& type, const Value& tag, const Callback& cb);

  void describe(Exports& exports) override;

 protected:
  struct Names {
    std::string_view log_tag;
    char separator;
    std::string stages_key, sdk_version_key, platform_key;
  };
  DeviceGroups(Sdk& sdk, const Names& names);

  // Each answers done(succ), unless the host never answers.
  virtual void join(const std::string& group, Callback done) = 0;
  virtual void leave(const std::string& group, Callback done) = 0;
  // `is_repeat` says that the stage which follows these was joined before.
  virtual void leave_stages(const std::vector<std::string>& groups, bool is_repeat) = 0;

  std::string group(std::string_view kind, const Value& value) const;

  // The package name, the OS and the SDK version.
  void join_installation_groups();
  void join_platform_group();

 private:
  void replace(std::string_view kind, const std::string& value, LazyKeyStore& last);
  bool check_custom_tag(const Value& type, const Value& tag, const Callback& cb);

  std::string_view log_tag_;
  char separator_;
  LazyKeyStore stages_, last_sdk_version_, last_platform_;
};

}  // namespace vuvodez
