// `vendors.gamebox`, the vendor "GAMEBOX": keeps the native game box (a panel of tabs that open the maker's
// pages, behind a floating button) supplied with its tabs, their pages' start-up data and the account. The
// tabs come from remote configuration and grow as the player logs in and enters the game.
#pragma once

#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

// `SYSCODE`: what a tab shows.
namespace gamebox_syscode {
inline constexpr std::string_view ANNOUNCEMENT = "announcement";
inline constexpr std::string_view ACCOUNT = "account";
inline constexpr std::string_view ACTIVITY = "activity";
inline constexpr std::string_view BBS = "bbs";
inline constexpr std::string_view EXCHANGE = "exchange";
inline constexpr std::string_view CUSTOMER = "customer";
}  // namespace gamebox_syscode

class GameBox final : public Vendor {
 public:
  // `STATE`: how far the player has got, which decides when the tabs are rebuilt.
  enum class State { NOT_INIT = 0, INITED = 1, ACCOUNT_LOGINED = 2, PLAYER_LOGINED = 3 };

  explicit GameBox(Sdk& sdk);

  // opt {position, align}: where the floater stands. Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;

  // Sends the tabs of `config` that the player may see now. False, and nothing sent, without a tab list.
  bool update_gamebox_config(const Value& config, const Value& params);

  void show_gamebox();
  void hide_gamebox();
  void show_floater();
  void hide_floater();
  // The record goes to the native side as it is.
  void update_badge(const Value& record);
  bool is_showing_gamebox();
  bool is_showing_floater();

  void describe(Exports& exports) override;

 private:
  std::string config_namespace();
  // 0 before login, 1 logged in, 2 in the game.
  int scene();
  void scene_handler();
  // Rebuilds when the state is within [lowest, highest], then moves to `next`.
  Callback on_state_topic(State lowest, State highest, State next);
  void send(std::string_view command, const Value& record = {});
  bool ask(std::string_view command);

  State state_ = State::NOT_INIT;
  Value floater_config_;
  const Callback on_config_changed_ = [this](const Value& record) {
    if (record["config"].truthy()) update_gamebox_config(record["config"], map());
  };
  const Callback on_config_inited_ = [this] { scene_handler(); };
  bool is_following_ = false;
};

}  // namespace vuvodez
