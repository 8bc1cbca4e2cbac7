#include "vuvodez/cloud_game/cloud_free_data_pkg.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(cloud_game): follow the network and the carrier's free-data package; until then data counts as paid.
void CloudFreeDataPkg::init() {}

void CloudFreeDataPkg::register_data_pay_type_changed_cb(Callback listener) {
  for (const Callback& known : listeners_) {
    if (known == listener) return;
  }
  listeners_.push_back(std::move(listener));
}

void CloudFreeDataPkg::register_receive_data_pkg_over_cb(Callback listener) {
  for (const Callback& known : receive_over_listeners_) {
    if (known == listener) return;
  }
  receive_over_listeners_.push_back(std::move(listener));
}

// TODO(cloud_game): the carrier's zero-rated host; until it stands no address is exchanged.
void CloudFreeDataPkg::exchange_download_host(const Value& url, Callback cb) { cb(false); }

// TODO(cloud_game): the China Telecom free-data page.
void CloudFreeDataPkg::check_and_show_ctcc_splash(Callback on_enter) { on_enter(); }

void CloudFreeDataPkg::describe(Exports& exports) {
  exports.constant("DATA_PAY_TYPE", map({{"FREE", DATA_PAY_TYPE::FREE}, {"PAY", DATA_PAY_TYPE::PAY}}));
  exports.function("init", &CloudFreeDataPkg::init);
  exports.function("get_data_pay_type", &CloudFreeDataPkg::get_data_pay_type);
  exports.function("register_data_pay_type_changed_cb", &CloudFreeDataPkg::register_data_pay_type_changed_cb);
  exports.function("check_and_show_ctcc_splash", &CloudFreeDataPkg::check_and_show_ctcc_splash);
}

}  // namespace vuvodez
