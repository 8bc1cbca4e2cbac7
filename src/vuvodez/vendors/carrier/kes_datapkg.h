// `vendors.kes_datapkg`: the carrier SDK's one-tap phone authentication and free-data packages.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_game): the carrier SDK itself; until then no carrier is known and every login fails.
class KesDataPkg final : public Module {
 public:
  // The login type of the one-tap phone authentication.
  static constexpr std::string_view AUTH_VENDOR_NAME = "PHONE_AUTH";

  using Module::Module;

  // cb(true, token, "") or cb(false, code, message).
  void login(const Value& ext, Callback cb);
  // The SIM carrier's name; nil when there is none.
  Value get_current_carrier_name() { return {}; }
};

}  // namespace vuvodez
