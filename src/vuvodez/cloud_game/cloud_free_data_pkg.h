// `cloud_free_data_pkg`: whether the current connection costs the player money (the data pay type), and the
// carrier's free-data package that makes mobile data free.
#pragma once

#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace DATA_PAY_TYPE {
inline constexpr int FREE = 1;
inline constexpr int PAY = 2;
}  // namespace DATA_PAY_TYPE

class CloudFreeDataPkg final : public Module {
 public:
  using Module::Module;

  void init();
  int get_data_pay_type() const { return pay_type_; }
  void set_is_free_flow_open(bool is_open) { is_free_flow_open_ = is_open; }
  // Held once; called with each new pay type.
  void register_data_pay_type_changed_cb(Callback listener);
  // Held once; called with true when a carrier data package was received and mobile data became free.
  void register_receive_data_pkg_over_cb(Callback listener);
  // cb(true, the same address on the carrier's zero-rated host) or cb(false).
  void exchange_download_host(const Value& url, Callback cb);
  // On a China Telecom network with the free-data switch on, the free-data page first; else on_enter at once.
  void check_and_show_ctcc_splash(Callback on_enter);

  void describe(Exports& exports) override;

 private:
  int pay_type_ = DATA_PAY_TYPE::PAY;
  bool is_free_flow_open_ = false;
  std::vector<Callback> listeners_;
  std::vector<Callback> receive_over_listeners_;
};

}  // namespace vuvodez
