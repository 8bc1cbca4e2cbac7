#include "vuvodez/res/predownload/predownload_res.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/namespace_res_facade.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "predownload_res";
constexpr std::string_view kKeyPrefix = "predownload";
constexpr std::string_view kPackConfig = "zuvoze/mivo_pack_config.json";

Value storage_type_of(const Value& name) {
  if (name == "external") return STORAGE_TYPE::EXTERNAL_APP_PRIVATE;
  if (name == "internal") return STORAGE_TYPE::INTERNAL_APP_PRIVATE;
  return STORAGE_TYPE::EXTERNAL_OTHER;
}

}  // namespace

void PredownloadRes::set_env(const Value& env) {
  if (env == env_) return;
  env_ = env;
  use<ConfigCenter>().set_env(env == "debug" ? "debug" : "release");
}

std::optional<std::string> PredownloadRes::preload_res_key() {
  if (key_) return key_;
  PackageMeta& meta = use<PackageMeta>();
  const Value game_id = meta.get_game_id();
  const Value parent = meta.get_parent_pkg_id();
  if (game_id.is_nil() || parent.is_nil()) {
    use<Log>().warn(kTag, "get_preload_res_key failed, game_id or parent_pkg_id is nil, gid:", game_id,
                    ", pkg_id:", parent);
    use<QualityLog>().commit_action_main("mv_preload_res_key_failed", game_id, parent);
    return std::nullopt;
  }
  key_ = concat(kKeyPrefix, "_", to_text(game_id), "_", to_text(parent));
  return key_;
}

void PredownloadRes::check_init() {
  if (initialised_) return;
  set_env("release");
  preload_res_key();
  const Value text = host().call("lread", kPackConfig).first();
  const Value config = text.is_text() ? json::decode(text.text()) : Value();
  if (config.is_map()) {
    const Value list = config["predownload_resource_list"];
    if (list.is_table()) {
      save_path_ = list["game_res_save_path"];
      storage_type_ = storage_type_of(list["storage_type"]);
    }
  } else {
    use<Log>().warn(kTag, "check_init failed, decode pack_config failed");
  }
  initialised_ = true;
}

void PredownloadRes::start_download(Callback cb) {
  check_init();
  if (!key_) {
    use<Log>().warn(kTag, "start_download failed, res_key is nil");
    use<HostCalls>().answer_later(
        std::move(cb), {false, RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID, "res key not valid:"});
    return;
  }
  GameResFacade& facade = use<GameResFacade>();
  use<Log>().info(kTag, "using version: ",
                  facade.get_res_state(
                      *key_)[INFO_TYPE_KEY::TYPE_USING_RES_INFO][USING_RES_STATE_INFO_KEY::VERSION_NAME]);
  const Value res_info =
      map({{"res_key", *key_},
           {"res_save_base_path", save_path_},
           {"res_save_storage_type", storage_type_},
           {"engine_handler", map({{"on_res_apply", Callback([](const Value&, const Value&, const Value&,
                                                                Callback applied) { applied(true); })}})}});
  const Value opts = map({{"progress_update_interval_sec", 1}, {"foreground_notification_enabled", true}});
  const Value listeners =
      map({{"on_confirm_res_update", Callback([this](const Value&, const Value& state, Callback confirm) {
              const Value info = state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE];
              update_info_exists_ = info[UPDATE_INFO_KEY::HAS_NEW_UPDATE].is_true();
              use<Log>().info(kTag, "update version: ", info[UPDATE_INFO_KEY::VERSION_NAME]);
              confirm(true);
            })},
           {"on_res_download_state_change_listener",
            Callback([this](const Value&, const Value& state, const Value& details) {
              use<Log>().info(kTag, "download state: ", state,
                              state == "complete" ? details["version"] : Value());
            })},
           {"on_res_download_progress_change_listener", Callback([this](const Value&, const Value& progress) {
              use<Log>().debug(kTag, "percent:", progress["percent"], " total_size:", progress["total_size"],
                               " downloading_size:", progress["downloading_size"],
                               " total_count:", progress["total_count"],
                               " finish_count:", progress["finish_count"],
                               " last:", progress["last_finish_item"]["to"]);
            })},
           {"on_res_update_complete", Callback([this, cb](Args result) {
              if (!result[0].truthy()) {
                cb(false, result[1], result[2]);
                return;
              }
              cb(true, update_info_exists_, result[1]);
            })}});
  facade.check_and_update(res_info, opts, listeners);
}

Value PredownloadRes::get_res_state() {
  check_init();
  const auto key = preload_res_key();
  if (!key) return {};
  const Value state = use<GameResFacade>().get_res_state(*key);
  if (!state.is_table()) return state;
  if (!state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE].is_table())
    state.set(INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE, map());
  state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE].set("update_info_exists", update_info_exists_);
  return state;
}

void PredownloadRes::describe(Exports& exports) {
  exports.constant("RES_KEY_PREFIX", kKeyPrefix);
  exports.function("set_env", &PredownloadRes::set_env);
  exports.function("check_init", &PredownloadRes::check_init);
  exports.function("start_download", &PredownloadRes::start_download);
  exports.function("get_res_state", &PredownloadRes::get_res_state);
}

}  // namespace vuvodez
