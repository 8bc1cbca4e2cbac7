#include "vuvodez/res/flow_task.h"

#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {
constexpr std::string_view kTag = "res_check#flow_task";
}  // namespace

void Handler::run() { sdk_.use<Log>().warn(kTag, "task not implements run method: ", tag_); }

void Handler::run_next() {
  if (!successor_) {
    sdk_.use<Log>().debug(kTag, tag_, " has no next task");
    return;
  }
  sdk_.use<Log>().debug(kTag, tag_, " -> ", successor_->get_tag());
  successor_->run();
}

}  // namespace vuvodez
