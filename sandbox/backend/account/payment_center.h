// The overseas payment centre: its orders, which stand behind the gateway's, and the age that the spending
// rules of some regions need. It believes any account-centre token.
#pragma once

#include <string_view>

#include "sandbox/backend/account/center_reply.h"

namespace vuvodez::sandbox {

class PaymentCenter final : public BackendService {
 public:
  static constexpr std::string_view kCreateOrder = "/client/pay.order.create";
  static constexpr std::string_view kUpdateAge = "/apiClient/sdkAccount/editUserInfoByToken";
  static constexpr int kNeedsAge = 5004001, kOverLimit = 5004002;

  using BackendService::BackendService;
  void install() override;

  // Orders need the player's age until an age update has brought it.
  bool needs_age = false;
  // Every order is refused for the spending limit.
  bool is_over_limit = false;
  // What the centre signs for the payment SDK, with each order.
  Value channel_ex = map({{"sign", "c2lnbmVk"}, {"nonce", int64_t{9007199254740993}}, {"items", list()}});
  // The rules that come with a refusal.
  Value rules = map({{"limit", 50}, {"currency", "USD"}});

 private:
  Response create_order(const Value& data);

  int orders_ = 0;
};

}  // namespace vuvodez::sandbox
