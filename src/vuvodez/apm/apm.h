// The entry of the performance-monitoring package: brings it up once, in a fixed order, from its merged
// configuration, obeys the kill switch, and starts the modules that the game or the configuration names.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

// A module that the package starts: anything with an `init`.
class ApmModule {
 public:
  virtual ~ApmModule() = default;
  virtual void init() = 0;
};

class Apm final : public Module {
 public:
  using Factory = std::function<std::unique_ptr<ApmModule>()>;

  using Module::Module;

  // Runs once; later calls do nothing.
  void init();
  // Stores the module and starts it at once, unless the name is taken or the configuration disables it.
  void register_module(std::string_view name, std::unique_ptr<ApmModule> module);
  // The same for a module that comes as a table, as from the bridge: its `init` must be a function, and its
  // name a text (a number stands for its digits).
  void register_module(const Value& name, const Value& module);
  // Makes `path` loadable by the configuration's `modules` category. Only what the game adds can load.
  void add_module_factory(std::string_view path, Factory factory);
  // The built-in statistics that the configuration switches on, then the configured modules.
  void init_modules();
  // Marks the periodic work as stopping; one more pass of each still runs.
  void shutdown();

  void describe(Exports& exports) override;

  // Whether the start-up completed and the package has not stopped itself.
  bool is_initialized() const;
  // Runs `step` so that its failure goes to the package's error handler and the caller goes on.
  void guard(const std::function<void()>& step);
  // The same without wrapping the step, for calls made every frame.
  template <class Step>
  void guard_inline(Step&& step) {
    try {
      step();
    } catch (const std::exception& error) {
      fail(error.what());
    }
  }
  void set_report_stopper(std::function<void()> stopper);

 private:
  void start_up();
  void fail(std::string_view error);
  int initial_log_level() const;
  void init_builtin_modules();
  // The module that the game registered under this load path; null when none is, or when its factory fails.
  std::unique_ptr<ApmModule> load_module(const Value& path);
  bool is_disabled_by_config(std::string_view name) const;

  std::map<std::string, std::unique_ptr<ApmModule>, std::less<>> modules_;
  // Modules whose name a configured one took: they live on, as what they started may still call them.
  std::vector<std::unique_ptr<ApmModule>> replaced_;
  std::map<std::string, Factory, std::less<>> factories_;
  bool is_started_ = false;
};

}  // namespace vuvodez
