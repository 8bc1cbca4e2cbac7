// `social.vuvodez_social`: shares and invites through outside apps.
#pragma once

#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// Whether the name is a member of SHARE_PLATFORM.
// TODO(channels): the other share targets.
inline bool is_share_platform(std::string_view name) { return name == "system_share"; }

class Social final : public Module {
 public:
  using Module::Module;

  // (platform, param, callback): callback(true[, body]) or callback(false, code, msg).
  Hookable<void(Value, Value, Callback)> share{this, &Social::do_share};

 private:
  // TODO(channels): hand the share to its vendor.
  void do_share(Value platform, Value param, Callback callback) {
    callback(false, SHARE::CODE_PLATFORM_NOT_SUPPORT, "not support");
  }
};

}  // namespace vuvodez
