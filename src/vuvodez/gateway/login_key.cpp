#include "vuvodez/gateway/login_key.h"

#include <utility>

#include "vuvodez/libs/crypt.h"

namespace vuvodez {

LoginKey::LoginKey(Sdk& sdk) : LoginKey(sdk, sdk.use<Crypt>().randomkey()) {}

LoginKey::LoginKey(Sdk& sdk, std::string private_key) : sdk_(sdk), private_key_(std::move(private_key)) {}

std::string LoginKey::public_value() const {
  const Crypt& crypt = sdk_.use<Crypt>();
  return crypt.base64encode(crypt.dhexchange(private_key_));
}

std::optional<std::string> LoginKey::secret_from(const Value& reply) const {
  if (!reply["game_token"].truthy() || !reply["server_secret"].has_text()) return std::nullopt;
  const Crypt& crypt = sdk_.use<Crypt>();
  const std::optional<std::string> server_value = crypt.base64decode(reply["server_secret"].text());
  return server_value ? crypt.dhsecret(*server_value, private_key_) : std::nullopt;
}

}  // namespace vuvodez
