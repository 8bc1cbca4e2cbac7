// The server's half of the key exchange, for the game login, player tokens and login tickets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vuvodez::sandbox {

struct KeyExchange {
  std::string server_public;  // In base64, as the reply carries it.
  std::string secret;         // Raw bytes: what the client's `dhsecret` will give.
};

// Answers a client's public value (base64) with a fresh key. Nothing when the value is malformed.
std::optional<KeyExchange> answer_key_exchange(std::string_view client_public);

}  // namespace vuvodez::sandbox
