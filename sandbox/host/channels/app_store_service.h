// The App Store of an iOS host. Every purchase completes, and its transaction is delivered again at each
// `iap_init`, across restarts, until it is finished. A receipt is the JSON text of {product_id, order_id}.
#pragma once

#include <deque>
#include <string>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class AppStoreService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override { products_ = Value(); }

  size_t unfinished() const { return unfinished_.size(); }
  // Plays a device on which purchases are restricted.
  void allow_purchases(bool is_allowed) { is_allowed_ = is_allowed; }

 private:
  struct Transaction {
    std::string product_id;
    std::string id;
    std::string receipt;
  };

  Value product_infos(const Value& ids);
  void purchase(const std::string& product_id, const std::string& order_id);
  void deliver(const Transaction& transaction);

  Value products_;  // Nil until they were first asked for, which is answered by "LOAD_PRODUCT".
  std::deque<Transaction> unfinished_;
  int transactions_made_ = 0;
  bool is_allowed_ = true;
};

}  // namespace vuvodez::sandbox
