/*
 * Exposes the resource operations to games as named functions, mostly by handing the arguments to
 * Resources, StartupResManager or NamespaceDispatcher. The public methods check names and shape
 * arguments where that is needed, while plain forwards are written as lambdas in
 * describe_forwarders. describe ties it together: it publishes the shared tables and constants,
 * then the methods, the forwards and the functions that do nothing. Since no state is kept here,
 * the calls can come in any order as far as this class is concerned.
 */
#include "vuvodez/res/res_facade.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez {

namespace {

// Serves both as the exported NAMESPACES entry and as the namespace of the get_game_res_*
// shortcuts, so the two cannot drift apart.
constexpr std::string_view kGameRes = "GAME_RES";
constexpr int kInvalid = BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER;

}  // namespace

void ResFacade::startup_check_update(const Value& current_res_info_arr, const Value& opts,
                                     const Value& listeners, const Value& ext_infos) {
  // The start-up manager takes one parameter table, so the resource list and the product code are
  // packed together. ext_infos may be nil: the lookup then runs on an empty table instead of on
  // nil.
  const Value params = map({{"current_res_info_arr", current_res_info_arr},
                            {"bz_product_code", table_or_empty(ext_infos)["bz_product_code"]}});
  use<StartupResManager>().startup_check_update(params, opts, listeners);
}

void ResFacade::init_startup_res(const Value& product_code, const Value& params, const Value& opts,
                                 const Value& listeners) {
  use<StartupResManager>().init_startup_res(product_code, params, opts, listeners);
}

// A rejected name gives three values (nil, code, message), a valid one a single value with the
// locations. Callers therefore test the first value before reading the others.
Values ResFacade::get_res_locations(const Value& name_space) {
  if (!name_space.has_text()) return {Value(), kInvalid, "namespace is invalid"};
  return {use<Resources>().get_res_locations_with_namespace(name_space)};
}

Values ResFacade::get_res_location(const Value& name_space, const Value& res_key) {
  // Both names are checked here, before Resources is asked; one empty name is enough to refuse. A
  // valid query returns the values from Resources as they are, including its own error values.
  if (!name_space.has_text() || !res_key.has_text()) {
    return {Value(), kInvalid, "namespace or res_key is invalid"};
  }
  return use<Resources>().get_res_location_with_namespace(name_space, res_key);
}

Values ResFacade::get_game_res_locations() { return get_res_locations(kGameRes); }

// Goes through get_res_location, so an empty res_key is refused with the same code and message.
Values ResFacade::get_game_res_location(const Value& res_key) { return get_res_location(kGameRes, res_key); }

// Resolves the type through the resource model's static lookup, so no resource has to exist to ask
// for a root.
std::optional<std::string> ResFacade::get_storage_path_by_type(
    const std::optional<std::string>& storage_type) {
  const auto root = MivoResModelBase::static_get_storage_path_by_type(
      sdk(), storage_type.value_or(std::string(STORAGE_TYPE::INTERNAL_APP_PRIVATE)));
  // A type without a root gives nothing rather than an empty path, which a caller could mistake
  // for a real prefix.
  if (!root) return std::nullopt;
  // One slash at most is removed: "/data/files/" becomes "/data/files", and "/data/files" is
  // returned unchanged. Callers add their own separator.
  return root->ends_with('/') ? root->substr(0, root->size() - 1) : *root;
}

