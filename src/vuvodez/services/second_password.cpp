#include "vuvodez/services/second_password.h"

#include <initializer_list>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/services/replies.h"

namespace vuvodez {
namespace {
constexpr std::string_view kTag = "safebox#second_password";
constexpr ServerApiOptions kAsAccount{.use_mivo_token = true};
constexpr int kNotEnciphered = -1;
}  // namespace

void SecondPassword::load() { api_.emplace(sdk(), "safebox"); }

std::optional<std::string> SecondPassword::encipher(const Value& password) {
  require(password.is_text() || password.is_number(), "a password is needed");
  const Crypt& crypt = use<Crypt>();
  const std::optional<std::string> cipher =
      crypt.rc4_encrypt(to_text(password), settings().second_password_key);
  if (!cipher) return std::nullopt;
  std::string text = crypt.base64encode(*cipher);
  if (text.empty() && !cipher->empty()) return std::nullopt;
  return text;
}

void SecondPassword::post(std::string_view api, const Value& body, Callback cb) {
  api_->post(api, {}, body, kAsAccount, std::move(cb));
}

void SecondPassword::post_enciphered(std::string_view api, const Value& body,
                                     std::initializer_list<std::string_view> password_fields, Callback cb) {
  for (const std::string_view field : password_fields) {
    const std::optional<std::string> cipher = encipher(body[field]);
    if (!cipher) {
      // Sending the password in any other form could set or test a password that the player never chose.
      use<Log>().error(kTag, "the host cannot encipher the password of ", api);
      cb(false, kNotEnciphered, "password encipher failed");
      return;
    }
    body.set(field, *cipher);
  }
  post(api, body, std::move(cb));
}

Value SecondPassword::device_id() { return use<PackageInfo>().get_pkg_info()["pzdid"]; }

Value SecondPassword::account_field(std::string_view name) { return use<Gateway>().user_info()[name]; }

void SecondPassword::get_status(Callback cb) {
  post("/sdk_api/secondlock/get_current_status", map({{"device_id", device_id()}}),
       with_field(std::move(cb), "lock_info"));
}

void SecondPassword::set_password(const Value& password, Callback cb) {
  post_enciphered(
      "/sdk_api/password/set_password",
      map({{"password", password}, {"type", kPasswordType}, {"device_id", device_id().or_if_nil("")}}),
      {"password"}, std::move(cb));
}

void SecondPassword::close(const Value& password, Callback cb) {
  post_enciphered("/sdk_api/secondlock/lock_close", map({{"password", password}, {"device_id", device_id()}}),
                  {"password"}, std::move(cb));
}

void SecondPassword::open(Callback cb) { post("/sdk_api/secondlock/lock_open", map(), std::move(cb)); }

void SecondPassword::apply_remove(Callback cb) {
  post("/sdk_api/password/apply_message",
       map({{"ptoken", account_field("ptoken")}, {"pkg_info", use<PackageInfo>().get_pkg_info()}}),
       std::move(cb));
}

void SecondPassword::remove(const Value& message_code, Callback cb) {
  // Only a text or a number is a code: a record would reach the service as its address in text.
  require(message_code.is_nil() || message_code.is_text() || message_code.is_number(),
          "a message code is a text or a number");
  const Value message = message_code.is_nil() ? Value() : Value(to_text(message_code));
  post("/sdk_api/password/remove",
       map({{"message", message},
            {"type", kPasswordType},
            {"ptoken", account_field("ptoken")},
            {"pkg_info", use<PackageInfo>().get_pkg_info()}}),
       std::move(cb));
}

void SecondPassword::remove_by_password(const Value& password, Callback cb) {
  post_enciphered("/sdk_api/password/remove_by_password",
                  map({{"password", password}, {"type", kPasswordType}}), {"password"}, std::move(cb));
}

void SecondPassword::change_password(const Value& old_password, const Value& new_password, Callback cb) {
  post_enciphered("/sdk_api/password/change_password",
                  map({{"password_old", old_password},
                       {"password_new", new_password},
                       {"type", kPasswordType},
                       {"device_id", device_id().or_if_nil("")}}),
                  {"password_old", "password_new"}, std::move(cb));
}

void SecondPassword::verify(const Value& password, Callback cb) {
  post_enciphered("/sdk_api/password/verify", map({{"password", password}, {"type", kPasswordType}}),
                  {"password"}, std::move(cb));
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
