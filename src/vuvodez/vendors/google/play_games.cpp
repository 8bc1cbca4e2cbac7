#include "vuvodez/vendors/google/play_games.h"

#include "vuvodez/platform/json_text.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

PlayGames::PlayGames(Sdk& sdk)
    : NamedLoginVendor(sdk, "PGA_LOGIN", operations_of<PlayGames>(), {Ability::kAccount}) {}

void PlayGames::login(const Value& params) {
  choose_login_name(params);
  register_disabled_ = params["pass_ext"]["register_disabled"].or_else(false);
  sign_in();
}

void PlayGames::get_auth_code(const Callback& cb, const Value& refresh) {
  bridge().async_call(type_name(), "ASYNC_GET_AUTH_CODE", map({{"refresh", refresh.is_true()}}), {},
                      [cb](bool ok, const Value& body_or_code, const Value& failure_body) {
                        ok ? cb(true, body_or_code) : cb(false, body_or_code, failure_body);
                      });
}

void PlayGames::on_signed_in(const Value& info, const Value& /*ext_params*/) {
  has_signed_in_ = true;
  const Value token = map({{"code", info["token"]},
                           {"clientid", info["channel_product_code"]},
                           {"regDisabled", register_disabled_}});
  report_login({{"platform", login_name()}, {"ptoken", json_text(token)}});
}

}  // namespace vuvodez
