#include "vuvodez/vendors/home/qk_login_proxy.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/home/one_ios.h"
#include "vuvodez/vendors/home/qk_pc.h"
#include "vuvodez/vendors/home/qk_protocol.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#login_proxy";

}  // namespace

void QkLoginProxy::set_auth_listener(const Value& cb) {
  if (!cb.is_callback()) return;
  auth_listener_ = cb.callback();
  if (on_ios()) use<OneIos>().set_auth_listener(cb);
  if (on_windows()) use<QkPc>().set_auth_listener(cb);
}

bool QkLoginProxy::is_packaged(std::string_view name) { return use<Zuvoze>().get_sdk_infos().has(name); }

bool QkLoginProxy::check_if_support_orvani_login() { return is_packaged("KESGAMES"); }
bool QkLoginProxy::check_if_support_orvani_login_v2() { return is_packaged("SKYREL_V2"); }

bool QkLoginProxy::check_if_support_chimra_login() {
  const Value meta_data = use<Zuvoze>().get_sdk_infos()["ONE"]["meta_data"];
  return meta_data.is_table() && meta_data["login_cover_orvani"].is_true();
}

void QkLoginProxy::login_to_qk_service(const Value& params, Callback cb) {
  use<QkProtocol>().post(QkProtocol::SERVICE::ACCOUNT_LOGIN, params,
                         [this, cb](bool ok, const Value& data_or_code, const Value& msg) {
                           if (!ok) {
                             use<Log>().warn(kTag, "account login failed, code: ", data_or_code,
                                             ", msg: ", msg);
                             cb(false, map({{"code", data_or_code}, {"message", msg}, {"msg", msg}}));
                             return;
                           }
                           const Value ex = data_or_code["ex"];
                           if (ex.is_text()) {
                             if (const Value decoded = json::decode(ex.text()); !decoded.is_nil()) {
                               data_or_code.set("ex", decoded);
                             }
                           }
                           cb(true, data_or_code);
                         });
}

void QkLoginProxy::login() {
  if (on_ios()) {
    use<OneIos>().set_qk_login_function(platform_login_);
    use<OneIos>().login(Value());
  } else if (on_windows()) {
    use<QkPc>().set_qk_login_function(platform_login_);
    use<QkPc>().login(Value());
  }
}

void QkLoginProxy::logout() {
  if (on_ios()) use<OneIos>().logout(Value());
  if (on_windows()) use<QkPc>().logout(Value());
}

void QkLoginProxy::describe(Exports& exports) {
  exports.function("set_auth_listener", &QkLoginProxy::set_auth_listener);
  exports.function("check_if_support_orvani_login", &QkLoginProxy::check_if_support_orvani_login);
  exports.function("check_if_support_orvani_login_v2", &QkLoginProxy::check_if_support_orvani_login_v2);
  exports.function("check_if_support_chimra_login", &QkLoginProxy::check_if_support_chimra_login);
  exports.function("login_to_qk_service", &QkLoginProxy::login_to_qk_service);
  exports.function("login", &QkLoginProxy::login);
  exports.function("logout", &QkLoginProxy::logout);
}

}  // namespace vuvodez
