// `realname.vuvodez_popup_handler`: shows the compliance pages that the backend asks for around a login, and
// tells the caller how each one ended.
//
// A page callback gets one value for each message that settles the page, or one when it closes without any: a
// REALNAME_RESULT, or from an overseas or login-intercept page a status text, of which "20000" is the pass.
// Pages close themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace POPUP_TYPE {
inline constexpr int TYPE_REALNAME = 1, TYPE_ANTI_ADDICTION = 2, TYPE_OPERATION = 3;
inline constexpr int TYPE_OVERSEAS_REALNAME = 4, TYPE_DEFAULT = -1;
}  // namespace POPUP_TYPE
namespace USERCENTER_REALNAME_STATUS {
inline constexpr std::string_view STATUS_SUCCESS = "20000";
inline constexpr std::string_view STATUS_LOGIN_STATUS_INVALID = "50002";
inline constexpr std::string_view STATUS_REALNAME_CLOSED_BY_USER = "50318";
}  // namespace USERCENTER_REALNAME_STATUS
namespace REALNAME_PAGE_TYPE {
inline constexpr std::string_view BIND_URL = "BIND_URL", REALNAME_URL = "REALNAME_URL";
}
namespace SCENE_TYPE {
inline constexpr int SCENE_AFTER_LOGIN = 1, SCENE_BEFORE_CREATE_ORDER = 2, SCENE_IN_GAME = 3;
}

// The gateway status of an acquire that is held back for a popup.
inline constexpr int ERR_CODE_NEED_REALNAME_OR_ANTI_ADDICTION = 427;

class PopupHandler final : public Module {
 public:
  using Module::Module;

  // For every acquire reply with `pinfo`. True when it shows the reply's first popup; the page callback
  // follows.
  bool handle_login_reject_error(int64_t status, const Value& token, const Value& attach_info, Callback cb);
  // For a pushed {type "tips" or "h5", notifyMsg, popupConfigList}: cb(true) once it is dealt with, or
  // cb(false, -1, message). A page that ends in a way that forbids playing logs the player out.
  void show_popup_with_config(const Value& config, Callback cb = {});

  // An Error for anything but a REALNAME_PAGE_TYPE.
  void handle_realname_pages(const Value& page_type, const Value& scene, bool can_close, Callback cb);
  void handle_overseas_realname_page(std::string_view url, const Value& scene, bool can_close,
                                     const Value& params, Callback cb);
  // Opens the address as it is. `params` gets `scene_type` and becomes the start-up data.
  void open_page(int64_t type, std::string_view url, const Value& scene, bool can_close, const Value& params,
                 Callback cb);
  // For debugging; the result is dropped.
  void show_realname_test_pages(std::optional<std::string_view> test_url = {});

  static std::string_view get_popup_typename(const Value& type);
  static std::string get_close_event_data(const Value& type);

  void describe(Exports& exports) override;

 private:
  struct Window;

  void show_with_popup_info(const Value& popup, Callback cb);
  void show_webview(int64_t type, std::string_view url, const Value& startup_data, bool can_close,
                    Callback cb);
  std::shared_ptr<Window> showing_window(std::string_view url);
  std::shared_ptr<Window> open_window(int64_t type, std::string_view url, const Value& startup_data);
  std::string fixed_address(const Value& page_type) const;

  std::vector<std::weak_ptr<Window>> windows_;  // The web queue owns them.
};

}  // namespace vuvodez
