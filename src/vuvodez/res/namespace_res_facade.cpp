#include "vuvodez/res/namespace_res_facade.h"

#include <memory>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "vuvodez_res_base_facade";

// Takes the first answer of the caller and ignores any later one.
template <class F>
Callback first_answer(F body) {
  return [body, answered = std::make_shared<bool>(false)](Args answer) {
    if (!std::exchange(*answered, true)) body(answer);
  };
}

// The caller's function, or one that answers as the caller would by default.
Callback or_default(const Value& table, std::string_view key, Callback fallback) {
  const Value given = table[key];
  return given.is_callback() ? given.callback() : fallback;
}

}  // namespace

struct BaseVuvodezRes::Run {
  Value name_space;
  Value res_key;
  Value params;
  Value opts;
  Callback confirm;
  Callback apply;
  Callback complete;
  Callback on_state;
  Callback on_progress;
};

void BaseVuvodezRes::check_namespace_res_update(const Value& name_space, const Value& res_key,
                                                const Value& params, const Value& opts, Callback update_cb) {
  use<Log>().plain("check_namespace_res_update");
  use<Resources>().check_namespace_res_update(name_space, res_key, params, opts, std::move(update_cb));
}

void BaseVuvodezRes::confirm_update_namespace_res(const Value& name_space, const Value& res_key,
                                                  const Value& res_ver, const Value& params,
                                                  const Value& opts, Callback complete_cb,
                                                  Callback on_res_state_change_listener,
                                                  Callback on_res_progress_change_listener) {
  use<Resources>().confirm_update_namespace_res(
      name_space, res_key, res_ver, params, opts, std::move(complete_cb),
      std::move(on_res_state_change_listener), std::move(on_res_progress_change_listener));
}

Value BaseVuvodezRes::get_res_state(const Value& name_space, const Value& res_key) {
  return use<Resources>().get_res_state(name_space, res_key, {});
}

void BaseVuvodezRes::check_and_update(const Value& name_space, const Value& res_info, const Value& opts,
                                      const Value& listeners) {
  const Value info = table_or_empty(res_info);
  const Value engine = table_or_empty(info["engine_handler"]);
  const Value heard = table_or_empty(listeners);
  auto run = std::make_shared<Run>();
  run->name_space = name_space;
  run->res_key = info["res_key"];

  Value version = info["version"];
  if (version.is_nil()) {
    version = use<LocalResStore>().static_get_local_res_state(
        name_space, run->res_key)[INFO_TYPE_KEY::TYPE_USING_RES_INFO]["version"];
  }
  run->params = map({{"using_res_info", map({{"version", version}})}});

  run->opts = table_or_empty(opts);
  run->opts.set("listeners", map({{"on_request_file_list", engine["on_request_file_list"]}}));
  run->opts.set(RES_UPDATES_OPTIONS::RES_SAVE_BASE_PATH, info[RES_UPDATES_OPTIONS::RES_SAVE_BASE_PATH]);
  run->opts.set(RES_UPDATES_OPTIONS::RES_SAVE_STORAGE_TYPE, info[RES_UPDATES_OPTIONS::RES_SAVE_STORAGE_TYPE]);

  run->confirm = or_default(heard, "on_confirm_res_update",
                            [](const Value&, const Value&, Callback confirm) { confirm(true); });
  run->apply = or_default(engine, "on_res_apply",
                          [](const Value&, const Value&, const Value&, Callback applied) { applied(true); });
  run->complete = or_default(heard, "on_res_update_complete", [] {});
  run->on_state = or_default(heard, "on_res_download_state_change_listener", [] {});
  run->on_progress = or_default(heard, "on_res_download_progress_change_listener", [] {});

  const Callback checked = [this, run](Args result) { on_checked(run, result); };
  use<Resources>().check_namespace_res_update(name_space, run->res_key, run->params, run->opts, checked);
}

