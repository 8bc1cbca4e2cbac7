// Stands in for an adapter under one vendor key, and forwards whatever a derived class does not override.
// Its maker owns it; several proxies may share one adapter.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class VendorProxy : public Vendor {
 public:
  // It has the adapter's operations and its `own`: operations_of<Derived, VendorProxy>(). Its type name is
  // the vendor key and the suffix.
  VendorProxy(std::string vendor_name, Vendor& adapter, VendorOps own, std::string_view suffix = "_PROXY");

  const std::string& vendor_name() const { return vendor_name_; }
  Vendor& adapter() const { return adapter_; }

  // The proxy's own operations do not count.
  bool supports(Ability ability) const override;
  // The adapter's further functions, and the operations through this proxy.
  void describe(Exports& exports) override;

  void check_token(const Value& outsource, const Value& info) override {
    adapter_.check_token(outsource, info);
  }
  Value merge_info(const Value& login_info, const Value& gateway_info) override {
    return adapter_.merge_info(login_info, gateway_info);
  }
  bool simple_token() override { return adapter_.simple_token(); }
  void login(const Value& ext) override { adapter_.login(ext); }
  void logout(const Value& manual) override { adapter_.logout(manual); }
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override {
    adapter_.pay(product_id, count, order_id, body, override_options);
  }
  bool can_pay() override { return adapter_.can_pay(); }
  Value product_list() override { return adapter_.product_list(); }
  void share(const Value& params, const Value& chunk, const Callback& cb) override {
    adapter_.share(params, chunk, cb);
  }
  bool is_share_support() override { return adapter_.is_share_support(); }
  void bind_account(const Value& account_id) override { adapter_.bind_account(account_id); }
  void bind_player_id(const Value& player_id) override { adapter_.bind_player_id(player_id); }
  void bind_server_id(const Value& server_id) override { adapter_.bind_server_id(server_id); }
  void set_handlers(const Value& handlers) override { adapter_.set_handlers(handlers); }
  void show_custom_service(const Value& params, const Callback& cb) override {
    adapter_.show_custom_service(params, cb);
  }
  void commit_event(const Value& event_name, const Value& params, const Value& options) override {
    adapter_.commit_event(event_name, params, options);
  }
  void init(const VendorOptions& opt, const Callback& cb) override { adapter_.init(opt, cb); }
  void exit() override { adapter_.exit(); }
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override {
    return adapter_.login_fail(status, last_login_params, fail_cb);
  }
  void get_product_list(const Callback& cb) override { adapter_.get_product_list(cb); }
  Value vendor_channel() override { return adapter_.vendor_channel(); }
  bool skip_qv_order() override { return adapter_.skip_qv_order(); }
  bool skip_official_order() override { return adapter_.skip_official_order(); }
  bool use_user_center() override { return adapter_.use_user_center(); }
  void open_user_center() override { adapter_.open_user_center(); }
  void open_userinfo_completion(const Callback& cb) override { adapter_.open_userinfo_completion(cb); }
  void bind(const Callback& listener) override { adapter_.bind(listener); }
  void bind_logout(const Callback& cb) override { adapter_.bind_logout(cb); }
  VendorList get_umbrella_vendors(const Value& vendors) override {
    return adapter_.get_umbrella_vendors(vendors);
  }
  bool can_auto_login() override { return adapter_.can_auto_login(); }
  void get_auth_code(const Callback& cb, const Value& refresh) override {
    adapter_.get_auth_code(cb, refresh);
  }
  bool show_continue_login() override { return adapter_.show_continue_login(); }
  Value check_args(const Value& launch_args) override { return adapter_.check_args(launch_args); }
  Value get_auth_info() override { return adapter_.get_auth_info(); }

  // What the adapter's current login is for, "login" or "bind"; empty before the first.
  std::string proxy_login_type;

 private:
  std::string vendor_name_;
  Vendor& adapter_;
};

}  // namespace vuvodez
