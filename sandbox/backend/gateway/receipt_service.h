// The gateway's receipt notifications. A sound receipt sets `paid` on its order; one that names no order of
// that product is void.
#pragma once

#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class ReceiptService final : public BackendService {
 public:
  static constexpr std::string_view kGoogle = "/notify/google", kApple = "/notify/apple/v2";

  using BackendService::BackendService;
  void install() override;

 private:
  Response notify_google(const Value& form);
  Response notify_apple(const Value& body);
  Response credit(const Value& request, std::string_view order_id, const Value& product_id, int success_code);
};

}  // namespace vuvodez::sandbox
