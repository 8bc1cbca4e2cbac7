#include "vuvodez/res/startup/startup_steps.h"

#include <memory>
#include <utility>

#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

SelfUpdateStep::SelfUpdateStep(Sdk& sdk, StartupResManager& manager)
    : StartupStep(sdk, STARTUP_CORE_MODULE_NAME::SELF_UPDATE_FLOW, manager) {}

void SelfUpdateStep::run() {
  sdk().use<Log>().debug(get_tag(), "nothing to update");
  run_next();
}

UpdatePrepareStep::UpdatePrepareStep(Sdk& sdk, StartupResManager& manager)
    : StartupStep(sdk, STARTUP_CORE_MODULE_NAME::RES_UPDATE_PREPARE, manager) {}

void UpdatePrepareStep::run() {
  ResStat& stat = sdk().use<ResStat>();
  StartupResConfig& config = sdk().use<StartupResConfig>();
  stat.stat_update_prepare_begin();
  const Value current = config.get_current_product_code();
  const Values review = config.get_review_state();
  const bool is_review = review[0].truthy();
  const Value common = map({{STARTUP_CONFIG_KEY::PRODUCT_CODE, config.get_public_product_code()},
                            {STARTUP_CONFIG_KEY::CONFIG, config.get_public_startup_config()}});
  const Value review_data = is_review
                                ? map({{STARTUP_CONFIG_KEY::PRODUCT_CODE, config.get_review_product_code()},
                                       {STARTUP_CONFIG_KEY::CONFIG, config.get_review_startup_config()}})
                                : Value();
  const Value record = map({{STARTUP_CONFIG_KEY::CURRENT_PRODUCT_CODE, current},
                            {STARTUP_CONFIG_KEY::IS_REVIEW, is_review},
                            {STARTUP_CONFIG_KEY::COMMON_STARTUP_DATA, common},
                            {STARTUP_CONFIG_KEY::REVIEW_STARTUP_DATA, review_data}});
  if (prepared_ && !config.is_force_check_update()) return finish(record);

  stat.stat_startup_config_changed_begin();
  sdk().use<NamespaceDispatcher>().notify_startup_config_changed(
      current, is_review, common, review_data,
      [this, record, answered = std::make_shared<bool>(false)](Args answer) {
        // The dispatcher answers again for every answer beyond its count; the run goes on once.
        if (std::exchange(*answered, true)) return;
        if (!answer[0].truthy()) {
          sdk().use<Log>().warn(get_tag(), "on_startup_config_changed failed: ", answer[1], " ", answer[2]);
        }
        sdk().use<ResStat>().stat_startup_config_changed_end(true);
        finish(record);
      });
}

void UpdatePrepareStep::finish(const Value& record) {
  prepared_ = true;
  sdk().use<NamespaceDispatcher>().publish_startup_state_changed(
      Values{PUB_STARTUP_STATES::STARTUP_UPDATE_PREPARE_SUCC, record});
  sdk().use<ResStat>().stat_update_prepare_end(true);
  run_next();
}

ResReadyStep::ResReadyStep(Sdk& sdk, StartupResManager& manager)
    : StartupStep(sdk, STARTUP_CORE_MODULE_NAME::RES_READY, manager) {}

void ResReadyStep::run() {
  sdk().use<ResStat>().stat_startup_res_update_end(true);
  manager().on_global_succ();
}

}  // namespace vuvodez
