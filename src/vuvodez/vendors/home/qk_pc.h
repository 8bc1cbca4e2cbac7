// `vendors.qk_pc`: the PC login through the label's account-centre page and the platform's account login.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"
#include "vuvodez/vendors/vendor_options.h"

namespace vuvodez {

class QkPc final : public Module {
 public:
  using Module::Module;

  // Takes the logout listener of the options; cb(true) when given.
  void init(const VendorOptions& opt, const Callback& cb);
  // Whether the package is for the label's official channel.
  bool is_official_channel_id();
};

}  // namespace vuvodez
