#include "sandbox/backend/home/white_brand_accounts.h"

#include "sandbox/backend/account/center_reply.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void WhiteBrandAccounts::install() {
  route_center_api(backend_, kDeviceInit, [this](const Value&, const Value&) {
    return center_success(map({{"si", concat("wb-si-", ++issued_)}}));
  });
  route_center_api(backend_, kGuestLogin, [this](const Value& data, const Value& client) {
    if (!client["si"].has_text()) return center_refusal(kUnknownSi, "si is empty");
    const std::string token = data["ultoToken"].text();
    guest_tokens.push_back(token);
    std::string& uid = uid_by_token_[token];
    if (uid.empty()) uid = concat("wb-guest-", ++issued_);
    return center_success(
        map({{"uid", uid}, {"skyrelToken", concat("wb-token-", ++issued_)}, {"isGuest", true}}));
  });
}

}  // namespace vuvodez::sandbox
