#include "vuvodez/vendors/vendor.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

[[noreturn]] void unimplemented(VendorOp op) { fail(unimplemented_message(op)); }

Value methods_of(const Value& ability_name) {
  const std::optional<Ability> ability = ability_named(ability_name);
  if (!ability || ability == Ability::kChannelAd) return {};
  Value names = list();
  for (const RequiredOp& required : required_ops(*ability)) names.push(required.name);
  return names;
}

}  // namespace

Vendor::Vendor(Sdk& sdk, std::string type_name, VendorOps operations, std::vector<Ability> abilities)
    : Module(sdk), type_name_(std::move(type_name)), operations_(operations) {
  is_implemented(std::move(abilities));
}

Vendor::~Vendor() = default;

void Vendor::is_implemented(std::vector<Ability> abilities) {
  abilities_ = std::move(abilities);
  for (Ability ability : abilities_) {
    for (const RequiredOp& required : required_ops(ability)) {
      if (!has(required.op)) fail(concat("vendor ", type_name_, ": ", unimplemented_message(required.op)));
    }
  }
}

bool Vendor::supports(Ability ability) const {
  const std::vector<RequiredOp> ops = required_ops(ability);
  return std::all_of(ops.begin(), ops.end(), [this](const RequiredOp& required) { return has(required.op); });
}

bool Vendor::is_support_ability(const std::vector<Ability>& abilities) const {
  return std::all_of(abilities.begin(), abilities.end(),
                     [this](Ability ability) { return supports(ability); });
}

Value Vendor::merge_helper(const Value& a, const Value& b) {
  Value merged = map();
  merged.update(a);
  merged.update(b);
  return merged;
}

void Vendor::check_token(const Value&, const Value&) { unimplemented(VendorOp::check_token); }
Value Vendor::merge_info(const Value&, const Value&) { unimplemented(VendorOp::merge_info); }
bool Vendor::simple_token() { unimplemented(VendorOp::simple_token); }
void Vendor::login(const Value&) { unimplemented(VendorOp::login); }
void Vendor::logout(const Value&) { unimplemented(VendorOp::logout); }
void Vendor::pay(const Value&, const Value&, const Value&, const Value&, const Value&) {
  unimplemented(VendorOp::pay);
}
bool Vendor::can_pay() { unimplemented(VendorOp::can_pay); }
Value Vendor::product_list() { unimplemented(VendorOp::product_list); }
void Vendor::share(const Value&, const Value&, const Callback&) { unimplemented(VendorOp::share); }
bool Vendor::is_share_support() { unimplemented(VendorOp::is_share_support); }
void Vendor::bind_account(const Value&) { unimplemented(VendorOp::bind_account); }
void Vendor::bind_player_id(const Value&) { unimplemented(VendorOp::bind_player_id); }
void Vendor::bind_server_id(const Value&) { unimplemented(VendorOp::bind_server_id); }
void Vendor::set_handlers(const Value&) { unimplemented(VendorOp::set_handlers); }
void Vendor::show_custom_service(const Value&, const Callback&) {
  unimplemented(VendorOp::show_custom_service);
}
void Vendor::commit_event(const Value&, const Value&, const Value&) { unimplemented(VendorOp::commit_event); }

void Vendor::init(const VendorOptions&, const Callback&) {}
void Vendor::exit() {}
bool Vendor::login_fail(const Value&, const Value&, const Callback&) { return false; }
void Vendor::get_product_list(const Callback&) {}
Value Vendor::vendor_channel() { return {}; }
bool Vendor::skip_qv_order() { return false; }
bool Vendor::skip_official_order() { return false; }
bool Vendor::use_user_center() { return false; }
void Vendor::open_user_center() {}
void Vendor::open_userinfo_completion(const Callback&) {}
void Vendor::bind(const Callback&) {}
void Vendor::bind_logout(const Callback&) {}
VendorList Vendor::get_umbrella_vendors(const Value&) { return {}; }
bool Vendor::can_auto_login() { return true; }
void Vendor::get_auth_code(const Callback&, const Value&) {}
bool Vendor::show_continue_login() { return false; }
Value Vendor::check_args(const Value&) { return {}; }
Value Vendor::get_auth_info() { return {}; }

