// `cloud_ui_stat`: the statistics of the cloud-play dialogs and panels.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_game): send the events.
class CloudUiStat final : public Module {
 public:
  struct PAGE_KEY {
    static constexpr std::string_view FLOAT_PANEL = "float_panel";
  };

  using Module::Module;

  void stat_download_button_click() {}
  void stat_open_button_click(std::string_view page) {}
};

}  // namespace vuvodez
