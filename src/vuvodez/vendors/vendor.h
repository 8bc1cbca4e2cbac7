// The base of every adapter that connects the SDK to an outside SDK, a store or an account service.
//
//   class Facebook final : public AccountVendor {
//    public:
//     explicit Facebook(Sdk& sdk) : AccountVendor(sdk, "FB", operations_of<Facebook>(), {Ability::kAccount})
//     {} void init(const VendorOptions& opt, const Callback& cb) override;
//     ...
//
// An adapter "has" the operations that it overrides, whichever abilities it declares. It is a module like any
// other, and reports results through the listeners of the options that its `init` received.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/vendors/ability.h"
#include "vuvodez/vendors/vendor_options.h"

namespace vuvodez {

class Vendor;

// Vendor keys with their adapters.
using VendorList = std::vector<std::pair<std::string, Vendor*>>;
// The same for a caller by name.
Value by_key(const VendorList& vendors);

// What the channel manager leaves on an adapter before a login or bind through the account centre.
struct AuthAttachInfo {
  std::string auth_biz_type;      // "login" or "bind".
  Callback auth_result_listener;  // (succ, vendor key, the gateway's auth listener, the adapter's report...).
};

class Vendor : public Module {
 public:
  // An Error when an operation of a declared ability is missing.
  Vendor(Sdk& sdk, std::string type_name, VendorOps operations, std::vector<Ability> abilities = {});
  ~Vendor() override;

  const std::string& type_name() const { return type_name_; }
  // The declared abilities.
  const std::vector<Ability>& ability() const { return abilities_; }
  VendorOps operations() const { return operations_; }
  bool has(VendorOp op) const { return operations_.has(op); }

  // Whether it has every operation that the ability requires.
  virtual bool supports(Ability ability) const;
  bool is_support_ability(const std::vector<Ability>& abilities) const;

  // A new record with the fields of `a`, and those of `b` over them.
  static Value merge_helper(const Value& a, const Value& b);

  // --- Required by an ability. Calling one that the adapter lacks is an Error. ---

  // ACCOUNT. `login` reports to the auth listener and `logout` to the logout listener. `manual` is the
  // gateway's flag or a proxy's record.
  virtual void check_token(const Value& outsource, const Value& info);
  virtual Value merge_info(const Value& login_info, const Value& gateway_info);
  virtual bool simple_token();
  virtual void login(const Value& ext);
  virtual void logout(const Value& manual);

  // PAY. `pay` reports to the pay listener; `product_list` maps product ids to product records.
  virtual void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
                   const Value& override_options);
  virtual bool can_pay();
  virtual Value product_list();

  // SHARE. cb(true[, body]) or cb(false, code, msg).
  virtual void share(const Value& params, const Value& chunk, const Callback& cb);
  virtual bool is_share_support();

  // PUSH.
  virtual void bind_account(const Value& account_id);
  virtual void bind_player_id(const Value& player_id);
  virtual void bind_server_id(const Value& server_id);
  virtual void set_handlers(const Value& handlers);

  // CUSTOM_SERVICE.
  virtual void show_custom_service(const Value& params, const Callback& cb);

  // STATS.
  virtual void commit_event(const Value& event_name, const Value& params, const Value& options);

  // --- Optional. One that the adapter lacks does nothing and answers false or nil: ask `has` where an answer
  // is awaited. ---

