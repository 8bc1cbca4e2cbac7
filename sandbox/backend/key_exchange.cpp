#include "sandbox/backend/key_exchange.h"

#include "sandbox/base64.h"
#include "sandbox/crypto.h"

namespace vuvodez::sandbox {

std::optional<KeyExchange> answer_key_exchange(std::string_view client_public) {
  const std::string private_key = random_bytes(kExchangeKeySize);
  const auto secret = exchange_secret(base64_decode(client_public).value_or(""), private_key);
  if (!secret) return std::nullopt;
  return KeyExchange{base64_encode(exchange_public_value(private_key).value()), *secret};
}

}  // namespace vuvodez::sandbox