// Names registered here are the interface that games call, so renaming a string breaks them even
// though the C++ still builds.
void ResFacade::describe(Exports& exports) {
  use<ResTables>().describe_public(exports);
  exports.constant("NAMESPACES", map({{"GAME_RES", kGameRes}}));
  exports.constant("NAMESPACE_UPDATE_EXT_INFOS", map({{"BZ_PRODUCT_CODE", "bz_product_code"}}));
  exports.constant("TOPIC_STARTUP_UPDATE_STATE_CHANGED",
                   topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  exports.function("startup_check_update", &ResFacade::startup_check_update);
  exports.function("init_startup_res", &ResFacade::init_startup_res);
  exports.function("get_res_locations", &ResFacade::get_res_locations);
  exports.function("get_res_location", &ResFacade::get_res_location);
  exports.function("get_game_res_locations", &ResFacade::get_game_res_locations);
  exports.function("get_game_res_location", &ResFacade::get_game_res_location);
  exports.function("get_storage_path_by_type", &ResFacade::get_storage_path_by_type);
  describe_forwarders(exports);
  describe_inert(exports);
}

// Forwarded unchanged; only the two state queries return what they get.
void ResFacade::describe_forwarders(Exports& exports) {
  // The forwards take their callbacks by value and move them on, so Resources receives the
  // callback itself and nothing is held here.
  exports.function("check_namespace_res_update", [this](const Value& ns, const Value& key,
                                                        const Value& params, const Value& opts, Callback cb) {
    use<Resources>().check_namespace_res_update(ns, key, params, opts, std::move(cb));
  });
  // The three callbacks are told apart by position alone: completion, state, progress.
  // download_res_files below uses the same order.
  exports.function("confirm_update_namespace_res",
                   [this](const Value& ns, const Value& key, const Value& ver, const Value& params,
                          const Value& opts, Callback complete, Callback on_state, Callback on_progress) {
                     use<Resources>().confirm_update_namespace_res(ns, key, ver, params, opts,
                                                                   std::move(complete), std::move(on_state),
                                                                   std::move(on_progress));
                   });
  exports.function("get_res_states", [this](const Value& ns) { return use<Resources>().get_res_states(ns); });
  exports.function("get_res_state", [this](const Value& ns, const Value& key) {
    // The third argument has no counterpart in the public function, so it is left empty.
    return use<Resources>().get_res_state(ns, key, {});
  });
  exports.function("register_res_state_listener",
                   [this](const Value& ns, const Value& key, Callback listener) {
                     use<Resources>().register_res_state_change_listener(ns, key, std::move(listener));
                   });
  // Takes the same namespace, key and listener as the registration, so a game has to keep all
  // three to undo it.
  exports.function("unregister_res_state_listener",
                   [this](const Value& ns, const Value& key, Callback listener) {
                     use<Resources>().unregister_res_state_change_listener(ns, key, std::move(listener));
                   });
  exports.function("register_res_progress_listener",
                   [this](const Value& ns, const Value& key, Callback listener) {
                     use<Resources>().register_res_progress_listener(ns, key, std::move(listener));
                   });
  exports.function("unregister_res_progress_listener",
                   [this](const Value& ns, const Value& key, Callback listener) {
                     use<Resources>().unregister_res_progress_listener(ns, key, std::move(listener));
                   });
  exports.function("publish_using_res_version",
                   [this](const Value& ns, const Value& key, const Value& ver, const Value& project_name) {
                     // The last argument is a resource type that this API does not offer; it is
                     // left empty, whereas the v2 facade passes its own.
                     use<Resources>().publish_using_res_version(ns, key, ver, project_name, {});
                   });
  exports.function("remove_res_version", [this](const Value& ns, const Value& key, const Value& ver) {
    use<Resources>().remove_res_version(ns, key, ver);
  });
  exports.function("download_res_files",
                   [this](const Value& ns, const Value& key, const Value& ver, const Value& files,
                          const Value& opts, Callback complete, Callback on_state, Callback on_progress) {
                     use<Resources>().download_res_files(ns, key, ver, files, opts, std::move(complete),
                                                         std::move(on_state), std::move(on_progress));
                   });
  exports.function("register_res_update_namespace",
                   [this](const Value& ns, const Value& listeners, const Value& opts) {
                     use<Resources>().register_res_update_namespace(ns, listeners, opts);
                   });
  exports.function("unregister_res_update_namespace",
                   [this](const Value& ns) { use<Resources>().unregister_res_update_namespace(ns); });
  exports.function("subscribe_startup_state_changed", [this](Callback listener) {
    // An empty listener is dropped here and never reaches the dispatcher. The subscription carries
    // no namespace or key, unlike the per-resource listeners above.
    if (listener) use<NamespaceDispatcher>().subscribe_startup_state_changed(std::move(listener));
  });
  exports.function("unsubscribe_startup_state_changed", [this](Callback listener) {
    if (listener) use<NamespaceDispatcher>().unsubscribe_startup_state_changed(std::move(listener));
  });
}

// Declared for games that call them; each accepts its arguments and does nothing.
void ResFacade::describe_inert(Exports& exports) {
  const auto nothing = [](Args) {};
  // All these names share one callback that ignores its arguments. Taking a name off the list
  // would remove the function itself, and a game that still calls it would no longer find it.
  for (const auto* name : {"publish_res_update", "get_game_res_states", "get_game_res_state",
                           "start_download_game_res", "stop_download_game_res", "remove_download_game_res",
                           "start_download", "stop_download", "remove_download"}) {
    exports.function(name, Callback(nothing));
  }
}

}  // namespace vuvodez