Value Vendor::to_value() {
  constexpr std::string_view kGroup = "adapter";
  ExportTable table;
  Exports(table, "", this).group(kGroup).include(*this);
  if (exported_.is_nil()) exported_ = map();
  exported_.update(table.variable(kGroup));
  return exported_;
}

void Vendor::describe_class(Exports& exports) {
  exports.constant("ABILITY", ability_table());
  exports.function("get_methods", &methods_of);
  exports.function("merge_helper", &merge_helper);
}

void Vendor::describe(Exports& exports) {
  describe_class(exports);
  Value declared = list();
  for (Ability ability : abilities_) declared.push(name_of(ability));
  if (!declared.empty()) exports.constant("ability", declared);
  exports.function("is_support_ability", [this](const Value& names) {
    const std::optional<std::vector<Ability>> abilities = abilities_named(names);
    return abilities && is_support_ability(*abilities);
  });
  describe_required(exports);
  describe_optional(exports);
}

void Vendor::describe_required(Exports& exports) {
  exports.function("check_token", &Vendor::check_token);
  exports.function("merge_info", &Vendor::merge_info);
  exports.function("simple_token", &Vendor::simple_token);
  exports.function("login", &Vendor::login);
  exports.function("logout", &Vendor::logout);
  exports.function("pay", &Vendor::pay);
  exports.function("can_pay", &Vendor::can_pay);
  exports.function("product_list", &Vendor::product_list);
  exports.function("share", &Vendor::share);
  exports.function("is_share_support", &Vendor::is_share_support);
  exports.function("bind_account", &Vendor::bind_account);
  exports.function("bind_player_id", &Vendor::bind_player_id);
  exports.function("bind_server_id", &Vendor::bind_server_id);
  exports.function("set_handlers", &Vendor::set_handlers);
  exports.function("show_custom_service", &Vendor::show_custom_service);
  exports.function("commit_event", &Vendor::commit_event);
}

void Vendor::describe_optional(Exports& exports) {
  const auto offer = [&](VendorOp op, std::string_view name, auto function) {
    if (has(op)) exports.function(name, function);
  };
  offer(VendorOp::init, "init",
        [this](const Value& opt, const Callback& cb) { init(VendorOptions(table_or_empty(opt)), cb); });
  offer(VendorOp::get_umbrella_vendors, "get_umbrella_vendors",
        [this](const Value& vendors) { return by_key(get_umbrella_vendors(vendors)); });
  offer(VendorOp::exit, "exit", &Vendor::exit);
  offer(VendorOp::login_fail, "login_fail", &Vendor::login_fail);
  offer(VendorOp::get_product_list, "get_product_list", &Vendor::get_product_list);
  offer(VendorOp::vendor_channel, "vendor_channel", &Vendor::vendor_channel);
  offer(VendorOp::skip_qv_order, "skip_qv_order", &Vendor::skip_qv_order);
  offer(VendorOp::skip_official_order, "skip_official_order", &Vendor::skip_official_order);
  offer(VendorOp::use_user_center, "use_user_center", &Vendor::use_user_center);
  offer(VendorOp::open_user_center, "open_user_center", &Vendor::open_user_center);
  offer(VendorOp::open_userinfo_completion, "open_userinfo_completion", &Vendor::open_userinfo_completion);
  offer(VendorOp::bind, "bind", &Vendor::bind);
  offer(VendorOp::bind_logout, "bind_logout", &Vendor::bind_logout);
  offer(VendorOp::can_auto_login, "can_auto_login", &Vendor::can_auto_login);
  offer(VendorOp::get_auth_code, "get_auth_code", &Vendor::get_auth_code);
  offer(VendorOp::show_continue_login, "show_continue_login", &Vendor::show_continue_login);
  offer(VendorOp::check_args, "check_args", &Vendor::check_args);
  offer(VendorOp::get_auth_info, "get_auth_info", &Vendor::get_auth_info);
}

Value by_key(const VendorList& vendors) {
  Value adapters = map();
  for (const auto& [key, vendor] : vendors) adapters.set(key, vendor->to_value());
  return adapters;
}

void AccountVendor::check_token(const Value&, const Value&) { login({}); }

Value AccountVendor::merge_info(const Value& login_info, const Value& gateway_info) {
  return merge_helper(login_info, gateway_info);
}

bool AccountVendor::simple_token() { return false; }

}  // namespace vuvodez
