#include "vuvodez/res/startup/startup_init.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kOverrideStatus = "BZ_MV_OVERRIDE_PROCESS_STATUS";
constexpr std::string_view kTestIncompatibleKey = "_test_incompatible_res_key";

Value using_info(const Value& state) { return state[INFO_TYPE_KEY::TYPE_USING_RES_INFO]; }
// The cached update's version as its text, "" when it has none; a record may hold it as a number.
Value update_version(const Value& state) {
  return read_key(state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE][UPDATE_INFO_KEY::VERSION_NAME]).value_or("");
}

}  // namespace

struct StartupInit::Incompatibility {
  Value name_space;
  Value res_key;
  Value pkg_res_version;
  Value cache_version;
  Value cache_res_key;
  Value cache_state;
};

StartupInit::StartupInit(Sdk& sdk, StartupResManager& manager)
    : StartupStep(sdk, STARTUP_CORE_MODULE_NAME::INIT_FLOW, manager),
      override_status_(sdk, std::string(kOverrideStatus), {.permanent = false}) {}

void StartupInit::fail(const Value& code, const Value& msg) {
  sdk().use<ResStat>().stat_startup_init_end(false, code, msg);
  manager().on_global_failed(code, msg);
}

void StartupInit::run() {
  sdk().use<NamespaceDispatcher>().publish_startup_state_changed(
      Values{PUB_STARTUP_STATES::STARTUP_UPDATE_PREPARING});
  sdk().use<ResStat>().stat_startup_init_begin();
  sdk().use<Resources>().init([this](Args inited) {
    if (!inited[0].truthy()) return fail(inited[1], inited[2]);
    res_valid_check([this] {
      check_for_override_install_startup([this](Args checked) {
        if (!checked[0].truthy()) return fail(checked[1], checked[2]);
        init_cdn_config([this](Args cdn) {
          if (!cdn[0].truthy()) return fail(cdn[1], cdn[2]);
          request_startup_configs([this](Args configs) {
            if (!configs[0].truthy()) return fail(configs[1], configs[2]);
            sdk().use<ResStat>().stat_startup_init_end(true);
            run_next();
          });
        });
      });
    });
  });
}

// --- The game's validity check ---

void StartupInit::res_valid_check(std::function<void()> done) {
  const Value res_table = sdk().use<StartupResConfig>().get_game_startup_params()[0];
  struct Listed {
    Value name_space, res_key, version, record;
  };
  std::vector<Listed> listed;
  for (const auto& [name_space, records] : res_table.entries()) {
    for (const auto& [res_key, record] : records.entries()) {
      listed.push_back({name_space, res_key, record["version"], record});
    }
  }
  if (listed.empty()) return done();
  auto waiting = std::make_shared<size_t>(listed.size());
  for (const Listed& resource : listed) {
    sdk().use<NamespaceDispatcher>().dispatch_res_valid_check(
        resource.name_space, resource.res_key,
        [this, resource, waiting, done, answered = std::make_shared<bool>(false)](const Value& valid) {
          if (std::exchange(*answered, true)) return;  // Each question counts once.
          if (valid.is_false()) {
            Resources& resources = sdk().use<Resources>();
            resources.remove_res_version(resource.name_space, resource.res_key, resource.version);
            resources.publish_using_res_version(resource.name_space, resource.res_key, {}, {}, {});
            resource.record.set("version", resource.record["pkg_res_version"]);
          }
          if (--*waiting == 0) done();
        });
  }
}

// --- Caches made unfit by an install over an older package ---

