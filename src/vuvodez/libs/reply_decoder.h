// Unpacks the body of a reply for the security adapter: deciphers it, compares its content type with the one
// that the caller accepts, and decodes JSON. Each failure is reported to statistics, without tokens or body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ReplyDecoder final : public Module {
 public:
  using Module::Module;

  // The body as the caller is to receive it: decoded JSON, a text, or nil. `params` is the request's record
  // and `info` the reply's.
  Value decode_by_content_type(const Value& params, const Value& info, const Value& body,
                               std::string_view url, const Value& player_token);

  // Nothing when the body is too short or its key is not known.
  std::optional<std::string> decrypt_body(std::string_view body, const Value& player_token) const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
