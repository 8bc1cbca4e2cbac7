#include "vuvodez/res/resources.h"

#include <memory>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/code_package_update.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {

namespace {

namespace CODES = RESOURCE_UPDATE_ERROR_CODES;
constexpr std::string_view kTag = "res_check#vuvodez_res";
constexpr std::string_view kInitConf = "initConf";

// A namespace or key the caller gave: a text or number whose text can name a folder, as the store requires.
bool named(const Value& value) { return LocalResStore::is_valid_value_name(value); }

// `cb`, with an answer given while `*inside` holds (within the caller's own call) moved to the next tick.
Callback later_if_inside(Sdk& sdk, const std::shared_ptr<bool>& inside, Callback cb) {
  return [&sdk, inside, cb](Args answer) {
    if (!*inside) {
      cb.apply(answer);
      return;
    }
    Values later;
    later.append(answer);
    sdk.use<HostCalls>().answer_later(cb, std::move(later));
  };
}

// Whether a version the caller names is the checked one: both absent, or the same text.
bool same_version(const Value& checked, const Value& named) {
  return checked.is_nil() == named.is_nil() && to_text(checked) == to_text(named);
}

// The options of a check or start that the source model takes.
Value model_config_of(const Value& opts) {
  return map({{"res_save_base_path", opts["res_save_base_path"]},
              {"res_save_storage_type", opts["res_save_storage_type"]},
              {"foreground_notification_enabled", opts["foreground_notification_enabled"]}});
}

// (update_infos, namespace_exts) of the configuration centre's namespace records.
std::pair<Value, Value> infos_of(const Value& records) {
  const Value update_infos = map(), namespace_exts = map();
  for (const Value& record : records.items()) {
    const std::string name_space = record["namespace"].text_or("");
    if (!update_infos[name_space].is_map()) update_infos.set(name_space, map());
    if (!namespace_exts[name_space].is_map()) namespace_exts.set(name_space, map());
    if (!record.is_map() || record.empty() || !record["config"].is_map()) continue;
    for (const auto& [key, entry] : record["config"].entries()) {
      if (key == kInitConf) {
        namespace_exts[name_space].set("addressList", entry["addressList"].or_else(list()));
      } else {
        update_infos[name_space].put(key, entry);
      }
    }
  }
  return {update_infos, namespace_exts};
}

}  // namespace

void Resources::init(Callback cb) {
  if (!inited_) {
    use<LocalResStore>().static_get_all_local_namespace_res();
    save_config();
    inited_ = true;
  }
  cb(true);
}

void Resources::request_namespace_res_update(const Value& namespace_arr, const Value& ns_params, Callback cb,
                                             const Value& options) {
  ConfigCenter& centre = use<ConfigCenter>();
  if (ns_params.is_map()) {
    for (const auto& [name_space, info] : ns_params.entries()) centre.set_ex_info(to_text(name_space), info);
  }
  const Value query =
      options.is_map() && !options.empty()
          ? options
          : map({{"disable_update_cache", false}, {"update_type", CONFIG_CENTER_UPDATE_TYPE::INC}});
  use<Log>().debug(kTag, "request_namespace_res_update:", namespace_arr);
  centre.get_configs_with_options(query, texts_of(namespace_arr.is_table() ? namespace_arr : list()),
                                  [cb](bool ok, Args rest) {
                                    if (!ok) return cb(false, rest[0], rest[1]), void();
                                    if (!rest[0].is_table() || rest[0].empty())
                                      return cb(true, map(), map()), void();
                                    const auto [update_infos, namespace_exts] = infos_of(rest[0]);
                                    cb(true, update_infos, namespace_exts);
                                  });
}

void Resources::check_namespace_res_update_with_update_info(const Value& name_space, const Value& res_key,
                                                            const Value& update_info,
                                                            const Value& using_res_info,
                                                            const Value& namespace_ext, const Value& opts,
                                                            Callback cb) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) {
    use<HostCalls>().answer_later(std::move(cb), {false, found.code, found.message});
    return;
  }
  found.model->update_config(model_config_of(opts.is_map() ? opts : map()));
  found.model->check_res_update(
      [cb](bool ok, Args rest) {
        if (!ok) return cb(false, rest[0], rest[1]), void();
        cb(true, rest[0]["has_new_update"].is_true(), rest[0]);
      },
      update_info, using_res_info, namespace_ext);
}

