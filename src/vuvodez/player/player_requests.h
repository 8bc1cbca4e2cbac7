// The JSON requests of the player directory and the friend client: a POST under the player token or the
// account token, answered with the HTTP status and the decoded body (nil when there is none).
#pragma once

#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Sdk;

inline constexpr int kHttpOk = 200;

struct PlayerRequest {
  enum class Token { kPlayer, kAccount };
  Token token = Token::kPlayer;
  bool quiet = false;  // Leaves out the HTTP client's own request record.
  double timeout = 0;  // Seconds; 0 keeps the client's default.
  Value given_token;   // Sent in place of the current token.
};

// Without a token the header is left out. on_response(status, body).
void post_json(Sdk& sdk, std::string_view url, const Value& body, const PlayerRequest& request,
               Callback on_response);

// A reply body that holds nothing readable: absent, not a record, or the HTTP client's record for a body
// that could not be read.
bool is_nil_body(const Value& body);

// Options whose place a callback may take. A record that the caller passed is kept (and written to), any
// other value counts as a new empty record.
struct Settled {
  Value options;
  Callback cb;
};
Settled settle_options(const Value& options, Callback cb);

// The base URL of a configured service followed by the path.
std::string service_url(Sdk& sdk, std::string_view service, std::string_view path);

}  // namespace vuvodez
