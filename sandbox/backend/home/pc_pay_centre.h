// The platform's payment centre for PCs: it takes orders that carry a platform token and names the page on
// which the player pays.
#pragma once

#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class PcPayCentre final : public BackendService {
 public:
  static constexpr std::string_view kOrderCreate = "/mivoclient/gwpc.order.create";
  static constexpr int kTokenInvalid = 4001101, kBadOrder = 4002101;

  using BackendService::BackendService;
  void install() override;

  // Where the payment page lies; the order id follows.
  std::string page_url = "https://pay.platform.example.com/cashier?order=";
  // The order data of every request, in order.
  std::vector<Value> orders;
};

}  // namespace vuvodez::sandbox
