// The client's half of the key exchange of one game-server login.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class LoginKey {
 public:
  // With a fresh private key.
  explicit LoginKey(Sdk& sdk);
  LoginKey(Sdk& sdk, std::string private_key);

  const std::string& private_key() const { return private_key_; }
  // The `secret` of the request.
  std::string public_value() const;
  // The bytes shared with the game server. Nothing unless the reply holds a game token and a sound
  // `server_secret`.
  std::optional<std::string> secret_from(const Value& reply) const;

 private:
  Sdk& sdk_;
  std::string private_key_;
};

}  // namespace vuvodez
