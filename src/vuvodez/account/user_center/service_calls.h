// `user_center.usercenter_api`: one call per account-centre api. Each answers cb(true, data) or cb(false,
// code, msg, data); the configuration, bind and bind-list calls leave the data of a failure out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class UserCenterApi final : public Module {
 public:
  using Module::Module;

  void usercenter_system_config_check(const Value& config_check_time, Callback cb);
  // An empty `migrate_token` is not sent.
  void usercenter_login(const Value& third_party_type, const Value& third_party_token,
                        const Value& ulto_token, const Value& migrate_token, const Value& is_create,
                        const Value& risk, Callback cb);
  void usercenter_bind_list(const Value& token, Callback cb);
  void usercenter_bind(const Value& token, const Value& ulto_token, const Value& third_party_type,
                       const Value& third_party_token, Callback cb);
  void usercenter_check_version_update(const Value& params, Callback cb);
  void get_user_ip_info(Callback cb = {});

  // At the edge service.
  void get_remain_time(const Value& token, const Value& scene, Callback cb);
  void get_pre_order_status(const Value& platform, const Value& items, Callback cb);

  // At the home market's fixed bases, of which only the environment "debug" has its own.
  void user_center_heartbeat(const Value& params, Callback cb);
  void user_center_replace_ptoken(const Value& params, Callback cb);
  // Overrides the SDK's environment for those two calls.
  void set_env(std::optional<std::string> env);

  void describe(Exports& exports) override;

 private:
  bool uses_debug_bases() const;
  void post_below(std::string_view base, std::string_view api, const Value& params, Callback cb);

  std::optional<std::string> env_;
};

}  // namespace vuvodez
