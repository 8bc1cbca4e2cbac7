// The tags "kind:value" that the own push vendor puts on the device. One that fails is bound at its next
// trigger.
#pragma once

#include <string>
#include <vector>

#include "vuvodez/vendors/push/device_groups.h"

namespace vuvodez {

class PushTags final : public DeviceGroups {
 public:
  explicit PushTags(Sdk& sdk);

  // The package name, OS, SDK version and product, and the first lifecycle stage.
  void bind_preset_tags();

  // A device carries "user:not_logined" until it first enters a game, and "user:logined" for ever after.
  void bind_not_entered_tag();
  void bind_entered_tag();

 private:
  void join(const std::string& tag, Callback done) override;
  void leave(const std::string& tag, Callback done) override;
  void leave_stages(const std::vector<std::string>& tags, bool is_repeat) override;
  bool has_entered() { return entered_.get() == "true"; }

  LazyKeyStore entered_{sdk(), "SAVE_ENTER_GAME_TAG", {.permanent = false}};
};

}  // namespace vuvodez