void Resources::check_namespace_res_update(const Value& name_space, const Value& res_key, const Value& params,
                                           const Value& opts, Callback update_cb) {
  if (!named(name_space) || !named(res_key)) {
    use<HostCalls>().answer_later(std::move(update_cb),
                                  {false, CODES::RES_KEY_INVALID, "res_key or namespace not valid"});
    return;
  }
  if (holds_legacy_record(name_space)) {
    use<HostCalls>().answer_later(std::move(update_cb),
                                  {false, CODES::RES_KEY_INVALID, "namespace names a legacy resource"});
    return;
  }
  use<ResLog>().debug(kTag,
                      concat("check_namespace_res_update, namespace:", name_space, ", res_key:", res_key));
  const Value options = opts.is_map() ? opts : map();
  if (name_space == STARTUP_NAMESPACES::BZ_PATCH) {
    options.update(map({{"disable_update_cache", true}, {"update_type", CONFIG_CENTER_UPDATE_TYPE::ALL}}));
    if (!options["product_code"].has_text())
      options.set("product_code", use<StartupResConfig>().get_bz_product_code());
  } else if (options["product_code"].has_text() &&
             to_lower(options["product_code"].text()) !=
                 to_lower(to_text(use<Config>().get_config("product").or_else("")))) {
    options.update(map({{"disable_update_cache", true}, {"update_type", CONFIG_CENTER_UPDATE_TYPE::ALL}}));
  }
  const Value using_info = params["using_res_info"].is_map() ? params["using_res_info"] : map();
  const Value quality = map({{"p1", name_space}, {"p2", res_key}});
  QualityLog& log = use<QualityLog>();
  const auto with_infos = [this, name_space, res_key, using_info, options, update_cb, quality](
                              const Value& update_infos, const Value& namespace_exts) {
    QualityLog& log = use<QualityLog>();
    if (!update_infos.is_map() || update_infos.empty()) {
      update_cb(true, false);
      return log.commit_action_succ_main("check_namespace_res_update_complete", "info_empty", quality);
    }
    const std::string key = to_text(res_key);
    Value entry, found_namespace;
    for (const auto& [ns, entries] : update_infos.entries()) {
      if (entries[key].is_map()) {
        entry = entries[key];
        found_namespace = ns;
      }
    }
    if (!entry.is_map() || entry.empty()) {
      update_cb(true, false);
      return log.commit_action_succ_main("check_namespace_res_update_complete", "no_update", quality);
    }
    log.commit_action_succ_main("check_namespace_res_update_begin");
    check_namespace_res_update_with_update_info(
        name_space, res_key, entry, using_info, namespace_exts[to_text(found_namespace)].or_else(map()),
        options, [this, name_space, res_key, update_cb, quality](bool ok, Args rest) {
          QualityLog& log = use<QualityLog>();
          if (!ok) {
            update_cb(false, rest[0], rest[1]);
            return log.commit_action_fail_main("check_namespace_res_update_failed", "local_check", rest[0],
                                               rest[1], quality);
          }
          const bool has_new = rest[0].truthy();
          const Value state = get_res_state(name_space, res_key, {});
          if (has_new) {
            quality.set("p3", rest[1]["version"]);
            log.commit_action_succ_main("check_namespace_res_update_wait_cf", rest[1]["version"], quality);
          }
          update_cb(true, true, has_new, state);
          log.commit_action_succ_main("check_namespace_res_update_info", has_new, quality);
        });
  };
  if (options["using_cc_cache_data"].is_true()) {
    const Value record = use<ConfigCenter>().get_config(to_text(name_space));
    if (record.is_nil()) return with_infos(map(), map());
    const auto [update_infos, namespace_exts] = infos_of(list({record}));
    return with_infos(update_infos, namespace_exts);
  }
  request_namespace_res_update(
      list({to_text(name_space)}), map({{to_text(name_space), map({{to_text(res_key), using_info}})}}),
      [update_cb, with_infos, quality, &log](bool ok, Args rest) {
        if (!ok) {
          update_cb(false, rest[0], rest[1]);
          return log.commit_action_fail_main("check_namespace_res_update_failed", "request_update", rest[0],
                                             rest[1], quality);
        }
        with_infos(rest[0], rest[1]);
      },
      options);
}

