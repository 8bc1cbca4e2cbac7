// `cloud_free_data_pkg`: how the local game downloads right now (the data download type) and whether that
// costs the player money (the data pay type). On a China Telecom mobile network it also follows the carrier's
// free-data package: after each login it asks whether the number is zero-rated, starts the receive flow where
// the number may receive the package, and then exchanges download hosts for the carrier's zero-rated host.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "vuvodez/cloud_game/listener_list.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace DATA_DOWNLOAD_TYPE {
inline constexpr int UNKNOWN = 0;
inline constexpr int WIFI = 1;
inline constexpr int PAID_4G = 2;
inline constexpr int FREE_4G = 3;
}  // namespace DATA_DOWNLOAD_TYPE

namespace DATA_PAY_TYPE {
inline constexpr int FREE = 1;
inline constexpr int PAY = 2;
}  // namespace DATA_PAY_TYPE

class CloudFreeDataPkg final : public Module {
 public:
  using Module::Module;

  // Waits for the cloud static configuration; nothing happens before it has loaded.
  void init();
  void set_is_free_flow_open(bool is_open) { is_free_flow_open_ = is_open; }
  bool is_free_flow_open() const { return is_free_flow_open_; }
  bool is_ctcc();
  // cb(is_free); `force_query_server` skips the cache.
  void is_free(Callback cb, const Value& force_query_server = {});
  void start_receive_data_pkg();
  void check_ordering_order();
  // cb(true, the URL on the zero-rated host) or cb(false).
  void exchange_download_host(const Value& url, Callback cb);
  int get_current_data_pay_type() const { return pay_type_; }
  int get_current_download_type() const { return download_type_; }
  // (pay type), each listener once.
  void register_data_pay_type_changed_cb(const Callback& cb) { pay_type_observers_.add(cb); }
  void unregister_data_pay_type_changed_cb(const Callback& cb) { pay_type_observers_.remove(cb); }
  // (is_free): the receive flow has ended; each listener once.
  void register_receive_data_pkg_over_cb(const Callback& cb) { receive_over_listeners_.add(cb); }
  // On a China Telecom network with the switch on, the splash page first; else on_enter at once.
  void check_and_show_ctcc_splash(Callback on_enter);

  void describe(Exports& exports) override;

 private:
  void on_config_loaded();
  void set_types(int download_type, int pay_type);
  void set_by_network();
  void notify_pay_type_changed();
  void notify_receive_over_listeners(bool is_free);
  void receive_over(bool is_free);
  void on_login();
  void on_receive_result(bool succ, const Value& code);
  void on_plain_network_change();
  void on_free_network_change();
  bool is_mobile();
  void stat(std::string_view action, const Value& result = {}, const Value& params = {});

  int download_type_ = DATA_DOWNLOAD_TYPE::UNKNOWN;
  int pay_type_ = DATA_PAY_TYPE::FREE;
  std::optional<int> last_download_type_;
  ListenerList pay_type_observers_;
  ListenerList receive_over_listeners_;
  std::map<std::string, bool, std::less<>> free_states_;
  Value current_mask_;
  bool receive_ended_ = false;
  bool is_free_flow_open_ = true;
  bool host_exchanged_ = false;
  Callback config_observer_, plain_network_listener_, free_network_listener_, login_handler_;
};

}  // namespace vuvodez
