// `cloud_floater`: the floating panel of the stream view.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_flow): the floater; until then nothing is shown.
class CloudFloater final : public Module {
 public:
  using Module::Module;

  void show_floater() {}
  void hide_floater() {}
  void show_download_complete_coming(double seconds = 5) {}
};

}  // namespace vuvodez