void StartupInit::check_for_override_install_startup(Done done) {
  bool is_override = sdk().use<FacadeServices>().is_override_install_startup();
  if (!is_override) is_override = override_status_.get() == "true";
  override_status_.set(is_override ? "true" : "false");
  const bool force = sdk().use<StartupResConfig>().is_force_check_update();
  if (!is_override && !STARTUP_DEBUG::TestOverride) return done(Values{true});
  if (override_succeeded_ && !force && !STARTUP_DEBUG::TestOverride &&
      !STARTUP_DEBUG::TestResKeyIncompatible) {
    // Handled in this process already: the next start has nothing to take up again.
    override_status_.set("false");
    return done(Values{true});
  }
  const Done finish = [this, done](Args outcome) {
    override_succeeded_ = outcome[0].truthy();
    if (override_succeeded_) override_status_.set("false");
    done(outcome);
  };
  const Value res_table = sdk().use<StartupResConfig>().get_game_startup_params()[0];
  if (res_table.empty()) return finish(Values{true});
  auto list = std::make_shared<std::vector<Incompatibility>>(incompatibilities(res_table));
  if (list->empty()) return finish(Values{true});
  sdk().use<ResStat>().stat_on_cache_res_incompatible_begin();
  handle_incompatible(list, 0, finish);
}

std::vector<StartupInit::Incompatibility> StartupInit::incompatibilities(const Value& res_table) {
  std::vector<Incompatibility> list;
  if (STARTUP_DEBUG::TestResKeyIncompatible) {
    for (const auto& [name_space, records] : res_table.entries()) {
      for (const auto& [res_key, record] : records.entries()) {
        list.push_back({name_space, res_key, record["pkg_res_version"], record["pkg_res_version"],
                        kTestIncompatibleKey, record});
      }
    }
  }
  const Value cache = sdk().use<Resources>().get_all_cached_namespace_resources();
  for (const auto& [name_space, records] : res_table.entries()) {
    const Value cached = cache.get(name_space);
    if (!cached.is_table()) continue;
    // Key rule: another key of the same type, unless the game declares that key itself. The cached keys
    // that the game does not declare are grouped by type once, in their order, so that a long list costs
    // no pass over the cache per key.
    std::unordered_map<std::string, std::vector<std::pair<Value, Value>>> cached_by_type;
    for (const auto& [cache_key, state] : cached.entries()) {
      const Value type = using_info(state)["res_type"];
      if (type.has_text() && !records.get(cache_key).is_table())
        cached_by_type[type.text()].emplace_back(cache_key, state);
    }
    for (const auto& [res_key, record] : records.entries()) {
      const Value type = record["res_type"];
      const auto same_type = type.has_text() ? cached_by_type.find(type.text()) : cached_by_type.end();
      if (same_type == cached_by_type.end()) continue;
      for (const auto& [cache_key, state] : same_type->second) {
        if (cache_key == res_key) continue;
        list.push_back(
            {name_space, res_key, record["pkg_res_version"], update_version(state), cache_key, state});
      }
    }
    // Version rule: the package carries the cached version or a newer one.
    for (const auto& [res_key, record] : records.entries()) {
      const Value state = cached.get(res_key);
      if (!state.is_table()) continue;
      Value pkg_version = read_key(record["pkg_res_version"]);
      Value cache_version = update_version(state);
      if (STARTUP_DEBUG::TestVersionIncompatible) {
        pkg_version = "9.9.9.9";
        cache_version = "0.0.0.1";
      }
      if (!pkg_version.has_text() || !cache_version.has_text()) continue;
      if (compare_versions(pkg_version.text(), cache_version.text()) < 0) continue;
      list.push_back({name_space, res_key, pkg_version, cache_version, res_key, state});
    }
  }
  return list;
}

