#include "sandbox/backend/services/launcher_backend.h"

#include <algorithm>

#include "sandbox/crypto.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kLauncherSuccess = 200;
constexpr int64_t kPublishedAt = 1700000000;

Response launcher_reply(const Value& fields) {
  const Value body = map({{"code", kLauncherSuccess}});
  body.update(fields);
  return Response::json(body);
}

// What follows the route's prefix in the path.
std::string argument_of(const Request& request, std::string_view prefix) {
  const size_t at = request.path.find(prefix);
  return at == std::string::npos ? "" : url::decode_uri(request.path.substr(at + prefix.size()));
}

}  // namespace

void LauncherBackend::install() {
  publish_servers(list());
  backend_.route("/trace/partner", [this](const Request&) {
    return launcher_reply(map({{"data", vendors}}));
  });
  backend_.route("/trace/tracelog", [this](const Request& request) {
    trace_events.push_back(request.json());
    return launcher_reply(map());
  });
  backend_.route("/ann/v2/ticket/*", [this](const Request& request) {
    return Response::json(ticket_of(argument_of(request, "/ann/v2/ticket/")));
  });
  backend_.route("/ann/v2/ticket_post/", [this](const Request& request) {
    return Response::json(ticket_of(request.json()["type"].text()));
  });
  const auto tickets = [this](const Value& types) {
    const Value found = list();
    for (const Value& type : types.items()) found.push(ticket_of(to_text(type)));
    return Response::json(map({{"tickets", found}}));
  };
  backend_.route("/ann/v2/tickets/*", [tickets](const Request& request) {
    const Value types = list();
    for (const std::string& type : split(argument_of(request, "/ann/v2/tickets/"), ',')) types.push(type);
    return tickets(types);
  });
  backend_.route("/ann/v2/tickets_post/",
                 [tickets](const Request& request) { return tickets(request.json()["types"]); });
  backend_.route("/ann/v2/detail/*",
                 [this](const Request& request) { return detail(request, "/ann/v2/detail/"); });
  // The list is filtered by the ticket's server ids; each filtered list has a hash of its own.
  backend_.route("/ann/realm/ticket", [this](const Request& request) {
    const std::string ids = request.query()["server_ids"].text();
    if (ids.empty()) return Response::json(map({{"hash", servers_hash_}, {"time", kPublishedAt}}));
    const Value chosen = list();
    const std::vector<std::string> wanted = split(ids, ',');
    for (const Value& server : servers_.items()) {
      if (std::find(wanted.begin(), wanted.end(), to_text(server["server_id"])) != wanted.end())
        chosen.push(server);
    }
    return Response::json(map({{"hash", store_detail(map({{"anns", chosen}}))}, {"time", kPublishedAt}}));
  });
  backend_.route("/ann/realm/detail/*",
                 [this](const Request& request) { return detail(request, "/ann/realm/detail/"); });
}

std::string LauncherBackend::store_detail(const Value& document) {
  const std::string text = json::encode(document).value_or("{}");
  const std::string hash = to_hex(md5_digest(text));
  details_[hash] = text;
  return hash;
}

void LauncherBackend::publish(std::string_view type, const Value& announcements) {
  hashes_[std::string(type)] = store_detail(map({{"anns", announcements}}));
}

void LauncherBackend::publish_servers(const Value& servers) {
  servers_ = servers;
  servers_hash_ = store_detail(map({{"anns", servers}}));
}

std::string LauncherBackend::hash_of(std::string_view type) const {
  const auto found = hashes_.find(type);
  return found == hashes_.end() ? "" : found->second;
}

// A type with nothing published has the hash of an empty list.
Value LauncherBackend::ticket_of(const std::string& type) const {
  const std::string hash = hash_of(type);
  return map({{"type", type},
              {"hash", hash.empty() ? to_hex(md5_digest(R"({"anns":[]})")) : hash},
              {"time", kPublishedAt}});
}

Response LauncherBackend::detail(const Request& request, std::string_view prefix) const {
  const std::string hash = argument_of(request, prefix);
  const auto found = details_.find(hash);
  if (found != details_.end()) return Response::text(found->second);
  return hash == to_hex(md5_digest(R"({"anns":[]})")) ? Response::text(R"({"anns":[]})")
                                                      : Response::failure(404);
}

}  // namespace vuvodez::sandbox
