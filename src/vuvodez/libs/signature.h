// The signatures on requests to the maker's services and on their replies, and the shared secrets of the
// current player token and of the one before it. Nothing here is persisted: after a restart a player token
// goes out unsigned until its secret is saved again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/header.h"

namespace vuvodez {

// The headers that carry the player token and the account token.
inline constexpr std::string_view kPlayerTokenHeader = "tiklo-token";
inline constexpr std::string_view kAccountTokenHeader = "mivo-token";
// The server repeats this header of a protected request in its reply.
inline constexpr std::string_view kNonceHeader = "ag-nonce";

// A copy of a request's headers that may go into statistics.
Value without_token_headers(const Value& headers);

enum class SIGN { TIKLO_TOKEN = 1, MIVO_TOKEN = 2 };

class Signature final : public Module {
 public:
  struct ReplayProtection {
    std::string signature;
    Value nonce;
  };

  using Module::Module;

  // Writes the token's signature into the headers, with the time headers when they are absent, and gives it.
  // Gives "" when the token has no key, and nothing for a table that would be sent as a form.
  std::optional<std::string> general_authorization(std::string_view method, std::string_view request_path,
                                                   std::string_view query, const Header& headers,
                                                   const Value& body, std::string_view content_type,
                                                   const Value& sign_token, SIGN token_type);

  // Writes the anti-replay headers. Times and a nonce that are already there stay.
  ReplayProtection general_prevent_replay_request(std::string_view method, std::string_view query,
                                                  const Header& headers, const Value& body);

  // The digest that a genuine reply with these headers and this body carries; "" when the host has no digest.
  std::string general_prevent_modify_response(const Header& headers, const Value& body) const;

  // Derives the token's secret from `exchange_data.public_key`, and agrees on the version of all player-token
  // signatures. Changes nothing when a part is missing or malformed.
  void save_secret(std::string_view client_private, const Value& tiklo_token, const Value& exchange_data,
                   const Value& signature_versions);
  // In base64; that text is the token's key.
  std::optional<std::string> get_secret(const Value& tiklo_token) const;
  Value get_server_signature_versions(const Value& tiklo_token) const;

  // While on, every token signature asks the server to check it even where it would not.
  void set_debugable(bool is_on) { sign_debugable_ = is_on; }

  void describe(Exports& exports) override;

 private:
  struct SharedSecret {
    std::string secret;
    Value signature_versions;
  };

  void keep_secret(std::string tiklo_token, SharedSecret shared);
  const SharedSecret* find(const Value& tiklo_token) const;
  std::string gen_salt(std::string_view key, int64_t valid_time) const;
  std::string digest(std::string_view canonical_text) const;
  std::optional<int64_t> synchronised_seconds() const;

  // Only those of the current player token and of the one before it.
  std::map<std::string, SharedSecret, std::less<>> secrets_;
  std::string current_token_, previous_token_;
  int tiklo_sign_version_ = 1;
  bool sign_debugable_ = false;
};

}  // namespace vuvodez
