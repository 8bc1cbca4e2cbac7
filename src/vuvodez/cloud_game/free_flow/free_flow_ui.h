// `free_flow_ui`: the nine free-data pages, opened one at a time through the page queue with their texts
// from the built-in table, and the page's button messages turned into the flow's callbacks.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace FREE_FLOW_SCENE {
inline constexpr std::string_view SCENE_USER_AUTH = "user_auth";
inline constexpr std::string_view SCENE_LOADING = "loading";
inline constexpr std::string_view SCENE_RECEIVE_SUCCESS = "receive_success";
inline constexpr std::string_view SCENE_RECEIVE_FAIL = "receive_fail_1";
inline constexpr std::string_view SCENE_RECEIVE_FAIL_NOMSG = "receive_fail_2";
inline constexpr std::string_view SCENE_ALREADY_RECEIVE = "already_receive";
inline constexpr std::string_view SCENE_SWITCH_FREE_FLOW = "switch_free_flow";
inline constexpr std::string_view SCENE_SWITCH_PAY_FLOW = "switch_pay_flow";
inline constexpr std::string_view SPLASH_4G_CTCC = "splash_4g_ctcc";
}  // namespace FREE_FLOW_SCENE

class FreeFlowUi final : public Module {
 public:
  static constexpr std::string_view kDefaultPkgName = "kesyun畅玩15G专属流量包";

  using Module::Module;
  void load() override;

  // cb(agreed), once: the button agrees, any close before it refuses.
  void show_user_auth(const Value& mask, const Value& protocol_name, const Value& protocol_url, Callback cb);
  void show_receive_loading(Callback close_cb);
  void hide_receive_loading();
  void show_receive_success(Callback ensure_cb);
  // The back control asks for the retry, the button enters the game. `no_msg` takes the short form.
  void show_receive_fail(Callback retry_cb, Callback enter_game_cb, bool no_msg);
  void show_already_receive_fail(Callback enter_game_cb);
  // Closes itself after 3 s, or never shows when it is still waiting then.
  void show_switch_to_free_flow();
  void show_switch_to_pay_flow(Callback close_cb);
  void show_receive_splash(Callback enter_cb);
  // An absent name keeps the current one.
  void update_data_pkg_name(const Value& name);
  const std::string& data_pkg_name() const { return data_pkg_name_; }

  void describe(Exports& exports) override;

 private:
  // A deep copy of the last record of the scene; nil, with a warning, when there is none.
  Value find_content(std::string_view scene);
  // Opens the page with the buttons' handler; `on_close` runs when the page closes.
  void open(const Value& dialog, bool consent_page, std::string_view tag, Callback on_button,
            Callback on_close = {});
  void close_later(std::string_view tag, Callback then);
  Value package_data() const;

  std::string data_pkg_name_{kDefaultPkgName};
  std::string page_url_, consent_url_, page_path_, consent_path_;
};

}  // namespace vuvodez
