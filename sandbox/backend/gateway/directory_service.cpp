#include "sandbox/backend/gateway/directory_service.h"

#include <chrono>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/gateway/replies.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

Value comma_list(const Value& text) { return text.has_text() ? Value(split(text.text(), ',')) : Value(); }

bool passes(const Value& filter, const Value& value) { return filter.empty() || contains(filter, value); }

}  // namespace

void DirectoryService::install() {
  servers_.push(
      map({{"name", "s1"}, {"tag", "live"}, {"realm", list({"127.0.0.1:7001", "127.0.0.1:7002"})}}));
  servers_.push(map({{"name", "s2"}, {"tag", "test"}, {"realm", list()}}));

  backend_.route("/v2/get_alive_servers", [this](const Request& request) {
    return alive_servers(comma_list(request.query()["tags"]), comma_list(request.query()["server_ids"]));
  });
  backend_.route("/logined/v2/alive_servers", [this](const Request& request) {
    if (!backend_.service<Accounts>().sender_of(request)) return token_refusal();
    return alive_servers(request.json()["tags"], request.json()["server_ids"]);
  });
  backend_.route("/v2/get_recommend_servers", [this](const Request&) {
    return gateway_success({{"servers", list({servers_.at(0)["name"]})}});
  });
  backend_.route("/logined/v2/get_players", [this](const Request& request) {
    if (!backend_.service<Accounts>().sender_of(request)) return token_refusal();
    return gateway_success({{"result", list()}});
  });
  backend_.route("/v2/get_location", [](const Request& request) {
    // A device's coordinate places it more finely than its address.
    const bool has_coordinate = !request.json()["coordinate"].empty();
    return gateway_success({{"data", map({{"country_code", "SG"},
                                          {"ip", "127.0.0.1"},
                                          {"city_code", has_coordinate ? "SG-01" : "SG-IP"}})}});
  });
  backend_.route("/v2/get_server_time", [this](const Request&) {
    const auto now = std::chrono::round<std::chrono::milliseconds>(backend_.clock().wall_time());
    return gateway_success({{"server_time_ms", now.count()}});
  });
}

Response DirectoryService::alive_servers(const Value& tags, const Value& server_ids) const {
  const Value chosen = list();
  for (const Value& server : servers_.items()) {
    if (passes(tags, server["tag"]) && passes(server_ids, server["name"])) chosen.push(server);
  }
  return gateway_success({{"servers", chosen}});
}

}  // namespace vuvodez::sandbox
