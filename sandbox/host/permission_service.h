// The permissions of a phone, and the player who answers the system's prompts. At first none is held, and the
// player grants whatever is asked. Names are the host's: "android.permission.CAMERA", or "camera" on iOS.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class PermissionService final : public HostService {
 public:
  static constexpr int kHeld = 1, kNotHeld = 0, kRefusedForGood = -1;

  using HostService::HostService;
  void install() override;

  int status(const std::string& name) const;
  void set_status(const std::string& name, int status) { statuses_[name] = status; }
  void refuse_prompts(bool refuse = true) { refuses_prompts_ = refuse; }

  // The names for which the system has prompted.
  const std::vector<std::string>& prompts() const { return prompts_; }

  // What the Android package declares.
  std::vector<std::string> declared = {"android.permission.CAMERA", "android.permission.RECORD_AUDIO"};

 private:
  void install_android();
  void install_ios();
  bool request(const std::string& name);

  std::map<std::string, int> statuses_;
  std::vector<std::string> prompts_;
  bool refuses_prompts_ = false;
};

}  // namespace vuvodez::sandbox