  // Must end with cb(true) or cb(false, code, msg).
  virtual void init(const VendorOptions& opt, const Callback& cb);
  // Reports to the exit listener.
  virtual void exit();
  // True when the adapter takes the failure over: it retries, or calls fail_cb(code, msg) later.
  virtual bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb);

  virtual void get_product_list(const Callback& cb);
  // The channel of the gateway's orders and products, in place of the vendor key.
  virtual Value vendor_channel();
  virtual bool skip_qv_order();
  virtual bool skip_official_order();

  // Whether logins and binds pass through the account centre.
  virtual bool use_user_center();
  virtual void open_user_center();
  virtual void open_userinfo_completion(const Callback& cb);
  // Having both makes the vendor bindable. `bind_logout` signs the outside account out, then calls cb(ext).
  virtual void bind(const Callback& listener);
  virtual void bind_logout(const Callback& cb);

  // Of an umbrella: its proxies, which it owns, for those of the configured vendors that it serves.
  virtual VendorList get_umbrella_vendors(const Value& vendors);
  // True for an adapter that lacks it.
  virtual bool can_auto_login();
  virtual void get_auth_code(const Callback& cb, const Value& refresh);
  virtual bool show_continue_login();
  // The login parameters within the process's launch arguments.
  virtual Value check_args(const Value& launch_args);
  virtual Value get_auth_info();

  // Exports the operations above. An adapter with further functions calls this first.
  void describe(Exports& exports) override;
  // The adapter as a caller by name sees it: a map of its exports, the same one every time.
  Value to_value();
  // What needs no adapter: `ABILITY`, `get_methods` and `merge_helper`.
  static void describe_class(Exports& exports);

  std::optional<AuthAttachInfo> auth_attach_info;

 protected:
  // For `init` to keep its options in.
  VendorOptions opt_;

 private:
  void is_implemented(std::vector<Ability> abilities);
  void describe_required(Exports& exports);
  void describe_optional(Exports& exports);

  std::string type_name_;
  VendorOps operations_;
  std::vector<Ability> abilities_;
  Value exported_;
};

// The part of ACCOUNT that login adapters have in common; they add `login` and `logout`.
class AccountVendor : public Vendor {
 public:
  using Vendor::Vendor;

  // A fresh login.
  void check_token(const Value& outsource, const Value& info) override;
  // The gateway's fields win.
  Value merge_info(const Value& login_info, const Value& gateway_info) override;
  bool simple_token() override;
};

// The operations that T overrides, itself or in a class between it and Base.
template <class T, class Base = Vendor>
constexpr VendorOps operations_of() {
  VendorOps operations;
  // A member pointer's type names the class that declares the member.
#define VUVODEZ_DETECT(op)                                                         \
  if (!requires { requires std::same_as<decltype(&T::op), decltype(&Base::op)>; }) \
  operations.add(VendorOp::op)
  VUVODEZ_DETECT(check_token);
  VUVODEZ_DETECT(merge_info);
  VUVODEZ_DETECT(simple_token);
  VUVODEZ_DETECT(login);
  VUVODEZ_DETECT(logout);
  VUVODEZ_DETECT(pay);
  VUVODEZ_DETECT(can_pay);
  VUVODEZ_DETECT(product_list);
  VUVODEZ_DETECT(share);
  VUVODEZ_DETECT(is_share_support);
  VUVODEZ_DETECT(bind_account);
  VUVODEZ_DETECT(bind_player_id);
  VUVODEZ_DETECT(bind_server_id);
  VUVODEZ_DETECT(set_handlers);
  VUVODEZ_DETECT(show_custom_service);
  VUVODEZ_DETECT(commit_event);
  VUVODEZ_DETECT(init);
  VUVODEZ_DETECT(exit);
  VUVODEZ_DETECT(login_fail);
  VUVODEZ_DETECT(get_product_list);
  VUVODEZ_DETECT(vendor_channel);
  VUVODEZ_DETECT(skip_qv_order);
  VUVODEZ_DETECT(skip_official_order);
  VUVODEZ_DETECT(use_user_center);
  VUVODEZ_DETECT(open_user_center);
  VUVODEZ_DETECT(open_userinfo_completion);
  VUVODEZ_DETECT(bind);
  VUVODEZ_DETECT(bind_logout);
  VUVODEZ_DETECT(get_umbrella_vendors);
  VUVODEZ_DETECT(can_auto_login);
  VUVODEZ_DETECT(get_auth_code);
  VUVODEZ_DETECT(show_continue_login);
  VUVODEZ_DETECT(check_args);
  VUVODEZ_DETECT(get_auth_info);
#undef VUVODEZ_DETECT
  return operations;
}

}  // namespace vuvodez
