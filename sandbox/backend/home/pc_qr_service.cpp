#include "sandbox/backend/home/pc_qr_service.h"

#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr size_t kIdLength = 32;

bool is_hex_id(const Value& id) {
  const std::string& text = id.text();
  return text.size() == kIdLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// {id (32 hexadecimal characters), client {os "windows", gameId, ex {fr "windows", mac}}, data}.
void route_qr_api(Backend& backend, std::string_view path,
                  std::function<Response(const Value& data)> handler) {
  backend.route(path, [handler](const Request& request) {
    const Value body = request.json(), query = request.query(), client = body["client"];
    const bool is_sound = request.method == "POST" && query["ver"] == "1.0" && query["df"] == "json" &&
                          is_hex_id(body["id"]) && client["os"] == "windows" && client.has("gameId") &&
                          client["ex"]["fr"] == "windows";
    return is_sound ? handler(body["data"]) : Response::failure(400);
  });
}

}  // namespace

void PcQrService::install() {
  route_qr_api(backend_, kLoginGet,
               [this](const Value&) { return issue_code(login_codes_, newest_login_, map()); });
  route_qr_api(backend_, kLoginPoll,
               [this](const Value& data) { return poll(login_codes_, data["pcLoginUuid"], true); });
  route_qr_api(backend_, kExchange, [this](const Value& data) {
    const std::string user = backend_.service<PlatformAccounts>().owner_of(data["token"].text());
    if (user.empty()) return center_refusal(kTokenInvalid, "token invalid");
    return center_success(token_data(user));
  });
  route_qr_api(backend_, kPayGet, [this](const Value& data) {
    if (backend_.service<PlatformAccounts>().owner_of(data["token"].text()).empty()) {
      return center_refusal(kTokenInvalid, "token invalid");
    }
    last_order = map({{"orderInfo", data["orderInfo"]}, {"roleInfo", data["roleInfo"]}});
    return issue_code(pay_codes_, newest_pay_, map());
  });
  route_qr_api(backend_, kPayPoll,
               [this](const Value& data) { return poll(pay_codes_, data["pcPayUuid"], false); });
}

Response PcQrService::issue_code(std::map<std::string, Code>& codes, std::string& newest, Value data) {
  newest = concat("qr-", ++issued_);
  codes[newest] = Code{backend_.clock().wall_time() + code_lifetime, ""};
  const bool is_login = &codes == &login_codes_;
  data.update(map({{is_login ? "pcLoginUuid" : "pcPayUuid", newest},
                   {"qrcodeScheme", concat("platform://scan?uuid=", newest)},
                   {"timeout", code_lifetime.count()}}));
  return center_success(data);
}

Response PcQrService::poll(std::map<std::string, Code>& codes, const Value& uuid, bool is_login) {
  const auto code = codes.find(uuid.text());
  if (code == codes.end() || backend_.clock().wall_time() >= code->second.expiry) {
    return center_refusal(kExpired, "qrcode expired");
  }
  if (code->second.user.empty()) return center_refusal(kUnscanned, "not scanned");
  const std::string user = code->second.user;
  codes.erase(code);
  if (!is_login) return center_success(map({{"orderStatus", "paid"}}));
  const Value data = token_data(user);
  data.set("platform", platform);
  return center_success(data);
}

Value PcQrService::token_data(const std::string& user) {
  return map({{"token", backend_.service<PlatformAccounts>().issue_token(user)},
              {"timeout", token_lifetime.count()}});
}

void PcQrService::scan_login(const std::string& user) {
  if (const auto code = login_codes_.find(newest_login_); code != login_codes_.end())
    code->second.user = user;
}

void PcQrService::scan_pay() {
  if (const auto code = pay_codes_.find(newest_pay_); code != pay_codes_.end()) code->second.user = "payer";
}

}  // namespace vuvodez::sandbox
