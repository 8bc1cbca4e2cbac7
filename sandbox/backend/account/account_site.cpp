#include "sandbox/backend/account/account_site.h"

#include <optional>

#include "sandbox/backend/key_exchange.h"
#include "sandbox/base64.h"

namespace vuvodez::sandbox {

// The ticket goes enciphered with the exchanged secret, repeated from its first byte.
void AccountSite::install() {
  backend_.route(kGenTicket, [this](const Request& request) {
    const std::optional<KeyExchange> exchange = answer_key_exchange(request.query()["secret"].text());
    if (!exchange || exchange->secret.empty())
      return Response::json(map({{"code", 1}, {"msg", "bad secret"}}));
    last_ticket_ = "ticket-" + std::to_string(++tickets_);
    std::string enciphered = last_ticket_;
    for (size_t i = 0; i < enciphered.size(); ++i)
      enciphered[i] ^= exchange->secret[i % exchange->secret.size()];
    return Response::json(
        map({{"code", 0}, {"secret", exchange->server_public}, {"ticket", base64_encode(enciphered)}}));
  });
}

}  // namespace vuvodez::sandbox
