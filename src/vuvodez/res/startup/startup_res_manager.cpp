#include "vuvodez/res/startup/startup_res_manager.h"

#include <array>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/log_file.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/model/res_src/res_source_model.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/startup/startup_init.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/res/startup/startup_steps.h"
#include "vuvodez/res/startup/update_check.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "STARTUP#res_check#startup_res_manager";
constexpr std::string_view kDefaultNamespace = "game_res_namespace";
constexpr std::string_view kDefaultResType = "bz_patch";
constexpr std::string_view kPublishedSaveDirs = "STARTUP_PUBLISHED_SAVE_DIRS";

std::string resource_key(const Value& name_space, const Value& res_key) {
  return concat(to_text(name_space), "@", to_text(res_key));
}

namespace STEP = STARTUP_CORE_MODULE_NAME;
constexpr std::array kChain = {STEP::INIT_FLOW, STEP::SELF_UPDATE_FLOW, STEP::RES_UPDATE_PREPARE,
                               STEP::RES_UPDATE_CHECK, STEP::RES_READY};

}  // namespace

StartupResManager::StartupResManager(Sdk& sdk)
    : Module(sdk),
      published_save_dirs_(sdk, std::string(kPublishedSaveDirs), {.is_json = true, .permanent = false}) {}
StartupResManager::~StartupResManager() = default;

void StartupResManager::init_startup_res(const Value& product_code, const Value& params, const Value& opts,
                                         const Value& listeners) {
  const Value given = table_or_empty(params);
  const Value options = table_or_empty(opts);
  if (!configured_ || options["force_check_update"].truthy()) {
    use<Init>().config(product_code, given["init_config"].is_table() ? given["init_config"] : given);
    if (!use<Config>().get_config("product").has_text()) {
      configured_ = false;  // Even after a forced configuration: the SDK has no product code now.
      const Value complete = listeners["on_startup_update_complete"];
      if (complete.is_callback()) {
        complete.callback()(false, BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, "product code invalid");
      }
      return;
    }
    configured_ = true;
  }
  use<LogFile>().init();
  startup_check_update(given, options, listeners);
}

void StartupResManager::startup_check_update(const Value& params, const Value& opts, const Value& listeners) {
  const Value given = table_or_empty(params);
  const Value options = table_or_empty(opts);
  StartupResConfig& config = use<StartupResConfig>();
  config.update_public_product_code(use<Init>().get_public_product_code());
  config.update_bz_product_code(given["bz_product_code"].has_text() ? given["bz_product_code"]
                                                                    : config.get_public_product_code());
  // The completion listeners are filed even when no resource is named, so that the outcome reaches them.
  use<NamespaceDispatcher>().register_startup_listeners(listeners);
  const Value published_dirs = published_save_dirs_.get();  // Read once: the store is read again while empty.
  for (const Value& entry : given["current_res_info_arr"].items()) {
    record(entry, listeners, options, published_dirs);
  }
  config.update_game_startup_params(res_table_, options);

  if (running_) {
    use<Log>().info(kTag, "a start-up update is running; this call joins it");
    return;
  }
  Handler* previous = nullptr;
  for (const std::string_view name : kChain) {
    Handler* step = get_module_by_name(name);
    if (previous) previous->set_successor(step);
    previous = step;
  }
  previous->set_successor(nullptr);
  running_ = true;
  get_module_by_name(STEP::INIT_FLOW)->run();
}

void StartupResManager::record(const Value& entry, const Value& listeners, const Value& opts,
                               const Value& published_dirs) {
  if (!entry.is_table() || !entry["res_key"].has_text()) {
    use<Log>().warn(kTag, "resource entry without res_key skipped: ", entry);
    return;
  }
  const Value name_space = entry["namespace"].has_text() ? entry["namespace"] : Value(kDefaultNamespace);
  const Value res_key = entry["res_key"];
  // Versions are kept as their text: the game, the package and the stored record may give one as a number.
  const std::optional<std::string> package_version = read_key(entry["pkg_res_version"]);
  std::optional<std::string> version = read_key(entry["version"]);
  if (!version) {
    version = package_version;
    const std::optional<std::string> cached = read_key(use<LocalResStore>().static_get_local_res_state(
        name_space, res_key)[INFO_TYPE_KEY::TYPE_USING_RES_INFO][USING_RES_STATE_INFO_KEY::VERSION_NAME]);
    if (cached && compare_versions(*cached, version.value_or("")) > 0) version = cached;
  }
  const Value res_record =
      map({{"version", version},
           {"pkg_res_version", package_version},
           {"pkg_project_name", entry["pkg_project_name"].is_nil() ? Value("") : entry["pkg_project_name"]},
           {"res_save_base_path", entry["res_save_base_path"]},
           {"res_save_storage_type", entry["res_save_storage_type"]},
           {"res_type", entry["res_type"].has_text() ? entry["res_type"] : Value(kDefaultResType)}});
  if (!res_table_[name_space.text()].is_table()) res_table_.set(name_space.text(), map());
  res_table_[name_space.text()].set(res_key.text(), res_record);
  use<NamespaceDispatcher>().register_res_update_namespace(name_space, res_key, listeners, opts,
                                                           entry["engine_handler"]);
  // Before anything can fail, so that the game finds its resource whole even when this run goes no further.
  MivoResSourceModel::restore_set_aside(
      sdk(), entry["res_save_base_path"],
      entry["res_save_storage_type"].or_else(Value(STORAGE_TYPE::INTERNAL_APP_PRIVATE)));
  const Value published = published_dirs[resource_key(name_space, res_key)];
  MivoResSourceModel::restore_set_aside(sdk(), published["path"], published["storage_type"]);
}

