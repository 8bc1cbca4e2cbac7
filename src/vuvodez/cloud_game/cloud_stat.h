// `cloud_stat`: the statistics of a cloud session.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_game): send the events.
class CloudStat final : public Module {
 public:
  using Module::Module;

  void stat_cloud_exit(std::string_view from) {}
};

}  // namespace vuvodez
