#include "vuvodez/vendors/home/one_ios.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_one_ios#";
constexpr std::string_view kBridgeChannel = "ONE";
constexpr std::string_view kLoginType = "chim";

}  // namespace

OneIos::OneIos(Sdk& sdk)
    : PlatformLoginVendor(sdk, "ONE", operations_of<OneIos>(), kTag, RefusalLevel::kWarn) {}

void OneIos::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  auth_listener_ = opt["auth_listener"].callback();
  use<Zuvoze>().register_login_listener(
      kBridgeChannel, [this](bool succ, const Value& info, const Value&) { on_app_login(succ, info); });
  cb(true);
}

Value OneIos::failure(const Value& code, const Value& msg) const {
  return map({{"code", code}, {"msg", msg.or_else("")}});
}

void OneIos::on_app_login(bool succ, const Value& info) {
  if (!succ) {
    forget_token();
    auth_listener_(false, failure(info["code"], info["msg"]), map());
    return;
  }
  const Value pid = info["pid"];
  const Value params =
      map({{"channelId", kChannelId},
           {"ex", map({{"loginType", kLoginType}, {"authCode", info["token"].or_else("")}})}});
  platform_login(params, [this, pid](bool ok, const Value& body) {
    if (!ok) {
      auth_listener_(false, refusal(body), map());
      return;
    }
    const Value access_token = body["ex"]["accessToken"], expire_time = body["ex"]["expireTime"];
    if (access_token.truthy() && expire_time.truthy()) {
      // The expiry goes first and comes back last, so that a kill between the writes leaves no token that
      // counts under another account's pid.
      expire_time_.remove();
      access_token_.set(access_token);
      pid_.set(pid);
      expire_time_.set(expire_time);
    } else {
      use<Log>().error(kTag, "the login reply has no access token, nothing is stored");
    }
    auth_listener_(true, outsource(to_text(kChannelId), body["token"], pid), map());
  });
}

void OneIos::login(const Value&) {
  is_quick_login_ = false;
  const Value access_token = access_token_.get(), pid = pid_.get();
  const Value expiry = to_number(expire_time_.get());
  if (access_token.truthy() && expiry.is_number() && expiry.number_or(0) > sdk().wall_time()) {
    return login_with_stored_token(access_token, pid);
  }
  use<Zuvoze>().login(kBridgeChannel, map());
}

void OneIos::login_with_stored_token(const Value& access_token, const Value& pid) {
  is_quick_login_ = true;
  const Value params = map(
      {{"channelId", kChannelId}, {"ex", map({{"loginType", kLoginType}, {"accessToken", access_token}})}});
  platform_login(params, [this, pid](bool ok, const Value& body) {
    if (ok) {
      auth_listener_(true, outsource(to_text(kChannelId), body["token"], pid), map());
    } else if (body["code"] == kAccessTokenInvalid) {
      forget_token();
      if (is_quick_login_) {
        login(Value());
        is_quick_login_ = false;
      }
    } else {
      auth_listener_(false, refusal(body), map());
    }
  });
}

void OneIos::forget_token() {
  access_token_.remove();
  pid_.remove();
  expire_time_.remove();
}

void OneIos::logout(const Value&) {
  forget_token();
  opt_.logout_listener();
}

bool OneIos::login_fail(const Value& status, const Value&, const Callback&) {
  if (status == kNotAcceptable) {
    forget_token();
    if (is_quick_login_) {
      login(Value());
      is_quick_login_ = false;
    }
  }
  return false;
}

void OneIos::open_user_center() { use<Log>().info(kTag, "ONE has no user center"); }

void OneIos::describe(Exports& exports) {
  PlatformLoginVendor::describe(exports);
  exports.function("channel_id", &OneIos::channel_id);
}

}  // namespace vuvodez
