// `vuvodez_brisla`: offline copies of web pages.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

class OfflinePages final : public Module {
 public:
  using Module::Module;

  // TODO(res): load and check the packages first.
  void init() { use<Topics>().publish(topic::brisla::INITED); }
};

}  // namespace vuvodez
