// What a vendor can be asked to do, and the operations that an adapter may define for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

// kChannelAd only labels packaged native SDKs; no adapter declares it.
enum class Ability { kAccount, kPay, kShare, kAd, kPush, kCustomService, kStats, kChannelAd };

// The overridable methods of Vendor, under the same names.
enum class VendorOp {
  // Required by an ability.
  check_token,
  merge_info,
  simple_token,
  login,
  logout,
  pay,
  can_pay,
  product_list,
  share,
  is_share_support,
  bind_account,
  bind_player_id,
  bind_server_id,
  set_handlers,
  show_custom_service,
  commit_event,
  // Optional.
  init,
  exit,
  login_fail,
  get_product_list,
  vendor_channel,
  skip_qv_order,
  skip_official_order,
  use_user_center,
  open_user_center,
  open_userinfo_completion,
  bind,
  bind_logout,
  get_umbrella_vendors,
  can_auto_login,
  get_auth_code,
  show_continue_login,
  check_args,
  get_auth_info,
};

class VendorOps {
 public:
  constexpr bool has(VendorOp op) const { return (bits_ & bit(op)) != 0; }
  constexpr void add(VendorOp op) { bits_ |= bit(op); }
  constexpr void add(VendorOps others) { bits_ |= others.bits_; }

 private:
  static constexpr uint64_t bit(VendorOp op) { return uint64_t{1} << static_cast<int>(op); }
  uint64_t bits_ = 0;
};

struct RequiredOp {
  Ability ability;
  VendorOp op;
  std::string_view name;
};

// "ACCOUNT", "PAY", ...
std::string_view name_of(Ability ability);
std::optional<Ability> ability_named(const Value& name);
// Nothing when one of the names is unknown.
std::optional<std::vector<Ability>> abilities_named(const Value& names);
// `ABILITY`: every name under itself.
Value ability_table();

std::vector<RequiredOp> required_ops(Ability ability);
// Such as "PAY/pay unimplemented". The operation must be a required one.
std::string unimplemented_message(VendorOp op);

}  // namespace vuvodez
