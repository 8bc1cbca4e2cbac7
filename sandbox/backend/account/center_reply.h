// The replies of the account centre and its sibling services, for their routes and for scripts:
//
//   backend().script("/account.thirdParty.login", center_refusal(4001103));
#pragma once

#include <functional>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

inline Response center_refusal(int code, std::string_view msg = "refused", const Value& data = {}) {
  return Response::json(map({{"state", map({{"code", code}, {"msg", msg}})}, {"data", data}}));
}

inline Response center_success(const Value& data = {}) { return center_refusal(2000000, "success", data); }

// Adds the route of an api, whose handler sees only requests with a sound envelope and query.
void route_center_api(Backend& backend, std::string_view path,
                      std::function<Response(const Value& data, const Value& client)> handler);

}  // namespace vuvodez::sandbox