void StartupInit::handle_incompatible(std::shared_ptr<std::vector<Incompatibility>> list, size_t index,
                                      Done finish) {
  if (index >= list->size()) {
    sdk().use<ResStat>().stat_on_cache_res_incompatible_end(true);
    return finish(Values{true});
  }
  const Incompatibility& entry = (*list)[index];
  const bool key_incompatible = entry.res_key != entry.cache_res_key;
  const bool version_incompatible =
      !key_incompatible && to_text(entry.pkg_res_version) != to_text(entry.cache_version);
  Resources& resources = sdk().use<Resources>();
  if (version_incompatible)
    resources.remove_res_version(entry.name_space, entry.cache_res_key, entry.cache_version);
  if (key_incompatible) resources.remove_res_version(entry.name_space, entry.cache_res_key, {});
  const Value data = map({{"pkg_res_version", entry.pkg_res_version},
                          {"res_version", entry.cache_version},
                          {"res_key", entry.res_key},
                          {"cache_res_key", entry.cache_res_key},
                          {"is_version_incompatible", version_incompatible},
                          {"is_res_key_incompatible", key_incompatible}});
  sdk().use<NamespaceDispatcher>().dispatch_cache_res_incompatible(
      entry.name_space, entry.res_key, data, entry.cache_state,
      [this, list, index, finish, answered = std::make_shared<bool>(false)](Args answer) {
        if (std::exchange(*answered, true)) return;  // The game's first answer holds.
        if (answer[0].truthy()) return handle_incompatible(list, index + 1, finish);
        sdk().use<ResStat>().stat_on_cache_res_incompatible_end(false, answer[1], answer[2]);
        finish(Values{false, answer[1], answer[2]});
      });
}

// --- The gateway's CDN configuration ---

void StartupInit::init_cdn_config(Done done) {
  if (cdn_succeeded_) return done(Values{true});
  sdk().use<CdnConfig>().init_config([this, done](Args result) {
    if (!result[0].truthy()) {
      cdn_succeeded_ = false;
      return done(Values{false, result[1], result[2]});
    }
    sdk().use<ResStat>().init_jf();
    cdn_succeeded_ = true;
    done(Values{true});
  });
}

// --- The start-up configuration and update information ---

void StartupInit::request_startup_configs(Done done) {
  StartupResConfig& config = sdk().use<StartupResConfig>();
  if (configs_succeeded_ && !config.is_force_check_update()) return done(Values{true});
  const Done finish = [this, done](Args outcome) {
    configs_succeeded_ = outcome[0].truthy();
    done(outcome);
  };
  const Value res_table = config.get_game_startup_params()[0];
  const Value namespaces = list();
  const auto add = [&namespaces](const Value& name) {
    for (const Value& known : namespaces.items()) {
      if (known == name) return;
    }
    namespaces.push(name);
  };
  for (const auto& [name_space, records] : res_table.entries()) add(name_space);
  for (const std::string_view name : {STARTUP_NAMESPACES::BZ_CONFIG, STARTUP_NAMESPACES::BZ_BOOT,
                                      STARTUP_NAMESPACES::BZ_PATCH, STARTUP_NAMESPACES::VUVODEZ_BIZ}) {
    add(name);
  }

  const Value local_params = map();
  for (const auto& [name_space, states] :
       sdk().use<Resources>().get_all_cached_namespace_resources().entries()) {
    bool listed = false;
    for (const Value& known : namespaces.items()) listed |= known == name_space;
    if (!listed) {
      sdk().use<Log>().warn(get_tag(), "sdk using namespace not in white list:", name_space);
      continue;
    }
    const Value params = map();
    for (const auto& [res_key, state] : states.entries()) {
      params.put(res_key, map({{"version", using_info(state)["version"]},
                               {"res_type", using_info(state)["res_type"]}}));
    }
    local_params.put(name_space, params);
  }
  for (const auto& [name_space, records] : res_table.entries()) {
    if (!local_params.get(name_space).is_table()) local_params.put(name_space, map());
    for (const auto& [res_key, record] : records.entries()) local_params.get(name_space).put(res_key, record);
  }
  config.update_startup_local_res_infos(local_params);
  sdk().use<ResStat>().stat_request_ns_res_update_begin();

  ConfigCenter& center = sdk().use<ConfigCenter>();
  const Value cached_code = center.get_config(NAMESPACE::BZ_CONFIG)["product_code"];
  if (cached_code.has_text()) {
    const Value product = config.get_current_product_code();
    if (!product.is_text() || to_upper(cached_code.text()) != to_upper(product.text()))
      center.delete_config();
  }
  request_namespace_res_update(namespaces, local_params, finish);
}

