/*
 * Offers the resource operations for the single namespace kNamespace, so callers pass no
 * namespace. startup_res_update comes first: it remembers the resource's key in res_key_, which
 * the location query and the per-resource listeners depend on. Some other methods pass their key
 * through key_or_current, while those that remove or publish a given version insist on an explicit
 * one. Update checks and state queries are reduced by simple_state to a small summary, and the
 * work itself is done by Resources and StartupResManager.
 */
#include "vuvodez/res/res_facade_v2.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_facade.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez {

namespace {

constexpr std::string_view kNamespace = NAMESPACE::BZ_PATCH;
constexpr std::string_view kResType = "bz_patch";

}  // namespace

// Starts the update of one resource. Each call replaces the remembered key, so a res_info without
// a res_key leaves the facade without a current resource.
void ResFacadeV2::startup_res_update(const Value& product_code, const Value& res_info, const Value& opts,
                                     const Value& listeners, const Value& bz_product_code,
                                     const Value& sdk_init_config) {
  const Value info = table_or_empty(res_info);
  // Remembered before the manager starts, so that listeners running during the update can already
  // use the methods that need the key.
  res_key_ = info["res_key"];
  // Overwrites any namespace the caller gave, since the later calls look the resource up under
  // this one.
  info.set("namespace", kNamespace);
  if (info["engine_handler"].is_nil()) info.set("engine_handler", map());
  // The manager expects an array of resources; this API has exactly one, so it is wrapped in a
  // list.
  const Value params = map({{"current_res_info_arr", list({info})},
                            {"init_config", table_or_empty(sdk_init_config)},
                            {"bz_product_code", bz_product_code}});
  const Value options = table_or_empty(opts);
  // Set after the caller's options are taken, so they cannot turn the flag off.
  options.set("is_v2_facade", true);
  use<StartupResManager>().init_startup_res(product_code, params, options, listeners);
}

// When Resources has no summary, the caller gets version 0, no update and size 0 instead of nil,
// so the fields can be read without a check.
Value ResFacadeV2::simple_state(const Value& res_state) {
  const Value simple = use<Resources>().get_simple_res_state(res_state);
  return simple.is_nil() ? map({{"new_version", 0}, {"has_new_update", false}, {"total_size", 0}}) : simple;
}

void ResFacadeV2::check_res_update(const Value& params, Callback update_cb) {
  const Value given = table_or_empty(params);
  const Value key = key_or_current(given["res_key"]);
  // The caller's version is nested as the version in use, the form in which the namespace check
  // takes it.
  use<Resources>().check_namespace_res_update(
      kNamespace, key, map({{"using_res_info", map({{"version", given["version"]}})}}),
      table_or_empty(given["opts"]), [this, update_cb](Args result) {
        // On failure the second and third values are passed on as they are; on success they are
        // replaced by a flag and a summary.
        if (!result[0].truthy()) {
          update_cb(false, result[1], result[2]);
          return;
        }
        // An update is reported only if both the second and the third value are truthy. With
        // (true, true, false, state) the caller gets (true, false, the summary of state); with a
        // falsy second value the state is not used at all.
        const bool has_update = result[1].truthy() && result[2].truthy();
        update_cb(true, has_update, simple_state(result[1].truthy() ? result[3] : Value()));
      });
}

void ResFacadeV2::confirm_res_update(const Value& res_key, const Value& res_ver, const Value& params,
                                     const Value& opts, Callback complete_cb, Callback on_state,
                                     Callback on_progress) {
  use<Resources>().confirm_update_namespace_res(kNamespace, key_or_current(res_key), res_ver, params, opts,
                                                std::move(complete_cb), std::move(on_state),
                                                std::move(on_progress));
}

Values ResFacadeV2::get_game_res_location() {
  // Works on the remembered key alone, so before startup_res_update has stored one the answer is
  // an invalid-parameter error.
  if (!res_key_.has_text())
    return {Value(), BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, "res_key is invalid"};
  return use<Resources>().get_res_location_with_namespace(kNamespace, res_key_);
}

Value ResFacadeV2::get_res_state(const Value& res_key) {
  const Value key = key_or_current(res_key);
  // Without a key Resources is not asked for a state; simple_state gets nil instead.
  return simple_state(key.has_text() ? use<Resources>().get_res_state(kNamespace, key, {}) : Value());
}

