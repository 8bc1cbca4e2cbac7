#include "vuvodez/res/model/download_stat.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/state_machine.h"

namespace vuvodez {

namespace {
constexpr std::string_view kAction = "mivo_http_download";
constexpr int kStatPercentStep = 10;
}  // namespace

void HttpDownloadStat::set_log_level(const Value& level) {
  level_ = level.number();
  use<StateMachineLog>().set_global_log_enable(!level_ || *level_ < INNER_LOG_LEVEL::WARN);
}

void HttpDownloadStat::stat_download_state(const Value& state, const Value& retry_times,
                                           const Value& limit_speed) {
  if (state.is_nil()) return;
  const Value name = state["state"];
  const int64_t percent = state["percent"].integer_or(-1);
  if (name == "downloading" && percent >= 0 && percent % kStatPercentStep != 0) return;
  use<Stat>().stat_action(kAction, "download_state_changed", limit_speed,
                          map({{"url", state["url"]},
                               {"state", name},
                               {"tag", state["tag"]},
                               {"code", state["err_code"]},
                               {"msg", state["err_msg"]},
                               {"size", state["size"]},
                               {"downloading_size", state["recv_bytes"].or_else(0)},
                               {"duration", state["duration"]},
                               {"progress", state["percent"]},
                               {"retry_times", retry_times},
                               {"speed", state["speed"]}}));
}

void HttpDownloadStat::stat_multi_download_state(const Value& state, const Value& model_name) {
  if (state.is_nil()) return;
  const double size = state["downloading_size"].number_or(0), duration = state["duration"].number_or(0);
  const double speed = size > 0 && duration > 0 ? size / 1024 / duration : 0;
  use<Stat>().stat_action(kAction, "multi_download_state_changed", model_name,
                          map({{"state", state["state"]},
                               {"tag", state["tag"]},
                               {"code", state["err_code"]},
                               {"msg", state["err_msg"]},
                               {"size", state["total_size"]},
                               {"downloading_size", state["downloading_size"]},
                               {"duration", state["duration"]},
                               {"progress", state["percent"].or_else(0)},
                               {"speed", speed},
                               {"total_count", state["total_count"]},
                               {"finish_count", state["finish_count"]},
                               {"model_name", model_name}}));
}

void HttpDownloadStat::stat_action(const Value& action, const Value& action_type, const Value& result,
                                   const Value& params) {
  use<Stat>().stat_action(action, action_type, result, params.is_nil() ? map() : params);
}

void HttpDownloadStat::stat_action_fail(const Value& action, const Value& action_type,
                                        const Value& code_or_params, const Value& msg) {
  const Value params =
      code_or_params.is_map() ? code_or_params : map({{"code", code_or_params}, {"msg", msg}});
  use<Stat>().stat_action_fail(action, action_type, params);
}

void HttpDownloadStat::stat_action_unimportant(const Value& action, const Value& action_type,
                                               const Value& result, const Value& params) {
  use<Stat>().stat_action(action, action_type, result, params);
}

void HttpDownloadStat::describe(Exports& exports) {
  exports.constant("INNER_LOG_LEVEL", map({{"INFO", INNER_LOG_LEVEL::INFO},
                                           {"DEBUG", INNER_LOG_LEVEL::DEBUG},
                                           {"WARN", INNER_LOG_LEVEL::WARN},
                                           {"ERROR", INNER_LOG_LEVEL::ERROR}}));
  exports.function("set_log_level", &HttpDownloadStat::set_log_level);
  exports.function("is_log_allow_with_level", &HttpDownloadStat::is_log_allow_with_level);
  exports.function("log_debug", [this](std::string_view tag, std::string_view msg) {
    if (!msg.empty()) log_debug(tag, msg);
  });
  exports.function("log_warn", [this](std::string_view tag, std::string_view msg) {
    if (!msg.empty()) log_warn(tag, msg);
  });
  exports.function("stat_download_state", &HttpDownloadStat::stat_download_state);
  exports.function("stat_multi_download_state", &HttpDownloadStat::stat_multi_download_state);
  exports.function("stat_action", &HttpDownloadStat::stat_action);
  exports.function("stat_action_fail",
                   [this](const Value& action, const Value& action_type, const Value& code_or_params,
                          const Value& msg) { stat_action_fail(action, action_type, code_or_params, msg); });
  exports.function("stat_action_unimportant", &HttpDownloadStat::stat_action_unimportant);
}

}  // namespace vuvodez
