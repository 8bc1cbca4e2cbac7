#include "vuvodez/account/realname/realname_info.h"

#include "vuvodez/account/realname/adult_limit.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

Value status_table() {
  using namespace REALNAME_STATUS;
  return map({VUVODEZ_NAMED(UNKNOWN), VUVODEZ_NAMED(SUCCESS), VUVODEZ_NAMED(FAILED)});
}

Value result_table() {
  using namespace REALNAME_RESULT;
  return map({VUVODEZ_NAMED(STATUS_COMPLETE_WITH_REALNAME_SUCC),
              VUVODEZ_NAMED(STATUS_COMPLETE_WITH_REALNAME_FAILED), VUVODEZ_NAMED(STATUS_UNCOMPLETE),
              VUVODEZ_NAMED(STATUS_COMPLETE_BIND_PHONE)});
}

}  // namespace

Value age_status_table() {
  using namespace REALNAME_AGE_STATUS;
  return map({VUVODEZ_NAMED(UNKNOWN), VUVODEZ_NAMED(ADULT), VUVODEZ_NAMED(CHILD)});
}

void RealnameInfo::load() {
  follow_account(use<Session>().USER_INFO.get("uid"));
  use<Topics>().subscribe(topic::quarvel::LOGOUT, [this] { forget_account(); });
  // A QR login changes the account without an acquire.
  use<Topics>().subscribe(topic::quarvel::USER_INFO_CHANGED,
                          [this](const Value& user) { follow_account(user["uid"]); });
}

// Without an account since the last forgetting, what arrived meanwhile (a refusal may name no uid) is this
// one's.
void RealnameInfo::follow_account(const Value& uid) {
  if (uid.is_nil() || to_text(uid) == uid_) return;
  if (!uid_.empty()) forget_account();
  uid_ = to_text(uid);
}

void RealnameInfo::forget_account() {
  accounts_.advance();
  uid_.clear();
  is_open_ = false;
  shows_tips_ = false;
  info_ = unknown_info();
  ex_ = {};
  use<AdultLimit>().reset_child_check_status();
}

Value RealnameInfo::unknown_info() {
  return map({{"realNameStatus", REALNAME_STATUS::UNKNOWN}, {"adult", REALNAME_AGE_STATUS::UNKNOWN}});
}

void RealnameInfo::handle_body_realname_info(const Value& body) {
  follow_account(body["uid"]);
  if (!body["pinfo"].truthy()) return;

  const Value attach_info = body["pinfo"]["attach_info"];
  if (attach_info.truthy()) shows_tips_ = attach_info["enterGameTipsSwitch"].truthy();
  is_open_ = attach_info["realNameInfo"].truthy();
  if (is_open_) set_realname_info(attach_info["realNameInfo"]);
}

void RealnameInfo::set_realname_info(const Value& info) {
  info_ = info.is_table() ? info : unknown_info();
  use<AdultLimit>().check_child_limit(info, shows_tips_);
  if (info["ex"].truthy()) ex_ = info["ex"];
}

std::optional<std::string_view> RealnameInfo::check_realname() {
  Value status = get_realname_status();
  Value age = get_adult_status();
  std::optional<std::string_view> refusal;
  if (is_open_ && status != REALNAME_STATUS::SUCCESS) {
    refusal = "用户未实名";
    status = REALNAME_STATUS::UNKNOWN;
    age = REALNAME_AGE_STATUS::UNKNOWN;
  } else if (is_open_ && age != REALNAME_AGE_STATUS::ADULT) {
    refusal = "用户未成年";
  }
  use<QualityLog>().commit_event(quality_event::SDK_REALNAME_QRSCAN, map({{"is_realname_open", is_open_},
                                                                          {"realname_status", status},
                                                                          {"adult_status", age},
                                                                          {"is_qrcode_start", !refusal}}));
  return refusal;
}

bool RealnameInfo::admits_scan(const Callback& cb) {
  const std::optional<std::string_view> refusal = check_realname();
  if (refusal) cb(false, ERR_CODE_QRCODE_NEED_REALNAME_ADULT, *refusal);
  return !refusal;
}

void RealnameInfo::describe(Exports& exports) {
  exports.function("handle_body_realname_info", &RealnameInfo::handle_body_realname_info);
  exports.function("set_realname_info", &RealnameInfo::set_realname_info);
  exports.function("update_realname_status", &RealnameInfo::update_realname_status);
  exports.function("is_realname_open", &RealnameInfo::is_realname_open);
  exports.function("get_realname_status", &RealnameInfo::get_realname_status);
  exports.function("get_adult_status", &RealnameInfo::get_adult_status);
  exports.function("get_realname_ex", &RealnameInfo::get_realname_ex);
  exports.function("check_realname", [this] {
    const std::optional<std::string_view> refusal = check_realname();
    return refusal ? Values{false, ERR_CODE_QRCODE_NEED_REALNAME_ADULT, *refusal} : Values{true};
  });
  exports.constant("REALNAME_RESULT", result_table());
  exports.constant("OV_REALNAME_STATUS", status_table());
  exports.constant("REALNAME_STATUS", status_table());
  exports.constant("REALNAME_AGE_STATUS", age_status_table());
  exports.constant("ERR_CODE_QRCODE_NEED_REALNAME_ADULT", ERR_CODE_QRCODE_NEED_REALNAME_ADULT);
}

}  // namespace vuvodez
