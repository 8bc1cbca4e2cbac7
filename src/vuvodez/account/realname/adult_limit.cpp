#include "vuvodez/account/realname/adult_limit.h"

#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "realname#adult_limit";

}  // namespace

void AdultLimit::check_child_limit(const Value& realname_info, bool is_enter_game_tips) {
  reset_child_check_status();
  if (realname_info.empty()) return;
  info_ = realname_info;
  if (is_enter_game_tips && info_["adult"] == REALNAME_AGE_STATUS::CHILD) {
    use<Topics>().subscribe(topic::quarvel::ACQUIRE, on_acquire_);
  }
}

void AdultLimit::reset_child_check_status() {
  info_ = {};
  use<Topics>().unsubscribe(topic::quarvel::ACQUIRE, on_acquire_);
}

void AdultLimit::handle_child_acquire_succ() {
  if (info_.is_nil()) return;  // An earlier subscriber of this publication has logged out.
  use<FacadeServices>().open_webview(
      settings().minor_tips_url, list(), map({{"realNameInfo", info_}}), {},
      [this] { use<Log>().debug(kTag, "the tips page sent a message"); },
      [this] { use<Log>().debug(kTag, "the tips page closed"); });
}

void AdultLimit::describe(Exports& exports) {
  exports.function("check_child_limit", &AdultLimit::check_child_limit);
  exports.function("reset_child_check_status", &AdultLimit::reset_child_check_status);
  exports.function("handle_child_acquire_succ", &AdultLimit::handle_child_acquire_succ);
  exports.constant("ADULT_STATUS", age_status_table());
}

}  // namespace vuvodez
