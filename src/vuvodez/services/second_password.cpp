#include "vuvodez/services/second_password.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/services/replies.h"

namespace vuvodez {
namespace {
constexpr ServerApiOptions kAsAccount{.use_mivo_token = true};
}  // namespace

void SecondPassword::load() { api_.emplace(sdk(), "safebox"); }

std::string SecondPassword::encipher(const Value& password) {
  require(password.is_text() || password.is_number(), "a password is needed");
  const Crypt& crypt = use<Crypt>();
  return crypt.base64encode(
      crypt.rc4_encrypt(to_text(password), settings().second_password_key).value_or(""));
}

void SecondPassword::post(std::string_view api, const Value& body, Callback cb) {
  api_->post(api, {}, body, kAsAccount, std::move(cb));
}

Value SecondPassword::device_id() { return use<PackageInfo>().get_pkg_info()["pzdid"]; }

Value SecondPassword::account_field(std::string_view name) { return use<Gateway>().user_info()[name]; }

void SecondPassword::get_status(Callback cb) {
  post("/sdk_api/secondlock/get_current_status", map({{"device_id", device_id()}}),
       with_field(std::move(cb), "lock_info"));
}

void SecondPassword::set_password(const Value& password, Callback cb) {
  post("/sdk_api/password/set_password",
       map({{"password", encipher(password)},
            {"type", kPasswordType},
            {"device_id", device_id().or_if_nil("")}}),
       std::move(cb));
}

void SecondPassword::close(const Value& password, Callback cb) {
  post("/sdk_api/secondlock/lock_close", map({{"password", encipher(password)}, {"device_id", device_id()}}),
       std::move(cb));
}

void SecondPassword::open(Callback cb) { post("/sdk_api/secondlock/lock_open", map(), std::move(cb)); }

void SecondPassword::apply_remove(Callback cb) {
  post("/sdk_api/password/apply_message",
       map({{"ptoken", account_field("ptoken")}, {"pkg_info", use<PackageInfo>().get_pkg_info()}}),
       std::move(cb));
}

void SecondPassword::remove(const Value& message_code, Callback cb) {
  const Value message = message_code.is_nil() ? Value() : Value(to_text(message_code));
  post("/sdk_api/password/remove",
       map({{"message", message},
            {"type", kPasswordType},
            {"ptoken", account_field("ptoken")},
            {"pkg_info", use<PackageInfo>().get_pkg_info()}}),
       std::move(cb));
}

void SecondPassword::remove_by_password(const Value& password, Callback cb) {
  post("/sdk_api/password/remove_by_password",
       map({{"password", encipher(password)}, {"type", kPasswordType}}), std::move(cb));
}

void SecondPassword::change_password(const Value& old_password, const Value& new_password, Callback cb) {
  post("/sdk_api/password/change_password",
       map({{"password_old", encipher(old_password)},
            {"password_new", encipher(new_password)},
            {"type", kPasswordType},
            {"device_id", device_id().or_if_nil("")}}),
       std::move(cb));
}

void SecondPassword::verify(const Value& password, Callback cb) {
  post("/sdk_api/password/verify", map({{"password", encipher(password)}, {"type", kPasswordType}}),
       std::move(cb));
}

void SecondPassword::get_security_mobile(Callback cb) {
  post("/sdk_api/password/get_security_mobile",
       map({{"ptoken", account_field("ptoken")}, {"pkg_info", use<PackageInfo>().get_pkg_info()}}),
       with_field(std::move(cb), "security_mobile"));
}

void SecondPassword::password_appeal(Callback cb) {
  const Value client = map({{"token", account_field("ptoken").or_if_nil("")},
                            {"gameId", use<PackageInfo>().get_pkg_info()["game_id"].or_if_nil("")},
                            {"accountId", account_field("uid").or_if_nil("")}});
  post("/sdk_api/password/appeal", map({{"device_id", device_id()}, {"client", client}}),
       [this, cb = std::move(cb)](Args answer) {
         const Value page = answer[3]["data"]["submitCasePageUrl"];
         if (!answer[0].truthy() && answer[1] == kAppealFailed && page.has_text()) {
           use<FacadeServices>().open_webview(page, Value(settings().password_appeal_domains), map(), {});
         }
         cb.apply(answer);
       });
}

void SecondPassword::password_cancel_appeal(Callback cb) {
  post("/sdk_api/password/cancel_appeal", map({{"type", kPasswordType}}), std::move(cb));
}

void SecondPassword::describe(Exports& exports) {
  exports.function("get_status", &SecondPassword::get_status);
  exports.function("set_password", &SecondPassword::set_password);
  exports.function("close", &SecondPassword::close);
  exports.function("open", &SecondPassword::open);
  exports.function("apply_remove", &SecondPassword::apply_remove);
  exports.function("remove", &SecondPassword::remove);
  exports.function("remove_by_password", &SecondPassword::remove_by_password);
  exports.function("change_password", &SecondPassword::change_password);
  exports.function("verify", &SecondPassword::verify);
  exports.function("get_security_mobile", &SecondPassword::get_security_mobile);
  exports.function("password_appeal", &SecondPassword::password_appeal);
  exports.function("password_cancel_appeal", &SecondPassword::password_cancel_appeal);
}

}  // namespace vuvodez
