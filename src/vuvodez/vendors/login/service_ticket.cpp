#include "vuvodez/vendors/login/service_ticket.h"

#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/official/official.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_st_acc#";
constexpr int kUnknownStatus = -1;

}  // namespace

ServiceTicketLogin::ServiceTicketLogin(Sdk& sdk)
    : AccountVendor(sdk, "ST_LOGIN", operations_of<ServiceTicketLogin>(), {Ability::kAccount}),
      ticket_(sdk, "OFFICIAL_QUERY_ST", kTag) {}

void ServiceTicketLogin::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  ticket_.get();
  use<Topics>().subscribe(topic::quarvel::ACQUIRE, on_acquire_);
  cb(true);
}

bool ServiceTicketLogin::can_auto_login() {
  return !use<Official>().get_last_login().empty() && ticket_.get()["st"].has_text();
}

// A refused ticket is kept until the next success, so the one that the caller passes must win: it may belong
// to the account that the player has switched to since.
void ServiceTicketLogin::login(const Value& ext) {
  const Value pass_ext = ext["pass_ext"];
  const Value outsource = map({{"platform", type_name()}, {"guest", false}});
  if (pass_ext["st"].has_text()) {
    outsource.set("ptoken", pass_ext["st"]);
    outsource.set("uid", pass_ext["uid"]);
  } else if (can_auto_login()) {
    outsource.set("ptoken", ticket_.get()["st"]);
  }
  if (outsource["ptoken"].has_text()) {
    opt_.auth_listener(true, outsource, map());
  } else {
    opt_.auth_listener(false, map({{"code", SKYREL_ACCOUNT_ERROR_CODES::CODE_ST_PARAMS_EMPTY},
                                   {"msg", "service ticket is empty"}}));
  }
  use<Stat>().stat_bizid("quick_login", "5", "1");
}

void ServiceTicketLogin::on_acquire(const Value& user) {
  if (user["platform"] != type_name()) return;
  ticket_.set(map({{"st", user["ptoken"]}}));
  use<Stat>().stat_bizid("quick_login_result", "4", "1");
}

bool ServiceTicketLogin::login_fail(const Value& status, const Value& /*last_login_params*/,
                                    const Callback& /*fail_cb*/) {
  use<Stat>().stat_bizid("quick_login_result", "4", "0", map({{"code", status.or_else(kUnknownStatus)}}));
  return false;
}

void ServiceTicketLogin::logout(const Value& /*manual*/) {
  ticket_.remove();
  opt_.logout_listener(map());
}

}  // namespace vuvodez