void StartupResManager::remember_published_save_dir(const Value& name_space, const Value& res_key,
                                                    const Value& path, const Value& storage_type) {
  // One record holds every resource's directory: while it cannot be read, a change would replace the others.
  const std::optional<Value> stored = published_save_dirs_.load();
  if (!stored) return use<Log>().warn(kTag, "the published save directories cannot be read; not remembered");
  const Value dirs = table_or_empty(*stored);
  const std::string key = resource_key(name_space, res_key);
  if (dirs[key]["path"] == path && dirs[key]["storage_type"] == storage_type) return;
  dirs.set(key, map({{"path", path}, {"storage_type", storage_type}}));
  published_save_dirs_.set(dirs);
}

Handler* StartupResManager::get_module_by_name(std::string_view name) {
  if (const auto found = steps_.find(name); found != steps_.end()) return found->second.get();
  std::unique_ptr<Handler> step;
  if (name == STEP::INIT_FLOW) step = std::make_unique<StartupInit>(sdk(), *this);
  if (name == STEP::SELF_UPDATE_FLOW) step = std::make_unique<SelfUpdateStep>(sdk(), *this);
  if (name == STEP::RES_UPDATE_PREPARE) step = std::make_unique<UpdatePrepareStep>(sdk(), *this);
  if (name == STEP::RES_UPDATE_CHECK) step = std::make_unique<UpdateCheck>(sdk(), *this);
  if (name == STEP::RES_READY) step = std::make_unique<ResReadyStep>(sdk(), *this);
  if (!step) {
    use<Log>().warn(kTag, "no start-up step named ", name);
    return nullptr;
  }
  return steps_.emplace(std::string(name), std::move(step)).first->second.get();
}

void StartupResManager::on_global_succ() {
  running_ = false;
  NamespaceDispatcher& dispatcher = use<NamespaceDispatcher>();
  ResStat& stat = use<ResStat>();
  dispatcher.publish_startup_state_changed(Values{PUB_STARTUP_STATES::STARTUP_UPDATE_READY});
  stat.stat("res_update_succ", {}, true);
  stat.stat_on_startup_update_complete_begin();
  dispatcher.notify_startup_update_complete(Values{true});
  stat.stat_on_startup_update_complete_end(true);
}

void StartupResManager::on_global_failed(const Value& code, const Value& msg) {
  running_ = false;
  NamespaceDispatcher& dispatcher = use<NamespaceDispatcher>();
  ResStat& stat = use<ResStat>();
  stat.stat_startup_res_update_end(false, code, msg);
  use<Log>().warn(kTag, "start-up update failed: ", code, " ", msg);
  dispatcher.publish_startup_state_changed(Values{PUB_STARTUP_STATES::STARTUP_UPDATE_FAILED, code, msg});
  stat.stat_err("res_update_err", concat(to_text(msg), ":", to_text(code)), code, msg);
  stat.stat_on_startup_update_complete_begin();
  dispatcher.notify_startup_update_complete(Values{false, code, to_text(msg)});
  stat.stat_on_startup_update_complete_end(true);
}

void StartupResManager::describe(Exports& exports) {
  exports.function("init_startup_res", &StartupResManager::init_startup_res);
  exports.function("startup_check_update", &StartupResManager::startup_check_update);
  exports.function("on_global_succ", &StartupResManager::on_global_succ);
  exports.function("on_global_failed", &StartupResManager::on_global_failed);
  exports.function("game_res_local_infos", &StartupResManager::game_res_local_infos);
}

}  // namespace vuvodez
