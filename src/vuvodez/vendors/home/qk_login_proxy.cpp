#include "vuvodez/vendors/home/qk_login_proxy.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

bool QkLoginProxy::check_if_support_orvani_login_v2() {
  return use<Zuvoze>().get_sdk_infos().has("SKYREL_V2");
}

bool QkLoginProxy::check_if_support_chimra_login() {
  return use<Zuvoze>().get_sdk_infos()["ONE"]["meta_data"]["login_cover_orvani"].is_true();
}

// TODO(home): the login vendors of the PC and of the messaging app; until then no login starts or ends.
void QkLoginProxy::set_auth_listener(const Value&) {}
void QkLoginProxy::login() {}
void QkLoginProxy::logout() {}

// TODO(home): the platform's account login; until then it fails.
void QkLoginProxy::login_to_qk_service(const Value&, Callback cb) {
  cb(false, map({{"code", -1}, {"message", "not available"}, {"msg", "not available"}}));
}

void QkLoginProxy::describe(Exports& exports) {
  exports.function("check_if_support_orvani_login_v2", &QkLoginProxy::check_if_support_orvani_login_v2);
  exports.function("check_if_support_chimra_login", &QkLoginProxy::check_if_support_chimra_login);
  exports.function("set_auth_listener", &QkLoginProxy::set_auth_listener);
  exports.function("login", &QkLoginProxy::login);
  exports.function("logout", &QkLoginProxy::logout);
  exports.function("login_to_qk_service", &QkLoginProxy::login_to_qk_service);
}

}  // namespace vuvodez
