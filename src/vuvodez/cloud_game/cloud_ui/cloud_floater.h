// `cloud_game.cloud_ui.cloud_floater`: the floating button that the streaming host draws over the stream,
// with its control panel page and its short bubble tips. The floater stays hidden until the strategy allows
// it; a tip lasts a few seconds, unless a newer tip with another text has taken its place.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudFloater final : public Module {
 public:
  static constexpr double kDefaultShowTime = 5;

  using Module::Module;
  void load() override;

  // Allows the floater; shows it and answers true while the cloud is connected.
  bool mark_can_show_floater();
  // Nothing until allowed.
  void show_floater();
  void hide_floater();
  void show_try_play_time_coming(double show_time = kDefaultShowTime);
  void show_download_complete_coming(double show_time = kDefaultShowTime);
  void show_download_with_mobile_net(double show_time = kDefaultShowTime);
  // `minutes` followed by the text that the full version opens then.
  void show_download_complete(double minutes, double show_time = kDefaultShowTime);
  void show_pkg_installed(double show_time = kDefaultShowTime);
  void show_install_pkg(double show_time = kDefaultShowTime);

  void describe(Exports& exports) override;

 private:
  void show_tip(const std::string& text, std::string_view color, double show_time);

  Value panel_;
  bool can_show_ = false;
  bool page_bridge_ready_ = false;
  std::string current_tip_;
};

}  // namespace vuvodez
