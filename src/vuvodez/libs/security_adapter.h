// The last step before the transport. On the way out it completes the headers and signs; on the way back it
// checks the signature and has the ReplyDecoder unpack the body. A failed check is reported to statistics,
// without tokens or body.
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

  // The text of a POST's body (see `smart_content`); an Error also when a "Content-Type" header contradicts
  // `content_type`. Whoever sends later asks first, so that the Error reaches the caller and not `tick`.
  static Value body_to_send(const Value& params, std::string_view content_type, const Value& body);

  // cb(response). A POST has the Errors of `body_to_send`.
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

  void describe(Exports& exports) override;

 private:
  void deliver(const Value& params, const Value& response, std::string_view url, const Value& player_token,
               const Callback& cb);
  std::optional<std::string_view> signature_fault(const Header& request_headers,
                                                  const Header& response_headers, const Value& body) const;
  bool host_drops_reply_headers() const;
};

}  // namespace vuvodez
