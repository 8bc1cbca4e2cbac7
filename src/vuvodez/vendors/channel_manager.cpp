/*
 * Routes the gateway's start-up, login and bind calls to the adapters in the vendor registry, and
 * routes their reports back. init wraps the auth and logout listeners before the registry gets
 * them. For an account-centre vendor, login and bind first leave an auth_attach_info on the
 * vendor; when its report passes the wrapped listener, on_auth hands it to the listener stored
 * there, together with the gateway's. Reports of other vendors go to the gateway unchanged.
 */
#include "vuvodez/vendors/channel_manager.h"

#include <algorithm>
#include <utility>

#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/device_id/device_id.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/user_center_auth.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#channel_manager";
constexpr std::string_view kUserCenterInitAction = "mivo_usercenter_init_end";

bool is_unspecified(const Value& name) { return !name.truthy() || name == "" || name == "auto"; }

}  // namespace

Value VendorChoice::to_value() const {
  // A name without an adapter becomes a nil vendor beside the name, so that the caller can still
  // see which name was used.
  return map({{"vendor_name", vendor_name}, {"vendor", vendor ? vendor->to_value() : Value()}});
}

VendorChoice ChannelManager::get_vendor(const Value& vendor_name, std::optional<Ability> ability) {
  VendorRegistry& registry = use<VendorRegistry>();
  Value name = vendor_name;
  if (is_unspecified(name)) {
    require(ability.has_value(), "vendor_name and ability all unknown");
    const std::vector<std::string> keys = registry.get_native_vendors(*ability);
    const auto fits = [&](const std::string& key) { return supports(key, *ability); };
    const auto umbrella = std::find_if(keys.begin(), keys.end(), &VendorRegistry::is_umbrella);
    // An umbrella that supports the ability wins over the order of the keys. With keys A and U,
    // where U is an umbrella and both support payment, U is chosen although A comes first.
    if (umbrella != keys.end()) name = *umbrella;
    if (umbrella == keys.end() || !fits(*umbrella)) {
      const auto first = std::find_if(keys.begin(), keys.end(), fits);
      if (first != keys.end()) name = *first;
    }
  }
  return {name, registry.get(name.text())};
}

bool ChannelManager::supports(std::string_view key, Ability ability) {
  return is_support_ability(key, {ability});
}

bool ChannelManager::is_support_ability(std::string_view vendor_name, const std::vector<Ability>& abilities) {
  if (vendor_name.empty()) {
    use<Log>().warn(kTag, "is_support_ability: the vendor name is empty");
    return false;
  }
  const Vendor* vendor = use<VendorRegistry>().get(vendor_name);
  // A name without an adapter counts as supporting nothing.
  return vendor && vendor->is_support_ability(abilities);
}

// Gives null both for a key without an adapter and for a vendor that does not use the account
// centre, so callers treat the two alike.
Vendor* ChannelManager::user_center_vendor(std::string_view key) {
  Vendor* vendor = use<VendorRegistry>().get(key);
  return vendor && vendor->use_user_center() ? vendor : nullptr;
}

// Asks every vendor, so that all configured adapters are loaded afterwards.
bool ChannelManager::any_uses_user_center(const Value& vendors) {
  bool any = false;
  for (const Value::Entry& vendor : vendors.entries()) {
    if (user_center_vendor(vendor.key.text())) any = true;
  }
  return any;
}

void ChannelManager::init(const Value& vendors, const Value& listeners, Callback cb) {
  require(listeners.is_table(), "listeners should be table");
  use<DeviceId>().init();
  // Captures by value, because the account centre may answer after init has returned and the
  // tables and cb must still be there.
  const auto init_vendors = [this, vendors, listeners, cb] {
    // Changes the very table that the registry is given next, so it has to come first. When the
    // account centre fails, this is not reached and the caller's listeners stay as they were.
    wrap_listeners(listeners);
    use<VendorRegistry>().init(vendors, listeners, cb);
  };
  if (!any_uses_user_center(vendors)) return init_vendors();

  use<GuestToken>().init();
  use<UserCenter>().init([this, init_vendors, cb](Args result) {
    // On success cb is left to the registry. On failure it is answered here with the centre's own
    // result, and no vendor is initialised.
    if (result[0].truthy()) {
      init_vendors();
      return use<QualityLog>().commit_action_succ_main(kUserCenterInitAction);
    }
    cb.apply(result);
    use<QualityLog>().commit_action_fail_main(kUserCenterInitAction, {}, result[1], result[2]);
  });
}

