// The two forms of a gateway reply. Both travel with HTTP status 200.
#pragma once

#include <initializer_list>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

inline Response gateway_reply(int code, std::string_view message, const Value& fields = {}) {
  const Value body = map({{"code", code}, {"message", message}});
  body.update(fields);
  return Response::json(body);
}

inline Response gateway_success(std::initializer_list<Field> fields = {}) {
  return gateway_reply(0, "ok", map(fields));
}

inline Response token_refusal() { return gateway_reply(401, "invalid token"); }

}  // namespace vuvodez::sandbox
