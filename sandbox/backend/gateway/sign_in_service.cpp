#include "sandbox/backend/gateway/sign_in_service.h"

#include "sandbox/backend/account/account_center.h"
#include "sandbox/backend/gateway/replies.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kBindConflict = 403;

}  // namespace

Value platform_info(const Account& account, const Value& request) {
  const Value pinfo = map({{"pid", account.pid},
                           {"platform", account.is_guest() ? Value() : account.platform},
                           {"with", request["with"]},
                           {"with_account", request["with_account"]}});
  pinfo.update(account.pinfo);
  return pinfo;
}

void SignInService::install() {
  backend_.route("/v2/acquire", [this](const Request& request) {
    const Value session = sign_in(request.json());
    return session.is_nil() ? token_refusal() : gateway_reply(0, "ok", session);
  });
  backend_.route("/v2/bind", [this](const Request& request) { return bind(request.json()); });
  backend_.route("/v2/query", [this](const Request& request) { return query(request.json()); });
  backend_.route("/v2/access", [this](const Request& request) {
    return accounts().owner_of(request.json()["token"].text()) ? gateway_success() : token_refusal();
  });
  backend_.route("/logined/v2/unfreeze_player_product", [this](const Request& request) {
    return accounts().sender_of(request) ? gateway_success() : token_refusal();
  });
  backend_.route("/logined/v2/check_white_black", [this](const Request& request) {
    if (!accounts().sender_of(request)) return token_refusal();
    return gateway_success({{"is_white", false}, {"is_black", false}});
  });
}

std::string SignInService::pid_in(const Value& request) {
  return accounts().pid_of(request["ptoken"].text(), request["pid"].text());
}

Value SignInService::sign_in(const Value& request) {
  const std::string platform = request["platform"].text();
  std::string token = request["token"].text();
  Account* const owner = accounts().owner_of(token);
  if (platform.empty() ? !token.empty() && !owner : !request["ptoken"].has_text()) return {};

  Account* account = platform.empty() ? owner : accounts().find(platform, pid_in(request));
  const bool is_new = account == nullptr;
  if (is_new) account = &accounts().create(platform, platform.empty() ? "" : pid_in(request));
  if (account != owner) token = accounts().issue_token(*account);
  // An official sign-in is the account centre's user, known by its open id.
  const CenterUser* const user = request["with"] == "OFFICIAL"
                                     ? backend_.service<AccountCenter>().owner_of(request["ptoken"].text())
                                     : nullptr;
  return map({{"token", token},
              {"uid", user ? user->open_id : account->uid},
              {"pinfo", platform_info(*account, request)},
              {"reg", is_new}});
}

// A platform login that has an account of its own is a conflict; `force` takes it from that account.
Response SignInService::bind(const Value& request) {
  Account* const account = accounts().owner_of(request["token"].text());
  if (!account) return token_refusal();
  const std::string platform = request["platform"].text();
  const std::string pid = pid_in(request);

  if (Account* const rival = accounts().find(platform, pid); rival && rival != account) {
    if (!request["force"].truthy()) {
      const Value conflict = list({map({{"uid", account->uid}, {"token", request["token"]}}),
                                   map({{"uid", rival->uid}, {"token", accounts().issue_token(*rival)}})});
      return gateway_reply(kBindConflict, "conflict", map({{"conflict", conflict}}));
    }
    rival->platform.clear();
  }
  account->platform = platform;
  account->pid = pid;
  return gateway_success({{"token", accounts().issue_token(*account)}});
}

Response SignInService::query(const Value& request) {
  const Account* account = accounts().find(request["platform"].text(), pid_in(request));
  return gateway_success({{"tokens", account ? list({accounts().issue_token(*account)}) : list()}});
}

}  // namespace vuvodez::sandbox
