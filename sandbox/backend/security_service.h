// What stands in front of every route: it checks the signatures that a request carries, signs the reply when
// the request asks for that, and enciphers replies when told to. A wrong signature is answered with 403. A
// token without a signature passes; whether the token is good is the route's affair.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"
#include "vuvodez/core/settings.h"

namespace vuvodez::sandbox {

class SecurityService final : public BackendService {
 public:
  enum class KeyType { kPlayerSecret = 0, kAccountSecret = 1 };

  static constexpr int kBadSignatureStatus = 403;

  using BackendService::BackendService;
  void install() override;

  // Whoever issues a player token tells its raw shared secret (KeyExchange::secret) here.
  void add_player_secret(std::string_view player_token, std::string_view secret);

  // Enciphers the replies from now on; nothing ends that. To spoil a signed reply, add a filter to the
  // backend: it stands outside this one.
  void encipher_replies(std::optional<KeyType> key_type) { key_type_ = key_type; }

 private:
  Response guard(const Request& request, const Backend::Handler& next) const;
  std::optional<std::string> player_key(const Request& request) const;
  bool token_signature_holds(const Request& request, const std::string& token_header,
                             const std::optional<std::string>& key) const;
  bool replay_signature_holds(const Request& request) const;
  std::string salted(const std::string& key, const Request& request) const;
  void encipher(const Request& request, Response& response) const;
  void sign(const Request& request, Response& response) const;

  Settings settings_;
  std::map<std::string, std::string, std::less<>> player_keys_;
  std::optional<KeyType> key_type_;
};

}  // namespace vuvodez::sandbox
