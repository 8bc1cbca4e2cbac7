// `protocal.vuvodez_ov_protocal`: requests to the publishing label's account gateway, which speaks the
// account centre's envelope with a client block of its own, a `game` block, and 1 for success.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class AccountGateway final : public Module {
 public:
  struct SERVICE {
    static constexpr std::string_view REALNAME_INFO_REPORT = "realname.info.report";
  };

  // The application ids of the phones.
  struct APPID {
    static constexpr std::string_view FOR_OV_ANROID = "403";
    static constexpr std::string_view FOR_OV_IOS = "404";
  };

  using Module::Module;

  // The SDK identifier that later requests carry. Nil is refused with a warning.
  void set_si(const Value& si);

  // Any environment but "release" talks to the test deployment.
  void set_env(const Value& env) { is_release_ = env == "release"; }

  // cb(true, data) or cb(false, code, msg), exactly once. An Error for a service that is not listed.
  void post(std::string_view service, const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::string url_of(std::string_view service) const;
  Value game_block(const Value& pkg_info) const;
  Value client_block(const Value& pkg_info) const;
  Value device_block(const Value& pkg_info) const;

  Value si_;
  bool is_release_ = true;
};

}  // namespace vuvodez
