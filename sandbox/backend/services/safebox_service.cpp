#include "sandbox/backend/services/safebox_service.h"

#include <utility>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/services/service_reply.h"
#include "sandbox/base64.h"
#include "sandbox/crypto.h"
#include "sandbox/deployment.h"

namespace vuvodez::sandbox {

void SafeboxService::install() {
  route("/sdk_api/secondlock/get_current_status", [](Lock& lock, const Value&) {
    return Response::json(map({{"code", 0}, {"lock_info", map({{"state", lock.state}})}}));
  });
  route("/sdk_api/password/set_password", [this](Lock& lock, const Value& body) {
    lock.password = decipher(body["password"]);
    lock.state = "locked";
    return service_success();
  });
  const auto checked = [this](std::string next_state) {
    return [this, next_state](Lock& lock, const Value& body) {
      if (lock.password.empty() || decipher(body["password"]) != lock.password) {
        return service_reply(kWrongPassword, "wrong password");
      }
      lock.state = next_state;
      return service_success();
    };
  };
  route("/sdk_api/secondlock/lock_close", checked("closed"));
  route("/sdk_api/password/verify", checked("unlocked"));
  route("/sdk_api/password/remove_by_password", checked("no_password"));
  route("/sdk_api/secondlock/lock_open", [](Lock& lock, const Value&) {
    lock.state = "locked";
    return service_success();
  });
  route("/sdk_api/password/change_password", [this](Lock& lock, const Value& body) {
    if (decipher(body["password_old"]) != lock.password)
      return service_reply(kWrongPassword, "wrong password");
    lock.password = decipher(body["password_new"]);
    return service_success();
  });
  route("/sdk_api/password/apply_message", [](Lock&, const Value&) { return service_success(); });
  route("/sdk_api/password/remove", [](Lock& lock, const Value& body) {
    if (body["message"] != "123456") return service_reply(10402, "wrong code");
    lock = Lock();
    return service_success();
  });
  route("/sdk_api/password/get_security_mobile", [](Lock&, const Value&) {
    return Response::json(map({{"code", 0}, {"security_mobile", "138****0000"}}));
  });
  route("/sdk_api/password/appeal", [this](Lock&, const Value&) {
    return service_reply(kAppealFailed, "appeal failed", map({{"submitCasePageUrl", appeal_page}}));
  });
  route("/sdk_api/password/cancel_appeal", [](Lock&, const Value&) { return service_success(); });
}

std::string SafeboxService::password_of(const std::string& uid) const {
  const auto found = locks_.find(uid);
  return found == locks_.end() ? "" : found->second.password;
}

void SafeboxService::route(std::string_view path, LockRoute handler) {
  backend_.route(path, [this, handler = std::move(handler)](const Request& request) {
    const Account* account = backend_.service<Accounts>().sender_of(request);
    return account ? handler(locks_[account->uid], request.json()) : token_missing();
  });
}

std::string SafeboxService::decipher(const Value& field) const {
  const std::optional<std::string> bytes = base64_decode(field.text());
  if (!bytes) return "";
  return Rc4Stream(sandbox_settings().second_password_key).apply(*bytes);
}

}  // namespace vuvodez::sandbox
