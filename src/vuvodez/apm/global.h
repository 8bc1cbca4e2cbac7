// The enumerations and the process-wide flags that every part of the monitoring package reads.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

enum class MetricTypeEnum { NoneType = 0, CounterType = 1, GaugeType = 2, AggregateType = 3 };
enum class OpEnum { GE = 0, GT = 1, LE = 2, LT = 3, EQ = 4, NE = 5 };

inline constexpr std::string_view namespace_api_stats = "api";
inline constexpr std::string_view namespace_apm_stats = "apm";
inline constexpr std::string_view namespace_app_stats = "app";
inline constexpr std::string_view namespace_eng_stats = "eng";
inline constexpr std::string_view namespace_rpc_stats = "rpc";

// Between a label key and its value, and between one pair and the next, in a series name.
inline constexpr std::string_view labels_kv_concate_str = "#$#";
inline constexpr std::string_view labels_kvpair_concate_str = "|";

// TODO(apm): the initialised and disable-debug-stack flags and the other enumerations of the package.
class ApmGlobal final : public Module {
 public:
  using Module::Module;

  // A value that is not a boolean leaves the flag as it was.
  void set_is_old_unity_project(const Value& on) {
    if (on.is_bool()) is_old_unity_project_ = on.is_true();
  }
  bool is_old_unity_project() const { return is_old_unity_project_; }

 private:
  bool is_old_unity_project_ = false;
};

}  // namespace vuvodez
