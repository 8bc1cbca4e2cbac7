#include "vuvodez/vendors/ability.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// In the order of the enumeration.
constexpr std::array<std::string_view, 8> kNames{"ACCOUNT",        "PAY",   "SHARE",     "AD", "PUSH",
                                                 "CUSTOM_SERVICE", "STATS", "CHANNEL_AD"};

constexpr RequiredOp kRequired[] = {
    {Ability::kAccount, VendorOp::check_token, "check_token"},
    {Ability::kAccount, VendorOp::merge_info, "merge_info"},
    {Ability::kAccount, VendorOp::simple_token, "simple_token"},
    {Ability::kAccount, VendorOp::login, "login"},
    {Ability::kAccount, VendorOp::logout, "logout"},
    {Ability::kPay, VendorOp::pay, "pay"},
    {Ability::kPay, VendorOp::can_pay, "can_pay"},
    {Ability::kPay, VendorOp::product_list, "product_list"},
    {Ability::kShare, VendorOp::share, "share"},
    {Ability::kShare, VendorOp::is_share_support, "is_share_support"},
    {Ability::kPush, VendorOp::bind_account, "bind_account"},
    {Ability::kPush, VendorOp::bind_player_id, "bind_player_id"},
    {Ability::kPush, VendorOp::bind_server_id, "bind_server_id"},
    {Ability::kPush, VendorOp::set_handlers, "set_handlers"},
    {Ability::kCustomService, VendorOp::show_custom_service, "show_custom_service"},
    {Ability::kStats, VendorOp::commit_event, "commit_event"},
};

}  // namespace

std::string_view name_of(Ability ability) { return kNames[static_cast<size_t>(ability)]; }

std::optional<Ability> ability_named(const Value& name) {
  const auto found = std::find(kNames.begin(), kNames.end(), name.text());
  if (found == kNames.end()) return std::nullopt;
  return static_cast<Ability>(found - kNames.begin());
}

std::optional<std::vector<Ability>> abilities_named(const Value& names) {
  if (!names.is_table()) return std::nullopt;
  std::vector<Ability> abilities;
  for (const Value& name : names.items()) {
    const std::optional<Ability> ability = ability_named(name);
    if (!ability) return std::nullopt;
    abilities.push_back(*ability);
  }
  return abilities;
}

Value ability_table() {
  Value table = map();
  for (std::string_view name : kNames) table.set(name, name);
  return table;
}

std::vector<RequiredOp> required_ops(Ability ability) {
  std::vector<RequiredOp> ops;
  std::copy_if(std::begin(kRequired), std::end(kRequired), std::back_inserter(ops),
               [ability](const RequiredOp& required) { return required.ability == ability; });
  return ops;
}

std::string unimplemented_message(VendorOp op) {
  const RequiredOp* required = std::find_if(std::begin(kRequired), std::end(kRequired),
                                            [op](const RequiredOp& entry) { return entry.op == op; });
  return concat(name_of(required->ability), '/', required->name, " unimplemented");
}

}  // namespace vuvodez
