#include "vuvodez/account/overseas/overseas_user.h"

#include <utility>

#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/channel_manager.h"

namespace vuvodez {
namespace {

using namespace OFFICIAL_ERR_CODES;

constexpr std::string_view kTag = "overseas#user";

}  // namespace

void OverseasUser::user_info(Callback callback) {
  const Value& session = use<Session>().USER_INFO.get();
  const Value token = session["token"];
  if (!token.has_text()) return bridge_response::fail_callback(callback, CODE_NO_LOGIN, "没登录");
  const Value body = map({{"mivo_token", token}, {"ptoken", session["ptoken"]}});
  const Value center_token = use<UserCenter>().user_info()["token"];
  if (center_token.has_text()) body.set("usercenter_token", center_token);
  bridge_response::succ_callback(callback, body);
}

void OverseasUser::bind(const Value& type, Callback callback) {
  use<ChannelManager>().bind(type.text_or(""), [this, cb = std::move(callback)](Args result) {
    if (result[0].truthy()) return bridge_response::succ_callback(cb, map());
    use<Log>().warn(kTag, "bind failed, code: ", result[1]);
    bridge_response::fail_callback(cb, result[1].or_else(CODE_BIND_FAIL), result[2].or_else("绑定失败"));
  });
}

void OverseasUser::describe(Exports& exports) {
  exports.function("user_info", &OverseasUser::user_info);
  exports.function("bind", &OverseasUser::bind);
  exports.function("logout", [this](const Value& manual) { use<Gateway>().logout(manual); });
}

}  // namespace vuvodez