void ChannelManager::wrap_listeners(const Value& listeners) {
  // Fetched before the member is replaced; read afterwards it would be the wrapper, which would
  // then call itself. The same holds for the logout listener below.
  const Callback auth_listener = listeners["auth_listener"].callback();
  listeners.set("auth_listener",
                Callback([this, auth_listener](const std::string& key, const Value& succ, Args report) {
                  on_auth(auth_listener, key, succ, report);
                }));

  const Callback logout_listener = listeners["logout_listener"].callback();
  listeners.set("logout_listener",
                Callback([this, logout_listener](const std::string& key, const Value& ext) {
                  // The account centre is told first, so its logout has already been called when
                  // the gateway's listener runs.
                  if (user_center_vendor(key)) use<UserCenter>().logout();
                  logout_listener(key, ext);
                }));
}

void ChannelManager::on_auth(const Callback& gateway_listener, const std::string& key, const Value& succ,
                             Args report) {
  const Vendor* vendor = user_center_vendor(key);
  if (!vendor) {
    // Puts the key and succ back in front of the remaining arguments. A report (true, user, ext)
    // from the vendor K reaches the gateway as (K, true, user, ext).
    Values unchanged{key, succ};
    unchanged.append(report);
    gateway_listener.apply(unchanged);
    return;
  }
  // A vendor may report before any login or bind has left its attach info; an empty record then
  // stands in. A report for which no listener is stored ends below as a failure, even if succ was
  // true.
  const AuthAttachInfo attached = vendor->auth_attach_info.value_or(AuthAttachInfo());
  if (attached.auth_result_listener) {
    attached.auth_result_listener(succ, key, gateway_listener, report[0], report[1]);
    return;
  }
  const std::string msg =
      concat("no result listener, vendor_name:", key, ", auth_biz_type:", attached.auth_biz_type);
  use<Log>().warn(kTag, msg);
  gateway_listener(key, false, map({{"code", OFFICIAL_ERR_CODES::CODE_PARAM_INVALID}, {"msg", msg}}));
}

void ChannelManager::login(std::string_view vendor_name, const Value& ext) {
  Vendor* vendor = use<VendorRegistry>().get(vendor_name);
  if (!vendor) return;
  // Has to be in place before login is called, since a vendor may report from inside it, as
  // BridgeLoginVendor does on Windows when it refuses a sign-in.
  if (vendor->use_user_center()) vendor->auth_attach_info = use<UserCenterAuth>().expect_login(ext);
  vendor->login(ext);
}

void ChannelManager::login_with_challenge_info(const Value& challenge_info) {
  if (challenge_info.truthy()) use<UserCenterAuth>().resume_login(challenge_info);
}

void ChannelManager::bind(std::string_view vendor_name, Callback cb) {
  Vendor* vendor = use<VendorRegistry>().get(vendor_name);
  if (!vendor) return;
  if (vendor->use_user_center()) vendor->auth_attach_info = use<UserCenterAuth>().expect_bind(std::move(cb));
  if (!vendor->has(VendorOp::bind) || !vendor->has(VendorOp::bind_logout)) return;
  // Signing out first lets the player pick another account.
  vendor->bind_logout([vendor] { vendor->login({}); });
}

void ChannelManager::get_bind_info(Callback cb) { use<UserCenterAuth>().get_bind_info(std::move(cb)); }

void ChannelManager::open_user_center(std::string_view vendor_name) {
  if (Vendor* vendor = use<VendorRegistry>().get(vendor_name)) vendor->open_user_center();
}

void ChannelManager::open_userinfo_completion(std::string_view vendor_name, Callback cb) {
  if (Vendor* vendor = use<VendorRegistry>().get(vendor_name)) vendor->open_userinfo_completion(cb);
}

void ChannelManager::describe(Exports& exports) {
  exports.function("get_vendor", [this](const Value& name, const Value& ability_name) {
    const std::optional<Ability> ability = ability_named(ability_name);
    // An unknown ability name is an error only when a vendor must be chosen by it. Beside a given
    // vendor name it is ignored.
    if (is_unspecified(name) && ability_name.truthy() && !ability) fail(concat(ability_name, " not found"));
    return get_vendor(name, ability);
  });
  exports.function("is_support_ability", [this](const Value& name, const Value& ability_names) {
    const std::optional<std::vector<Ability>> abilities = abilities_named(ability_names);
    // Ability names that yield no list give false and not an error.
    return abilities && is_support_ability(name.text(), *abilities);
  });
  exports.function("init", &ChannelManager::init);
  exports.function("login", [this](const Value& name, const Value& ext) { login(name.text(), ext); });
  exports.function("login_with_challenge_info", &ChannelManager::login_with_challenge_info);
  exports.function("bind", [this](const Value& name, Callback cb) { bind(name.text(), std::move(cb)); });
  exports.function("get_bind_info", &ChannelManager::get_bind_info);
  exports.function("open_user_center", [this](const Value& name) { open_user_center(name.text()); });
  exports.function("open_userinfo_completion", [this](const Value& name, Callback cb) {
    open_userinfo_completion(name.text(), std::move(cb));
  });
}

}  // namespace vuvodez
