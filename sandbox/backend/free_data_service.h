// The free-data services of cloud play, behind the home-market platform's envelope: the free state of a
// number, the receive request and the receive result. A token must name the mask it comes with
// ("token-for-" and the mask); each receive order succeeds at its `checks_to_success`-th result request.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class FreeDataService final : public BackendService {
 public:
  static constexpr std::string_view kCheck = "/cloud.freeMobileData.check";
  static constexpr std::string_view kReceive = "/cloud.freeMobileData.receive";
  static constexpr std::string_view kResult = "/cloud.freeMobileData.receive.check";
  static constexpr int kPhoneAlreadyReceived = 5001009, kAccountAlreadyReceived = 5001010,
                       kMaskTokenNotMatch = 5001014;

  using BackendService::BackendService;
  void install() override;

  // Numbers that are zero-rated.
  std::map<std::string, bool> free_numbers;
  // Whether a number may receive the package; absent leaves "eligible" out of the reply.
  std::optional<bool> eligible = true;
  // Refuses every receive request with this code, when set.
  std::optional<int> refuse_with;
  int checks_to_success = 2;
  // 3 makes an order fail instead.
  int final_status = 1;
  // An order already placed for a number, reported by the check as {orderId, status 0, receipt, xgipToken}.
  std::optional<std::string> ordering_number;
  int receive_requests = 0, check_requests = 0;
  // The `data` of the last check and receive request.
  Value last_check, last_receive;

 private:
  Response check(const Value& data);
  Response receive(const Value& data);
  Response result(const Value& data);

  struct Order {
    std::string number;
    int checks = 0;
  };
  std::map<std::string, Order> orders_;
  int issued_ = 0;
};

}  // namespace vuvodez::sandbox
