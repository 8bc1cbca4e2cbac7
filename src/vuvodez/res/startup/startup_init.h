// The first step of the start-up update: it initialises the namespace resources, lets the game reject
// cached resources, cleans out caches that an install over an older package left unfit, fetches the
// gateway's CDN configuration and reads the start-up configuration and update information, switching to
// the app-review environment when that configuration asks for it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class StartupInit final : public StartupStep {
 public:
  using Done = std::function<void(Args outcome)>;

  StartupInit(Sdk& sdk, StartupResManager& manager);
  void run() override;

 private:
  struct Incompatibility;

  void fail(const Value& code, const Value& msg);
  void res_valid_check(std::function<void()> done);
  void check_for_override_install_startup(Done done);
  std::vector<Incompatibility> incompatibilities(const Value& res_table);
  void handle_incompatible(std::shared_ptr<std::vector<Incompatibility>> list, size_t index, Done finish);
  void init_cdn_config(Done done);
  void request_startup_configs(Done done);
  void request_namespace_res_update(const Value& namespaces, const Value& local_params, Done done);
  void on_configs(const Value& namespaces, const Value& local_params, Args answer, Done done);
  void switch_to_review_env(const Value& review_product_code, const Value& endpoints);
  void cache_update_infos(const Value& game_namespaces, const Value& update_infos,
                          const Value& namespace_exts);

  bool override_succeeded_ = false;
  bool cdn_succeeded_ = false;
  bool configs_succeeded_ = false;
  LazyKeyStore override_status_;
};

}  // namespace vuvodez
