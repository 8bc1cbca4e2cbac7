#include "vuvodez/apm/apm.h"

#include <utility>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/config/flamegraph_config.h"
#include "vuvodez/apm/error/err_utils.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/apm/profile/flamegraph.h"
#include "vuvodez/apm/reporter/reporter.h"
#include "vuvodez/apm/stats/app_stats.h"
#include "vuvodez/apm/stats/call_stats.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/stats/engine_stats.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/apm/trace/collector.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm";
constexpr std::string_view kDisabledCategories[] = {CATEGORY_STATS, CATEGORY_EVENT, CATEGORY_LOG,
                                                    CATEGORY_TRACE, CATEGORY_REPORT};

}  // namespace

void Apm::init() {
  if (is_started_) return;
  is_started_ = true;
  guard([this] { start_up(); });
}

void Apm::start_up() {
  Configurator& config = use<Configurator>();
  config.init();
  Log& log = use<Log>();
  log.debug(kTag, "begin to open_log_with_config");
  log.open_log_with_config(config.get(CATEGORY_LOG, "open_log_param"));
  if (!config.get(CATEGORY_GLOBAL, KEY_ENABLED, true).truthy()) {
    log.error(kTag, "apm modules is disabled by config center");
    for (std::string_view category : kDisabledCategories) config.set(category, KEY_ENABLED, false);
    return;
  }
  use<FlamegraphConfig>().init();
  use<Labeler>().init();
  use<ApmStore>().init();
  use<ApmReporter>().init();
  use<StatsCollector>().init();
  use<TraceCollector>().init();
  use<ApmEvent>().init();
  use<ApmLog>().init();
  use<ApmLog>().set_log_level(initial_log_level());
  use<Flamegraph>().init();
  use<JsonUtils>().init();
  use<ErrUtils>().init();
  init_modules();
  Metrics& metrics = use<Metrics>();
  metrics.register_exceed_max_series_counter(use<SelfStats>().new_counter("exceed_max_series_count", true));
  use<ApmGlobal>().set_dorix_sdk_initialized(true);
  use<ApmStore>().submit_log(
      map({{"message", json::encode(config.get_final_conf()).value_or("")}, {"module", "conf"}}));
}

int Apm::initial_log_level() const {
  Configurator& config = use<Configurator>();
  const Value level = config.get(CATEGORY_LOG, "level");
  if (level.is_number()) return clamp_to<int>(level.number_or(ApmLogger::ERROR));
  return config.get(CATEGORY_REPORT, "ingester_server")["is_formal_env"].is_false() ? ApmLogger::DEBUG
                                                                                    : ApmLogger::ERROR;
}

bool Apm::is_initialized() const { return use<ApmGlobal>().is_dorix_sdk_initialized(); }

bool Apm::is_disabled_by_config(std::string_view name) const {
  const Value entry = use<Configurator>().get(CATEGORY_STATS, "modules")[name];
  return entry.is_table() && entry["enabled"].is_false();
}

void Apm::init_builtin_modules() {
  Log& log = use<Log>();
  const Value modules = use<Configurator>().get(CATEGORY_STATS, "modules");
  const std::pair<std::string_view, std::function<void()>> builtin[] = {
      {"app_stats", [this] { use<AppStats>().init(); }},
      {"api_stats", [this] { use<ApiStats>().init(); }},
      {"rpc_stats", [this] { use<RpcStats>().init(); }},
      {"engine_stats", [this] { use<EngineStats>().init(); }},
  };
  for (const auto& [name, init] : builtin) {
    if (!modules[name].is_table() || !modules[name]["enabled"].is_true()) {
      log.debug(kTag, name, " module is disabled.");
      continue;
    }
    log.debug(kTag, "initializing built-in module ", name);
    init();
  }
}

void Apm::init_modules() {
  Log& log = use<Log>();
  init_builtin_modules();
  const Value named = use<Configurator>().get_final_conf()["modules"];
  if (!named.is_table()) return;
  for (const auto& [key, path] : named.sorted_entries()) {
    const std::string name = to_text(key);
    std::unique_ptr<ApmModule> module = load_module(path);
    if (!module) {
      log.error(kTag, "failed to require module ", name, " from ", to_text(path), " during initialization.");
      continue;
    }
    std::unique_ptr<ApmModule>& slot = modules_[name];
    // A module registered earlier under this name may still be at work (its timers, its subscriptions).
    if (slot) replaced_.push_back(std::move(slot));
    ApmModule& stored = *(slot = std::move(module));
    if (is_disabled_by_config(name)) {
      log.debug(kTag, "module ", name, " is disabled by config center");
      continue;
    }
    log.debug(kTag, "initializing module ", name);
    stored.init();
  }
}

std::unique_ptr<ApmModule> Apm::load_module(const Value& path) {
  const auto factory = path.is_text() ? factories_.find(path.text()) : factories_.end();
  if (factory == factories_.end()) return nullptr;
  // Loading is protected: a factory that fails counts as a module that cannot be loaded.
  try {
    return factory->second();
  } catch (const std::exception& error) {
    use<Log>().error(kTag, error.what());
    return nullptr;
  }
}

void Apm::register_module(std::string_view name, std::unique_ptr<ApmModule> module) {
  Log& log = use<Log>();
  if (modules_.contains(name)) return log.warn(kTag, "module ", name, " has already been registered");
  if (!module) return log.error(kTag, "module ", name, " is nil");
  if (is_disabled_by_config(name)) return log.debug(kTag, "module ", name, " is disabled by config center");
  ApmModule& stored = *(modules_[std::string(name)] = std::move(module));
  log.debug(kTag, "initializing module ", name);
  stored.init();
}

namespace {

// A module made of a table whose `init` is a function.
class TableModule final : public ApmModule {
 public:
  explicit TableModule(Callback init) : init_(std::move(init)) {}
  void init() override { init_(); }

 private:
  Callback init_;
};

}  // namespace

void Apm::register_module(const Value& name, const Value& module) {
  Log& log = use<Log>();
  const std::string text = to_text(name);
  const bool is_name = name.is_text() || name.is_number();
  if (is_name && modules_.contains(text)) {
    return log.warn(kTag, "module ", text, " has already been registered");
  }
  if (module.is_nil()) return log.error(kTag, "module ", text, " is nil");
  if (!module["init"].is_callback()) return log.error(kTag, "module ", text, " doesn't have init()");
  if (!is_name) return log.error(kTag, "module ", text, " has no name");
  register_module(text, std::make_unique<TableModule>(module["init"].callback()));
}

void Apm::add_module_factory(std::string_view path, Factory factory) {
  factories_[std::string(path)] = std::move(factory);
}

void Apm::shutdown() { use<ErrUtils>().stop_periodic_work(); }

void Apm::set_report_stopper(std::function<void()> stopper) {
  use<ErrUtils>().set_report_stopper(std::move(stopper));
}

void Apm::guard(const std::function<void()>& step) { guard_inline(step); }

void Apm::fail(std::string_view error) { use<ErrUtils>().handle_err(error); }

void Apm::describe(Exports& exports) {
  exports.function("init", &Apm::init);
  exports.function("shutdown", &Apm::shutdown);
  exports.function("init_modules", &Apm::init_modules);
  exports.function("register_module",
                   [this](const Value& name, const Value& module) { register_module(name, module); });
}

}  // namespace vuvodez