void Resources::confirm_update_namespace_res(const Value& name_space, const Value& res_key,
                                             const Value& target_update_ver, const Value& params,
                                             const Value& opts, Callback complete_cb,
                                             Callback on_res_state_change_listener,
                                             Callback on_res_progress_change_listener) {
  use<ResLog>().debug(kTag, concat("confirm_update_namespace_res, namespace:", name_space,
                                   ", res_key:", res_key, ", version:", target_update_ver));
  const Value options = opts.is_map() ? opts : map();
  use<NamespaceDispatcher>().register_res_update_namespace(name_space, res_key, options["listeners"], options,
                                                           {});
  const Value state = get_res_state(name_space, res_key, {});
  const Value checked = state["res_update_info"]["version"];
  if (!same_version(checked, target_update_ver)) {
    use<HostCalls>().answer_later(
        std::move(complete_cb),
        {false, CODES::RES_VERSION_NOT_EXISTS, "target veresion not exists:" + to_text(target_update_ver)});
    return;
  }
  const Value quality = map({{"p1", name_space}, {"p2", res_key}, {"p3", checked}});
  // The pair lives here until the download ends, so that the listener can take both off again.
  const int64_t id = ++confirmations_count_;
  const Callback progress = [on_res_progress_change_listener](const Value& ns, const Value& key,
                                                              const Value& info) {
    on_res_progress_change_listener(ns, key, info);
  };
  const Callback on_state = [this, name_space, res_key, complete_cb, on_res_state_change_listener, id,
                             quality](const Value& ns, const Value& key, const Value& state_name,
                                      const Value& state_obj) {
    on_res_state_change_listener(ns, key, state_name, state_obj);
    if (state_name != PUBLIC_DOWNLOAD_STATE::COMPLETE && state_name != PUBLIC_DOWNLOAD_STATE::FAILED) return;
    const auto found = confirmations_.find(id);
    if (found == confirmations_.end()) return;
    const auto [state_listener, progress_listener] = found->second;
    confirmations_.erase(found);
    unregister_res_state_change_listener(name_space, res_key, state_listener);
    unregister_res_progress_listener(name_space, res_key, progress_listener);
    QualityLog& log = use<QualityLog>();
    if (state_name == PUBLIC_DOWNLOAD_STATE::COMPLETE) {
      log.commit_action_succ_main("check_namespace_res_update_complete", "complete", quality);
      complete_cb(true, get_res_state(name_space, res_key, map({{"pending_file_list", true}})));
      return;
    }
    const Value code = state_obj["err_code"].or_else(0), message = state_obj["err_msg"];
    use<ResLog>().warn(kTag, concat("confirm_update_namespace_res failed, code:", code, ", msg:", message));
    complete_cb(false, code, message);
    log.commit_action_fail_main("check_namespace_res_update_failed", "download_fail", code, message, quality);
  };
  confirmations_[id] = {on_state, progress};
  register_res_progress_listener(name_space, res_key, progress);
  const Values registered = register_res_state_change_listener(name_space, res_key, on_state);
  if (!registered[0].truthy()) {
    use<HostCalls>().answer_later(std::move(complete_cb), {false, registered[1], registered[2]});
    return;
  }
  const Values started = start_download_res_update(name_space, res_key, options);
  if (!started[0].truthy()) use<HostCalls>().answer_later(complete_cb, {false, started[1], started[2]});
}

Values Resources::start_download_res_update(const Value& name_space, const Value& res_key,
                                            const Value& opts) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  found.model->update_config(model_config_of(opts.is_map() ? opts : map()));
  use<ResLog>().debug(kTag,
                      concat("start_download_res_update, namespace:", name_space, ", res_key:", res_key));
  found.model->start_download();
  return {true};
}

void Resources::stop_download_res_update(const Value& name_space, const Value& res_key, Callback cb) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) {
    use<HostCalls>().answer_later(std::move(cb), {false, found.code, found.message});
    return;
  }
  use<ResLog>().debug(kTag,
                      concat("stop_download_res_update, namespace:", name_space, ", res_key:", res_key));
  // With nothing running the model answers at once; the caller hears at the next tick, as for a refusal.
  const auto inside = std::make_shared<bool>(true);
  found.model->pause_download(later_if_inside(sdk(), inside, [cb](Args result) { cb(result[0]); }));
  *inside = false;
}

