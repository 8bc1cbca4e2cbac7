// `http_download_stat`: the download log gate that every model and task asks before it builds log text, and
// the statistics events of the downloads.
#pragma once

#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/res/model/model_base.h"

namespace vuvodez {

class HttpDownloadStat final : public Module {
 public:
  using Module::Module;

  // A level at or above WARN also silences the state machines' own lines; a value that is not a number
  // opens the gate to every line.
  void set_log_level(const Value& level);
  bool is_log_allow_with_level(int level) const { return !level_ || *level_ <= level; }
  template <class... Parts>
  void log_debug(std::string_view tag, const Parts&... parts) {
    if (is_log_allow_with_level(INNER_LOG_LEVEL::DEBUG)) use<Log>().debug(tag, parts...);
  }
  template <class... Parts>
  void log_warn(std::string_view tag, const Parts&... parts) {
    if (is_log_allow_with_level(INNER_LOG_LEVEL::WARN)) use<Log>().warn(tag, parts...);
  }

  // One state event of a single-file task; while downloading only at whole tens of percent.
  void stat_download_state(const Value& state, const Value& retry_times, const Value& limit_speed);
  void stat_multi_download_state(const Value& state, const Value& model_name);
  void stat_action(const Value& action, const Value& action_type, const Value& result, const Value& params);
  // A map as the first extra argument is the parameters; otherwise the first two are code and msg.
  void stat_action_fail(const Value& action, const Value& action_type, const Value& code_or_params,
                        const Value& msg = {});
  void stat_action_unimportant(const Value& action, const Value& action_type, const Value& result,
                               const Value& params);

  void describe(Exports& exports) override;

 private:
  std::optional<double> level_ = INNER_LOG_LEVEL::DEBUG;
};

}  // namespace vuvodez
