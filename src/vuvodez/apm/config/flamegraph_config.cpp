/*
 * Keeps one settings tree for flamegraph tasks, which readers query by category and key. The tree
 * starts as an empty map, and init() replaces it with the defaults, lays the cached record over
 * them and then subscribes to later changes. Each pushed record goes through handle_update(),
 * which changes the same tree and has the registered callbacks at hand. A get() before init()
 * therefore finds no defaults and depends on the caller's fallback.
 */
#include "vuvodez/apm/config/flamegraph_config.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_flamegraph_config";

Value defaults() {
  return map({{CATEGORY_FLAMEGRAPH_TASKS, map({{"ttl", 300000},
                                               {"max_duration", 300},
                                               {"max_concurrent_tasks", 10},
                                               {"enabled", true},
                                               {"tasks", list()},
                                               {"retry_budget", 3},
                                               {"retry_code_list", list()}})}});
}

}  // namespace

// The flag is set before any work, so a repeated call neither resets conf_ to the defaults nor
// subscribes a second time.
void FlamegraphConfig::init() {
  if (is_inited_) return;
  is_inited_ = true;
  Log& log = use<Log>();
  const Value cached = use<ConfigCenter>().get_config(FLAMEGRAPH_NAMESPACE)["config"];
  log.debug(kTag, "retrieve config from config center:", cached.is_table() ? cached : map());
  conf_ = defaults();
  // The defaults must already be in conf_, because the merge writes into it. A cached value that
  // is not a table is skipped, which leaves the defaults as they are, for example a max_duration
  // of 300.
  if (cached.is_table()) use<ApmUtils>().merge_table(conf_, cached, true);
  log.debug(kTag, "generated dorix_flamegraph config:", conf_);
  // The subscription holds this object by pointer, so the module must outlive it.
  use<ConfigCenter>().subscribe(FLAMEGRAPH_NAMESPACE, [this](const Value& record) {
    use<Apm>().guard([&] { handle_update(record); });
  });
}

void FlamegraphConfig::set_update_callback(std::string_view category, Configurator::UpdateCallback callback) {
  callbacks_[std::string(category)] = std::move(callback);
}

Value FlamegraphConfig::get(std::string_view category, std::string_view key, const Value& fallback) const {
  return get_in_tree(conf_, category, key, fallback);
}

void FlamegraphConfig::handle_update(const Value& record) {
  use<Log>().info(kTag, "got update from config center:", record);
  update_categories(sdk(), kTag, conf_, record, callbacks_);
}

void FlamegraphConfig::describe(Exports& exports) {
  exports.function("init", &FlamegraphConfig::init);
  exports.function("set_update_callback", [this](std::string_view category, Callback callback) {
    set_update_callback(
        category, [callback](std::string_view key, const Value& value) { callback(Value(key), value); });
  });
  // A key absent on the bridge: the whole category.
  exports.function("get", [this](const std::string& category, const Value& key, const Value& fallback) {
    // A nil key becomes the empty key before to_text can turn it into some other text.
    return get(category, key.is_nil() ? "" : to_text(key), fallback);
  });
  exports.function("handle_update", &FlamegraphConfig::handle_update);
}

}  // namespace vuvodez
