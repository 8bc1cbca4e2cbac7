// Fans events out to the attribution and advertising media.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class OverseaApplog final : public Module {
 public:
  using Module::Module;

  // Sends a copy of the params to each media that the option `medias` names.
  void commit_event(const Value& event_name, const Value& params = {}, const Value& options = {});

  // TODO(services): store the choice and spread it to the media.
  void set_limit_data_usage(const Value& enable) {}
};

}  // namespace vuvodez
