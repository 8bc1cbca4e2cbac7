#include "vuvodez/vendors/user_center_auth.h"

#include <utility>

#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {
namespace {

constexpr std::string_view kLoginAction = "login_result";
constexpr std::string_view kBindAction = "bind_result";
constexpr std::string_view kGuestKey = "ULTO";
constexpr int kUnknownFailure = -1;

// The centre's failure data is a record, or the bare token of an account that must be migrated.
Value ext_info_of(const Value& data) {
  return data.is_text() ? map({{"migrate_token", data}}) : table_or_empty(data);
}

}  // namespace

AuthAttachInfo UserCenterAuth::expect_login(const Value& login_ext) {
  return {"login", [this, login_ext](bool succ, const std::string& key, const Callback& gateway_listener,
                                     const Value& report, const Value& ext) {
            if (succ) {
              const Login login{key, table_or_empty(report), ext, login_ext, {}, gateway_listener};
              return request_login(login, report["ptoken"], false);
            }
            use<Stat>().stat_action_fail(kLoginAction, key, mask_secrets(report));
            gateway_listener(key, false, report);
          }};
}

void UserCenterAuth::resume_login(const Value& challenge_info) {
  std::optional<Login> login = std::exchange(parked_, std::nullopt);
  if (!login) return;
  login->challenge_info = challenge_info;
  request_login(*login, login->outsource["ptoken"], false);
}

void UserCenterAuth::request_login(const Login& login, const Value& vendor_token, bool is_create) {
  const Callback on_result = [this, login, vendor_token](Args result) {
    const bool is_conflict = !result[0].truthy() && result[1] == UserCenter::ERR_ULTO_ROLE_BIND_CONFLICT;
    finish_login(login, result, is_conflict ? conflict_choices(login, vendor_token) : Value());
  };
  use<GuestToken>().get_token([this, login, vendor_token, is_create, on_result](const Value& guest_token) {
    use<UserCenter>().login(login.key, vendor_token, guest_token, is_create, login.challenge_info,
                            login.login_ext, on_result);
  });
}

// Either choice may bring a renewed vendor token, since some can be used only once.
Value UserCenterAuth::conflict_choices(const Login& login, const Value& vendor_token) {
  const auto token_of = [vendor_token](const Value& renewed) {
    return renewed.has_text() ? renewed : vendor_token;
  };
  const Callback create_new_account = [this, login, token_of](const Value& renewed) {
    request_login(login, token_of(renewed), true);
  };
  const Callback bind_ulto = [this, login, token_of](const Value& renewed) {
    request_bind(login.key, token_of(renewed), [this, login](Args result) {
      if (result[0].truthy()) use<Official>().mark_ulto_official();
      finish_login(login, result);
    });
  };
  return map({{"create_new_account", create_new_account}, {"bind_ulto", bind_ulto}});
}

void UserCenterAuth::finish_login(const Login& login, Args result, const Value& choices) {
  if (result[0].truthy()) return accept_login(login, result[1]);

  const Value &code = result[1], &msg = result[2];
  use<QualityLog>().commit_action_fail_main(kLoginAction, login.key, code, msg);
  if (code == UserCenter::ERR_NEED_CHALLENGE) parked_ = login;
  offer_failure(
      login.key, code, msg,
      [login, choices, ext_info = ext_info_of(result[3])](const Value& final_code, const Value& final_msg) {
        ext_info.set("ptoken", login.outsource["ptoken"]);
        const Value failure = map({{"code", final_code}, {"msg", final_msg}, {"ext_info", ext_info}});
        failure.update(choices);
        login.gateway_listener(login.key, false, failure);
      });
}

void UserCenterAuth::accept_login(const Login& login, const Value& user) {
  const Value reported = mask_secrets(login.outsource);
  reported.erase("ptoken");
  use<QualityLog>().commit_action_main(kLoginAction, login.key, true, reported);

  login.outsource.set("ptoken", user["token"].or_else(""));
  login.outsource.set("isPga", user["isPga"].or_else(false));
  login.outsource.set("openId", user["openId"].or_else(""));
  login.gateway_listener(login.key, true, login.outsource, login.ext);
}

AuthAttachInfo UserCenterAuth::expect_bind(Callback cb) {
  return {"bind", [this, cb](bool succ, const std::string& key, const Callback&, const Value& report) {
            if (succ) {
              return request_bind(key, report["ptoken"],
                                  [this, key, cb](Args result) { finish_bind(key, result, cb); });
            }
            cb(false, report["code"].or_else(kUnknownFailure), report["msg"].or_else(""));
            use<Stat>().stat_action_fail(kBindAction, key, mask_secrets(report));
          }};
}

void UserCenterAuth::request_bind(const std::string& key, const Value& vendor_token, Callback on_result) {
  use<GuestToken>().get_token([this, key, vendor_token, on_result](const Value& guest_token) {
    use<UserCenter>().bind(guest_token, key, vendor_token, [this, key, on_result](Args result) {
      if (result[0].truthy()) note_bound(key);
      on_result.apply(result);
    });
  });
}

void UserCenterAuth::note_bound(const std::string& key) {
  Gateway& gateway = use<Gateway>();
  const bool was_guest = gateway.get_last_login() == kGuestKey;
  gateway.set_last_login(key);
  if (!was_guest || key == kGuestKey) return;

  use<Official>().mark_ulto_official();
  const Value user = table_or_empty(gateway.user_info());
  user.set("platform", key);
  user.set("guest", false);
  use<Topics>().publish(topic::quarvel::USER_INFO_UPDATE, user);
}

void UserCenterAuth::finish_bind(const std::string& key, Args result, const Callback& cb) {
  if (result[0].truthy()) {
    cb.apply(result);
    return use<Stat>().stat_action(kBindAction, key, true);
  }
  const Value &code = result[1], &msg = result[2];
  if (!log_out_if_expired(code)) {
    offer_failure(key, code, msg, [cb](const Value& final_code, const Value& final_msg) {
      cb(false, final_code, final_msg);
    });
  }
  use<Stat>().stat_action_fail(kBindAction, key, code, msg);
}

void UserCenterAuth::get_bind_info(Callback cb) {
  use<UserCenter>().get_bind_info([this, cb](Args result) {
    if (!result[0].truthy()) log_out_if_expired(result[1]);
    cb.apply(result);
  });
}

// An adapter that takes the failure over calls `fail` itself, if at all.
void UserCenterAuth::offer_failure(const std::string& key, const Value& code, const Value& msg,
                                   const Callback& fail) {
  Vendor* vendor = use<VendorRegistry>().get(key);
  if (!vendor || !vendor->login_fail(code, {}, fail)) fail(code, msg);
}

bool UserCenterAuth::log_out_if_expired(const Value& code) {
  if (code != UserCenter::ERR_TOKEN_EXPIRED && code != UserCenter::ERR_TOKEN_INVALID) return false;
  use<Gateway>().logout();
  return true;
}

}  // namespace vuvodez
