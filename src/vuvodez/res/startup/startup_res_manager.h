// `startup_res_manager`: the start-up update. Before play the game names its resources; the manager
// configures the SDK once, records the resources, registers the game's handlers and runs a fixed chain of
// steps (initialisation, self-update, preparation, the update check of every resource, ready). Every run
// ends in one outcome, published on the start-up state topic and reported to the game's completion
// listeners.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/res/flow_task.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class StartupResManager;

// A step of the start-up chain, which reaches the manager through the reference it was given.
class StartupStep : public Handler {
 public:
  StartupStep(Sdk& sdk, std::string_view tag, StartupResManager& manager)
      : Handler(sdk, std::string(tag)), manager_(manager) {}

 protected:
  StartupResManager& manager() const { return manager_; }

 private:
  StartupResManager& manager_;
};

class StartupResManager final : public Module {
 public:
  explicit StartupResManager(Sdk& sdk);
  ~StartupResManager() override;

  // Configures the SDK when it has not been in this process, or when the options force it; then runs
  // `startup_check_update`.
  void init_startup_res(const Value& product_code, const Value& params, const Value& opts,
                        const Value& listeners);
  // Records the resources, registers the handlers and runs the chain. A call while a run is in progress
  // joins it: its listeners hear that run's outcome.
  void startup_check_update(const Value& params, const Value& opts, const Value& listeners);

  void on_global_succ();
  void on_global_failed(const Value& code, const Value& msg);

  // The live table namespace -> res_key -> resource record, which only grows.
  Value game_res_local_infos() const { return res_table_; }

  // The step of that name, built at the first request; null for a name without a step.
  Handler* get_module_by_name(std::string_view name);

  // Kept across starts, so that a move into a save directory that the published entry chose, cut off
  // between its renames, is undone at the next start even when that start goes no further than its query.
  void remember_published_save_dir(const Value& name_space, const Value& res_key, const Value& path,
                                   const Value& storage_type);

  void describe(Exports& exports) override;

 private:
  void record(const Value& entry, const Value& listeners, const Value& opts, const Value& published_dirs);

  bool configured_ = false;
  bool running_ = false;
  Value res_table_ = map();
  LazyKeyStore published_save_dirs_;
  std::map<std::string, std::unique_ptr<Handler>, std::less<>> steps_;
};

}  // namespace vuvodez
