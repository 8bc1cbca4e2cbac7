#include "sandbox/backend/gateway/uuid_service.h"

#include <string>

#include "sandbox/backend/gateway/replies.h"
#include "sandbox/backend/gateway/sign_in_service.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kWaiting = 0, kGranted = 1;
// The second version turns the numbers round.
constexpr int kAuthorised = 0, kNotYet = 1;

Response unknown_uuid() { return gateway_reply(404, "unknown uuid"); }

}  // namespace

void UuidService::install() {
  backend_.route("/v2/gen_uuid", [this](const Request&) {
    const std::string uuid = "uuid-" + std::to_string(uuids_.size() + 1);
    uuids_.set(uuid, map({{"status", kWaiting}}));
    return gateway_success({{"uuid", uuid}});
  });
  backend_.route("/v2/validate_uuid", [this](const Request& request) { return validate(request.json()); });
  backend_.route("/v2/grant_uuid_access", [this](const Request& request) { return grant(request.json()); });

  backend_.route("/v2/qrcode/login/acquire", [this](const Request& request) {
    const std::string uuid = "uuid-" + std::to_string(uuids_.size() + 1);
    uuids_.set(uuid, map({{"status", kNotYet}}));
    // The address that a phone scans: /quarvel/<product>/login?u=<uuid>, on the gateway's own host.
    const std::string product = request.json()["pkg_info"]["product_code"].text_or("demo");
    const std::string surl = "https://" + request.host + "/quarvel/" + product + "/login?u=" + uuid;
    return gateway_success({{"data", map({{"surl", surl}})}});
  });
  backend_.route("/v2/qrcode/login/query", [this](const Request& request) {
    const Value state = uuids_[request.json()["uuid"].text()];
    if (state.is_nil()) return unknown_uuid();
    return gateway_success({{"data", state}});
  });
  backend_.route("/v2/qrcode/login/authorize",
                 [this](const Request& request) { return authorize(request.json()); });
}

Response UuidService::authorize(const Value& request) {
  if (!backend_.service<Accounts>().owner_of(request["token"].text())) return token_refusal();
  const Value state = uuids_[request["uuid"].text()];
  if (state.is_nil()) return unknown_uuid();
  state.update(map({{"status", kAuthorised}, {"authorized_infos", request["authorized_infos"]}}));
  return gateway_success();
}

Response UuidService::validate(const Value& request) const {
  const Value state = uuids_[request["uuid"].text()];
  if (state.is_nil()) return unknown_uuid();
  return request["return_all"].truthy() ? gateway_reply(0, "ok", state)
                                        : gateway_success({{"status", state["status"]}});
}

Response UuidService::grant(const Value& request) {
  Accounts& accounts = backend_.service<Accounts>();
  const Account* account = accounts.owner_of(request["token"].text());
  if (!account) return token_refusal();
  const Value state = uuids_[request["uuid"].text()];
  if (state.is_nil()) return unknown_uuid();

  const Value login = map(
      {{"token", accounts.issue_token(*account)}, {"uid", account->uid}, {"pinfo", platform_info(*account)}});
  state.update(map({{"status", kGranted}, {"login_data", login}, {"ext", request["ext"]}}));
  return gateway_success();
}

}  // namespace vuvodez::sandbox