void BaseVuvodezRes::on_checked(const std::shared_ptr<Run>& run, Args result) {
  if (!result[0].truthy()) {
    run->complete(false, result[1], result[2]);
    return;
  }
  if (!result[1].truthy() || !result[2].truthy()) {
    run->confirm(run->res_key, map(), Callback([] {}));
    run->complete(true, false);
    return;
  }
  const Value res_state = result[3];
  run->confirm(
      run->res_key, res_state, first_answer([this, run, res_state](Args answer) {
        const Value confirmed = answer[0];
        use<Log>().debug(kTag, "on_confirm_res_update result:", confirmed, ", res_key:", run->res_key);
        if (!confirmed.truthy()) {
          run->complete(true, false);
          return;
        }
        const Value version = res_state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE][UPDATE_INFO_KEY::VERSION_NAME];
        use<Log>().debug(kTag, "confirm update version:", version);
        const Callback on_state = [run](const Value&, const Value&, const Value& state,
                                        const Value& state_obj) {
          run->on_state(run->res_key, state, state_obj);
        };
        const Callback on_progress = [run](const Value&, const Value&, const Value& progress) {
          run->on_progress(run->res_key, progress);
        };
        confirm_update_namespace_res(
            run->name_space, run->res_key, version, run->params, run->opts,
            [this, run, version](Args done) { on_downloaded(run, version, done); }, on_state, on_progress);
      }));
}

void BaseVuvodezRes::on_downloaded(const std::shared_ptr<Run>& run, const Value& version, Args result) {
  if (!result[0].truthy()) {
    run->complete(false, result[1], result[2]);
    return;
  }
  const Value res_state = result[1];
  const Value location = res_state[INFO_TYPE_KEY::TYPE_DOWNLOADING_INFO][RES_STATE_INFO_KEY::RES_LOCATION];
  run->apply(run->res_key, location, res_state, first_answer([this, run, version](Args applied) {
               if (!applied[0].truthy()) {
                 run->complete(false, applied[1], applied[2]);
                 return;
               }
               use<Resources>().publish_using_res_version(run->name_space, run->res_key, version, {}, {});
               run->complete(true, true);
             }));
}

void BaseVuvodezRes::describe(Exports& exports) {
  use<ResTables>().describe_common(exports);
  exports.function("check_namespace_res_update", &BaseVuvodezRes::check_namespace_res_update);
  exports.function("confirm_update_namespace_res", &BaseVuvodezRes::confirm_update_namespace_res);
  exports.function("get_res_state", &BaseVuvodezRes::get_res_state);
  exports.function("check_and_update", &BaseVuvodezRes::check_and_update);
}

// --- Bound facades ---

void BoundResFacade::check_res_update(const Value& params, Callback update_cb) {
  const Value given = table_or_empty(params);
  const Value opts = given["opts"].is_table() ? given["opts"] : map();
  use<BaseVuvodezRes>().check_namespace_res_update(
      name_space_, given["res_key"], map({{"using_res_info", map({{"version", given["version"]}})}}), opts,
      std::move(update_cb));
}

void BoundResFacade::check_and_update(const Value& res_info, const Value& opts, const Value& listeners) {
  use<BaseVuvodezRes>().check_and_update(name_space_, res_info, opts, listeners);
}

Value BoundResFacade::get_res_state(const Value& res_key) {
  return use<BaseVuvodezRes>().get_res_state(name_space_, res_key);
}

void BoundResFacade::remove_res_version(const Value& res_key, const Value& res_version) {
  if (!res_key.has_text()) return;
  use<Resources>().remove_res_version(name_space_, res_key, res_version);
}

void BoundResFacade::repair(const Value& res_key) {
  if (!res_key.has_text()) return;
  use<Resources>().publish_using_res_version(name_space_, res_key, {}, {}, {});
}

void BoundResFacade::publish_using_res_version(const Value& res_key, const Value& version) {
  if (!res_key.has_text()) return;
  use<Resources>().publish_using_res_version(name_space_, res_key, version, {}, {});
}

Values BoundResFacade::static_get_using_res_config_path(const Value& res_key) {
  const auto [config, directory] =
      LocalResStore::static_get_using_res_config_path(name_space_, res_key.text_or(""));
  return {config, directory};
}

void BoundResFacade::describe(Exports& exports) {
  use<ResTables>().describe_common(exports);
  exports.function("check_res_update", &BoundResFacade::check_res_update);
  exports.function("check_and_update", &BoundResFacade::check_and_update);
  exports.function("get_res_state", &BoundResFacade::get_res_state);
  exports.function("remove_res_version", &BoundResFacade::remove_res_version);
  exports.function("repair", &BoundResFacade::repair);
  exports.function("publish_using_res_version", &BoundResFacade::publish_using_res_version);
  exports.function("static_get_using_res_config_path", &BoundResFacade::static_get_using_res_config_path);
}

CustomResFacade::CustomResFacade(Sdk& sdk) : BoundResFacade(sdk, NAMESPACE::BZ_CUSTOM_RES) {}

GameResFacade::GameResFacade(Sdk& sdk) : BoundResFacade(sdk, NAMESPACE::BZ_PATCH) {}

}  // namespace vuvodez
