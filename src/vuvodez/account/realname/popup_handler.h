// The real-name and anti-addiction pages.
#pragma once

#include <cstdint>
#include <string_view>

#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace REALNAME_PAGE_TYPE {
inline constexpr std::string_view BIND_URL = "BIND_URL", REALNAME_URL = "REALNAME_URL";
}
namespace SCENE_TYPE {
inline constexpr int SCENE_AFTER_LOGIN = 1, SCENE_BEFORE_CREATE_ORDER = 2, SCENE_IN_GAME = 3;
}

// TODO(compliance): the pages themselves.
class PopupHandler final : public Module {
 public:
  using Module::Module;

  // True when it takes the account reply over; cb(a REALNAME_RESULT) follows.
  bool handle_login_reject_error(int64_t status, const Value& token, const Value& attach_info, Callback cb) {
    return false;
  }
  // cb(a REALNAME_RESULT).
  void handle_realname_pages(std::string_view page_type, int scene, bool can_close, Callback cb) {
    cb(REALNAME_RESULT::STATUS_UNCOMPLETE);
  }
};

}  // namespace vuvodez
