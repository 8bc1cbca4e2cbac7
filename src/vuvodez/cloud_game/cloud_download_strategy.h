// `cloud_download_strategy`: whether the cloud-play download may use paid mobile data, and whether the user
// confirmed that choice.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace DOWNLOAD_STRATEGYS {
inline constexpr std::string_view STRATEGY_UNKNOWN = "unknown";
inline constexpr std::string_view DOWNLOAD_IN_WIFI_ONLY = "download_in_wifi_only";
inline constexpr std::string_view DOWNLOAD_FORCE_IN_MOBILE_NETWORK = "download_force_in_mobile_network";
}  // namespace DOWNLOAD_STRATEGYS

// The strategies as the modules that offer them export them, {STRATEGY_UNKNOWN = "unknown", ...}.
Value download_strategies_table();

class CloudDownloadStrategy final : public Module {
 public:
  using Module::Module;

  // Follows the play-time stage and the data pay type.
  void init();
  void update_download_strategy(const Value& strategy, bool confirmed);
  std::string current_strategy() const { return strategy_; }
  // Replaces any earlier listener; called with no arguments on each change of strategy.
  void register_strategy_changed(Callback listener) { listener_ = std::move(listener); }
  bool is_user_confirmed_strategy() const { return confirmed_; }

  void describe(Exports& exports) override;

 private:
  // At the end of the experience time on paid data with Wi-Fi only, once: the offer to download anyway.
  void check_experience_end();

  std::string strategy_ = std::string(DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK);
  bool confirmed_ = true;
  Callback listener_;
  Value stage_;
  int pay_type_ = 2;  // Paid, until the first notice.
  bool dialog_shown_ = false;
  Callback stage_handler_;
  Callback pay_type_handler_;
};

}  // namespace vuvodez
