// `user_center.vuvodez_usercenter`: the client of the overseas account centre, which exchanges an outside
// sign-in for its own token and user record. It keeps one user per region, in memory only. A sign-in ends
// with its attempt and a bind with its account: a reply after that keeps no user, and the caller hears the
// cut-off (false, 7000002, "<operation> cut off by logout") at a later tick instead.
#pragma once

#include <map>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class UserCenter final : public Module {
 public:
  // The server's failure codes that callers act on. The client's own are USER_CENTER_ERROR_CODES.
  static constexpr int ERR_ULTO_ROLE_BIND_CONFLICT = 2001000;  // A guest's device, and an unbound account.
  static constexpr int ERR_TOKEN_INVALID = 4001101;
  static constexpr int ERR_TOKEN_EXPIRED = 4001102;
  static constexpr int ERR_THIRD_PART_TOKEN_FAILED = 4001103;
  static constexpr int ERR_ACCOUNT_NEED_MIGRATED = 4002007;
  static constexpr int ERR_SERVER_THIRD_PART = 5000004;
  static constexpr int ERR_NEED_CHALLENGE = 5000014;
  static constexpr int ERR_CHALLENGE_FAIL = 5000015;

  using Module::Module;
  void load() override;

  // Takes the service addresses from the CDN entry, follows region changes, and checks the configuration. On
  // success it publishes "user_center_init_success" with {first_launch}. cb(true) or cb(false, code, msg).
  void init(Callback cb);
  // The configuration check alone, which fills SystemConfig and may bring a new si.
  void request_system_config(Callback cb);
  // Hands the stored si to the protocol.
  void init_si();
  // The stored si, or "".
  std::string get_si();

  // cb(true, user) once the real-name check has passed, or cb(false, code, msg, data). For
  // ERR_ACCOUNT_NEED_MIGRATED the data is the migrate token, which comes from `ext.pass_ext.migrate_token`.
  void login(const Value& vendor_name, const Value& third_party_token, const Value& ulto_token,
             const Value& is_create, const Value& challenge_info, const Value& ext, Callback cb);
  // Binds the sign-in to the current account, or to the guest. cb(true, user) or cb(false, code, msg).
  void bind(const Value& ulto_token, const Value& vendor_name, const Value& third_party_token, Callback cb);
  // cb(true, {vendor key: bind entry}) or cb(false, code, msg).
  void get_bind_info(Callback cb);
  // Forgets the user of every region.
  void logout() { users_.clear(); }

  // A deep copy of the current region's user {token, mivoId, openId, isPga, ...}; empty when there is none.
  Value user_info() const;
  void async_user_info(Callback cb) const { cb(user_info()); }

  void set_limit_data_usage(const Value& enable);

  void describe(Exports& exports) override;

 private:
  Value apply_cdn_entry();
  void on_region_changed(const Value& region);
  void apply_system_config(const Value& data);
  std::string region() const;
  Value current_user() const;
  Value keep_user(const Value& data);
  void check_real_name(const Value& user, Callback cb);
  Value by_vendor(const Value& bind_list) const;
  Callback within_scope(std::string_view operation, SessionScope::Bound bound, const Callback& cb,
                        Callback on_reply);

  LazyKeyStore system_config_{sdk(), "SYSTEM_CONFIG", {.is_json = true, .permanent = false}};
  LazyKeyStore config_check_time_{sdk(), "CONFIG_CHECK_TIME", {.permanent = false}};
  LazyKeyStore si_{sdk(), "si"};
  bool first_launch_ = false;
  std::map<std::string, Value> users_;  // By region.
  Callback region_handler_ = [this](const Value& region) { on_region_changed(region); };
};

}  // namespace vuvodez