void Resources::download_res_files(const Value& name_space, const Value& res_key, const Value& res_version,
                                   const Value& file_path_list, const Value& opts, Callback complete_cb,
                                   Callback state_listener, Callback progress_listener) {
  const int64_t begin = use<ServerTime>().time();
  const int64_t size = file_path_list.is_table() ? static_cast<int64_t>(file_path_list.size()) : 0;
  use<ResLog>().debug(kTag, concat("download_res_files, namespace:", name_space, ", res_key:", res_key,
                                   ", version:", res_version, ", size:", size));
  ResStat& stat = use<ResStat>();
  stat.stat_down_files_begin(name_space, res_key, res_version, size);
  const auto finish = [this, name_space, res_key, res_version, size, begin, complete_cb](bool succ,
                                                                                         Args rest) {
    const int64_t cost = use<ServerTime>().time() - begin;
    use<ResStat>().stat_down_files_end(name_space, res_key, res_version, size, succ, cost,
                                       succ ? Value() : rest[0], succ ? Value() : rest[1]);
    Values values{succ};
    values.append(rest);
    complete_cb.apply(values);
  };
  // What fails before the download starts answers at the next tick too.
  const auto fail_later = [this, finish](Values failure) {
    use<HostCalls>().at_next_tick(Callback([finish, failure] { finish(false, failure); }));
  };
  if (size == 0) return fail_later({CODES::RES_FILE_LIST_EMPTY, "file list empty"});
  // The checked version is asked first: a resource without one answers that this version does not exist.
  const Value checked = get_res_state(name_space, res_key, {})["res_update_info"]["version"];
  if (!same_version(checked, res_version)) {
    return fail_later({CODES::RES_VERSION_NOT_EXISTS, "target veresion not exists:" + to_text(res_version)});
  }
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return fail_later({found.code, found.message});
  const Callback deliver = [state_listener, finish](const Value& state, const Value& state_obj,
                                                    const Value& ext_info) {
    state_listener(state, state_obj);
    if (state == PUBLIC_DOWNLOAD_STATE::COMPLETE) return finish(true, {state_obj, ext_info});
    if (state == PUBLIC_DOWNLOAD_STATE::FAILED) finish(false, {state_obj["err_code"], state_obj["err_msg"]});
  };
  // A list that the model refuses at once is answered at the next tick, as the checks above are.
  const auto inside = std::make_shared<bool>(true);
  found.model->download_res_files(file_path_list, opts, later_if_inside(sdk(), inside, deliver),
                                  progress_listener);
  *inside = false;
}

Values Resources::publish_using_res_version(const Value& name_space, const Value& res_key,
                                            const Value& res_version, const Value& res_project_name,
                                            const Value& res_type) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  found.model->update_using_res_version(res_version, res_project_name, res_type);
  return {};
}

Values Resources::remove_res_version(const Value& name_space, const Value& res_key,
                                     const Value& res_version) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  use<ResLog>().debug(kTag, concat("remove_res_version, namespace:", name_space, ", res_key:", res_key,
                                   ", version:", res_version));
  found.model->remove_res(res_version);
  return {};
}

// --- States, locations and listeners ---

Value Resources::get_res_state(const Value& name_space, const Value& res_key, const Value& info_flags) {
  if (!named(name_space) || !named(res_key)) {
    use<Log>().warn(kTag, "get_res_state failed, namespace or res_key is nil");
    return {};
  }
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  return found.model ? found.model->get_res_state(info_flags.is_map() ? info_flags : map()) : Value();
}

Value Resources::get_res_states(const Value& name_space) {
  if (!named(name_space)) {
    use<Log>().warn(kTag, "get_res_states failed, namespace is nil");
    return {};
  }
  const Value states = map();
  const Value resources = use<LocalResStore>().static_get_all_local_namespace_res()[to_text(name_space)];
  if (!resources.is_map()) return states;
  for (const auto& [res_key, _] : resources.entries()) {
    const Value state = get_res_state(name_space, res_key, {});
    if (!state.is_nil()) states.put(res_key, state);
  }
  return states;
}

Value Resources::get_simple_res_state(const Value& res_state) {
  const Value update = res_state["res_update_info"];
  return map({{"new_version", update["version"].or_else(0)},
              {"has_new_update", update["has_new_update"].or_else(false)},
              {"total_size", update["total_size"].or_else(0)},
              {"file_list_type", update["file_list_type"]},
              {"using_version", res_state["using_res_info"]["version"]}});
}

Value Resources::get_all_cached_namespace_resources() {
  return use<LocalResStore>().static_get_all_local_namespace_res();
}