void ResFacadeV2::remove_res_version(const Value& res_key, const Value& res_version) {
  // Does not fall back to the remembered key: a call without res_key removes nothing, rather than
  // touching the current resource by accident.
  if (res_key.has_text()) use<Resources>().remove_res_version(kNamespace, res_key, res_version);
}

// The key is handed over as given, with neither a check nor the fallback used by
// confirm_res_update.
void ResFacadeV2::download_res_files(const Value& res_key, const Value& res_version,
                                     const Value& file_path_list, const Value& opts, Callback complete_cb,
                                     Callback state_listener, Callback progress_listener) {
  use<Resources>().download_res_files(kNamespace, res_key, res_version, file_path_list, opts,
                                      std::move(complete_cb), std::move(state_listener),
                                      std::move(progress_listener));
}

void ResFacadeV2::repair(const Value& res_key) {
  const Value key = key_or_current(res_key);
  // A repair is a publish with no version, project or type given, in contrast to
  // publish_using_res_version, which names them. Without a key nothing happens.
  if (key.has_text()) use<Resources>().publish_using_res_version(kNamespace, key, {}, {}, {});
}

void ResFacadeV2::publish_using_res_version(const Value& res_key, const Value& version) {
  // Needs an explicit key, as remove_res_version does. The project name is empty text and the type
  // is fixed to kResType.
  if (res_key.has_text())
    use<Resources>().publish_using_res_version(kNamespace, res_key, version, "", kResType);
}

void ResFacadeV2::describe(Exports& exports) {
  const ResTables& tables = use<ResTables>();
  tables.describe_public(exports);
  exports.constant("NAMESPACES", map({{"BZ_PATCH", kNamespace}}));
  exports.constant("RES_TYPE", map({{"BZ_PATCH", kResType}}));
  exports.constant("TOPIC_STARTUP_UPDATE_STATE_CHANGED",
                   topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  exports.function("startup_res_update", &ResFacadeV2::startup_res_update);
  exports.function("check_res_update", &ResFacadeV2::check_res_update);
  exports.function("confirm_res_update", &ResFacadeV2::confirm_res_update);
  exports.function("get_game_res_location", &ResFacadeV2::get_game_res_location);
  exports.function("get_res_state", &ResFacadeV2::get_res_state);
  exports.function("remove_res_version", &ResFacadeV2::remove_res_version);
  exports.function("download_res_files", &ResFacadeV2::download_res_files);
  exports.function("repair", &ResFacadeV2::repair);
  exports.function("publish_using_res_version", &ResFacadeV2::publish_using_res_version);
  // Delegates to the first facade, so both interfaces give the same root for a type.
  exports.function("get_storage_path_by_type", [this](const std::optional<std::string>& type) {
    return use<ResFacade>().get_storage_path_by_type(type);
  });
  // Registers the subscribe and unsubscribe functions from one body. The flag is captured by value
  // because the loop variable is gone by the time a game calls them.
  for (const bool subscribe : {true, false}) {
    exports.function(subscribe ? "subscribe_startup_state_changed" : "unsubscribe_startup_state_changed",
                     [this, subscribe](Callback listener) {
                       if (!listener) return;
                       NamespaceDispatcher& dispatcher = use<NamespaceDispatcher>();
                       subscribe ? dispatcher.subscribe_startup_state_changed(std::move(listener))
                                 : dispatcher.unsubscribe_startup_state_changed(std::move(listener));
                     });
  }
  for (const bool add : {true, false}) {
    exports.function(
        add ? "register_res_state_listener" : "unregister_res_state_listener",
        [this, add](Callback listener) {
          // The key is read when the game calls, not when the function is registered here. A
          // listener passed before startup_res_update has stored a key is ignored without an
          // error.
          if (!res_key_.has_text()) return;
          Resources& resources = use<Resources>();
          add ? resources.register_res_state_change_listener(kNamespace, res_key_, std::move(listener))
              : resources.unregister_res_state_change_listener(kNamespace, res_key_, std::move(listener));
        });
    exports.function(
        add ? "register_res_progress_listener" : "unregister_res_progress_listener",
        [this, add](Callback listener) {
          // Progress listeners follow the same rule as state listeners: without a current key the
          // call has no effect.
          if (!res_key_.has_text()) return;
          Resources& resources = use<Resources>();
          add ? resources.register_res_progress_listener(kNamespace, res_key_, std::move(listener))
              : resources.unregister_res_progress_listener(kNamespace, res_key_, std::move(listener));
        });
  }
}

}  // namespace vuvodez
