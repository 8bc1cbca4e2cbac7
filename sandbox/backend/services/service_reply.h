// The reply forms of the maker's player services: {code, message, data}, 0 being success.
#pragma once

#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

inline Response service_reply(int code, std::string_view message, const Value& data = {}) {
  return Response::json(map({{"code", code}, {"message", message}, {"data", data}}));
}
inline Response service_success(const Value& data = {}) { return service_reply(0, "ok", data); }
// What a request without the token that it needs gets.
inline Response token_missing() { return service_reply(401, "token missing"); }

}  // namespace vuvodez::sandbox