Values Resources::get_res_location_with_namespace(const Value& name_space, const Value& res_key) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {Value(), found.code, found.message};
  return {found.model->get_res_location()};
}

Value Resources::get_res_locations_with_namespace(const Value&) { return {}; }

Values Resources::register_res_state_change_listener(const Value& name_space, const Value& res_key,
                                                     Callback listener) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  found.model->register_res_state_listener(listener);
  return {true};
}

Values Resources::unregister_res_state_change_listener(const Value& name_space, const Value& res_key,
                                                       Callback listener) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  found.model->unregister_res_state_listener(listener);
  return {true};
}

Values Resources::register_res_progress_listener(const Value& name_space, const Value& res_key,
                                                 Callback listener) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  found.model->register_progress_listener(listener);
  return {true};
}

Values Resources::unregister_res_progress_listener(const Value& name_space, const Value& res_key,
                                                   Callback listener) {
  const ResModelFactory::SourceModel found =
      use<ResModelFactory>().get_mivo_res_source_model(name_space, res_key);
  if (!found.model) return {false, found.code, found.message};
  found.model->unregister_progress_listener(listener);
  return {true};
}

void Resources::register_res_update_namespace(const Value& name_space, const Value& listeners,
                                              const Value& opts) {
  use<NamespaceDispatcher>().register_res_update_namespace(name_space, {}, listeners, opts, {});
}

void Resources::unregister_res_update_namespace(const Value& name_space) {
  use<NamespaceDispatcher>().unregister_res_update_namespace(name_space, {}, {});
}

void Resources::describe(Exports& exports) {
  exports.function("init", &Resources::init);
  exports.function("request_namespace_res_update", &Resources::request_namespace_res_update);
  exports.function("check_namespace_res_update", &Resources::check_namespace_res_update);
  exports.function("check_namespace_res_update_with_update_info",
                   &Resources::check_namespace_res_update_with_update_info);
  exports.function("confirm_update_namespace_res", &Resources::confirm_update_namespace_res);
  exports.function("start_download_res_update", &Resources::start_download_res_update);
  exports.function("stop_download_res_update", &Resources::stop_download_res_update);
  exports.function("download_res_files", &Resources::download_res_files);
  exports.function("publish_using_res_version", &Resources::publish_using_res_version);
  exports.function("remove_res_version", &Resources::remove_res_version);
  exports.function("get_res_state", &Resources::get_res_state);
  exports.function("get_res_states", &Resources::get_res_states);
  exports.function("get_simple_res_state", &Resources::get_simple_res_state);
  exports.function("get_all_cached_namespace_resources", &Resources::get_all_cached_namespace_resources);
  exports.function("get_res_location_with_namespace", &Resources::get_res_location_with_namespace);
  exports.function("get_res_locations_with_namespace", &Resources::get_res_locations_with_namespace);
  exports.function("register_res_state_change_listener", &Resources::register_res_state_change_listener);
  exports.function("unregister_res_state_change_listener", &Resources::unregister_res_state_change_listener);
  exports.function("register_res_progress_listener", &Resources::register_res_progress_listener);
  exports.function("unregister_res_progress_listener", &Resources::unregister_res_progress_listener);
  exports.function("register_res_update_namespace", &Resources::register_res_update_namespace);
  exports.function("unregister_res_update_namespace", &Resources::unregister_res_update_namespace);
  exports.function("res_update", &Resources::res_update);
  exports.function("get_res", &Resources::get_res);
  exports.function("get_bundle_res_info", &Resources::get_bundle_res_info);
  exports.function("get_all_cached_resources", &Resources::get_all_cached_resources);
  exports.function("get_res_location", &Resources::get_res_location);
  exports.function("get_all_res_locations", &Resources::get_all_res_locations);
  exports.function("remove_resouce", &Resources::remove_resouce);
  exports.function("_check_cache_res_state", &Resources::_check_cache_res_state);
  exports.function("_remove_previous_version_resource", &Resources::_remove_previous_version_resource);
  exports.constant("RES_TYPE", map({{"VUVODEZ_VESK", CodePackageUpdate::RES_KEY},
                                    {"ZINDRA_USER_CENTER", RES_TYPE::ZINDRA_USER_CENTER}}));
  exports.constant("RES_CONFIG_KEY", CodePackageUpdate::legacy_config_keys());
  exports.function("save_config", &Resources::save_config);
}

}  // namespace vuvodez