void StartupInit::request_namespace_res_update(const Value& namespaces, const Value& local_params,
                                               Done done) {
  const Value options = map({{"disable_update_cache", true},
                             {"update_type", CONFIG_CENTER_UPDATE_TYPE::ALL},
                             {"product_code", sdk().use<StartupResConfig>().get_bz_product_code()}});
  sdk().use<Resources>().request_namespace_res_update(
      namespaces, local_params,
      [this, namespaces, local_params, done](Args answer) {
        on_configs(namespaces, local_params, answer, done);
      },
      options);
}

void StartupInit::on_configs(const Value& namespaces, const Value& local_params, Args answer, Done done) {
  ResStat& stat = sdk().use<ResStat>();
  if (!answer[0].truthy()) {
    stat.stat_request_ns_res_update_end(false, "", answer[1], answer[2]);
    return done(Values{false, answer[1], answer[2]});
  }
  const Value update_infos = table_or_empty(answer[1]);
  const Value namespace_exts = table_or_empty(answer[2]);
  const Value startup_config = table_or_empty(update_infos[STARTUP_NAMESPACES::BZ_CONFIG]);
  const Value endpoints = startup_config[BZ_CONFIG_KEYS::BZ_ENDPOINTS];
  StartupResConfig& config = sdk().use<StartupResConfig>();
  const Value game_namespaces = list();
  for (const auto& [name_space, records] : config.get_game_startup_params()[0].entries()) {
    game_namespaces.push(name_space);
  }
  game_namespaces.push(STARTUP_NAMESPACES::BZ_PATCH);
  const auto store_and_succeed = [&] {
    sdk().use<ConfigCenter>().set_prioritized_base_urls(endpoints);
    cache_update_infos(game_namespaces, update_infos, namespace_exts);
    done(Values{true});
  };
  if (config.get_review_state()[0].truthy()) {
    config.update_review_startup_config(startup_config);
    return store_and_succeed();
  }
  config.update_public_startup_config(startup_config);
  const Value review = table_or_empty(startup_config[BZ_CONFIG_KEYS::REVIEW_CONFIG]);
  if (review[BZ_CONFIG_KEYS::IS_REVIEW].is_true() &&
      config.update_review_state(true, review[BZ_CONFIG_KEYS::PRODUCT_CODE])) {
    switch_to_review_env(review[BZ_CONFIG_KEYS::PRODUCT_CODE], endpoints);
    return request_namespace_res_update(namespaces, local_params, done);
  }
  store_and_succeed();
}

void StartupInit::switch_to_review_env(const Value& review_product_code, const Value& endpoints) {
  ConfigCenter& center = sdk().use<ConfigCenter>();
  center.delete_with_new_product(review_product_code);
  sdk().use<Config>().autoconfig("", review_product_code);
  sdk().use<StartupResConfig>().update_bz_product_code(review_product_code);
  center.set_prioritized_base_urls(endpoints);
}

void StartupInit::cache_update_infos(const Value& game_namespaces, const Value& update_infos,
                                     const Value& namespace_exts) {
  StartupResConfig& config = sdk().use<StartupResConfig>();
  ResStat& stat = sdk().use<ResStat>();
  config.update_namespace_ext_infos(namespace_exts);
  config.update_boot_res_update_info(update_infos[STARTUP_NAMESPACES::BZ_BOOT]);
  const Value kept = map();
  for (const Value& name_space : game_namespaces.items()) {
    const Value records = update_infos.get(name_space);
    if (records.is_table()) kept.put(name_space, records);
  }
  if (kept.empty()) return stat.stat_request_ns_res_update_end(true, "update_empty");
  bool any = false;
  for (const auto& [name_space, records] : kept.entries()) any |= !records.empty();
  config.update_game_startup_res_update_infos(kept);
  if (!any) stat.stat_request_ns_res_update_end(true, "update_timing_empty");
}

}  // namespace vuvodez
