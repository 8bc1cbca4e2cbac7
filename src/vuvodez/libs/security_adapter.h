// The last step before the transport. On the way out it completes the headers and signs; on the way back it
// checks the signature, deciphers and decodes. Each failure is reported to statistics, without tokens or
// body.
//
// A reply that fails its check gets the body {code HTTP_RESPONSE_VERIFY_FAIL, message}; one of status 200
// that decodes to nothing gets {code HTTP_REQUEST_BODY_NIL, message}. The parameters are told in
// http_client.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/signature.h"

namespace vuvodez {

class SecurityAdapter final : public Module {
 public:
  struct Tokens {
    Value player;
    Value account;
  };

  using Module::Module;

  // cb(response). A POST is an Error when a "Content-Type" header contradicts `content_type`.
  void http_get_adapter_security(std::string_view url, const Value& params, Callback cb);
  void http_post_adapter_security(std::string_view url, const Value& params, std::string_view content_type,
                                  const Value& body, Callback cb);

  // Adds a signature for each token that the headers carry, and gives those tokens.
  Tokens update_sign_headers_ifneeded(std::string_view method, std::string_view url, const Header& headers,
                                      const Value& body, std::string_view content_type);
  Signature::ReplayProtection sign_headers_for_prevent_replay(std::string_view method, std::string_view url,
                                                              const Header& headers, const Value& body);

  // Whether the reply carries a valid signature for the request's nonce.
  bool verify_response_for_prevent_modify(const Header& request_headers, std::string_view url,
                                          const Header& response_headers, const Value& body,
                                          const Value& status);

  // Nothing when the body is too short or its key is not known.
  std::optional<std::string> decrypt_body(std::string_view body, const Value& player_token) const;

  // The body as the caller is to receive it: decoded JSON, a text, or nil.
  Value decode_by_content_type(const Value& params, const Value& info, const Value& body,
                               std::string_view url, const Value& player_token);

  void describe(Exports& exports) override;

 private:
  void deliver(const Value& params, const Value& response, std::string_view url, const Value& player_token,
               const Callback& cb);
  std::optional<std::string_view> signature_fault(const Header& request_headers,
                                                  const Header& response_headers, const Value& body) const;
  bool host_drops_reply_headers() const;
};

}  // namespace vuvodez
