#include "sandbox/backend/account/center_reply.h"

namespace vuvodez::sandbox {

void route_center_api(Backend& backend, std::string_view path,
                      std::function<Response(const Value& data, const Value& client)> handler) {
  backend.route(path, [handler](const Request& request) {
    const Value body = request.json(), query = request.query();
    const bool is_sound = request.method == "POST" && query["ver"] == "1.0" && query["df"] == "json" &&
                          body.has("id") && body["client"].is_map();
    return is_sound ? handler(body["data"], body["client"]) : Response::failure(400);
  });
}

}  // namespace vuvodez::sandbox
