// The package's shared enumerations and constants, and the three flags that every part of it reads.
// The flags belong to one Sdk; a setter given anything but a boolean leaves its flag as it was.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The package version, carried by every record as a resource label.
inline constexpr std::string_view APM_VERSION = "v1.2.8";

enum class MetricType { kNone = 0, kCounter = 1, kGauge = 2, kAggregate = 3 };

// Levels of the structured logger: a record passes when its level is at or below the logger's.
enum class LoggerLevel { kCritical = 1, kError = 2, kWarning = 3, kInfo = 4, kDebug = 5 };

// Indexes the store queues and the reporters; the first four also index `report.buff_size`.
enum class DataType { kStats = 1, kEvent = 2, kLog = 3, kTrace = 4, kFile = 5 };

// Comparison of an abnormal-metric threshold with a figure.
enum class CompareOp { kGe = 0, kGt = 1, kLe = 2, kLt = 3, kEq = 4, kNe = 5 };

// The categories of queued records and of their encoding.
inline constexpr std::string_view APM_STATS = "apm_stats";
inline constexpr std::string_view API_STATS = "api_stats";
inline constexpr std::string_view RPC_STATS = "rpc_stats";
inline constexpr std::string_view APM_EVENT_STATS = "apm_event_stats";
inline constexpr std::string_view APM_EVENT_LOG = "apm_event_log";
inline constexpr std::string_view APM_LOG = "apm_log";
inline constexpr std::string_view APM_SPAN = "apm_span";

// Statuses of flamegraph task events and of upload replies.
namespace http_status {
inline constexpr int UNKOWN = -1;
inline constexpr int SUCC = 200;
inline constexpr int BAD_REQUST = 400;
inline constexpr int TOO_MANY_REQUEST = 429;
inline constexpr int INTERNAL_ERR = 500;
inline constexpr int BAD_GATEWAY = 502;
inline constexpr int SERVICE_UNAVAILABLE = 503;
inline constexpr int GATEWAY_TIMEOUT = 504;
}  // namespace http_status

// Namespaces of the built-in statistics; a namespace and "_" prefix each collected metric name.
inline constexpr std::string_view namespace_api_stats = "api";
inline constexpr std::string_view namespace_apm_stats = "apm";
inline constexpr std::string_view namespace_app_stats = "app";
inline constexpr std::string_view namespace_eng_stats = "eng";
inline constexpr std::string_view namespace_rpc_stats = "rpc";

// Series names join a label key to its value, and one pair to the next, with these.
inline constexpr std::string_view labels_kv_concate_str = "#$#";
inline constexpr std::string_view labels_kvpair_concate_str = "|";

class ApmGlobal final : public Module {
 public:
  using Module::Module;

  // On at the end of the start-up, off at the self-shutdown; never on again.
  bool is_dorix_sdk_initialized() const { return is_initialized_; }
  void set_dorix_sdk_initialized(const Value& on) { set(is_initialized_, on); }
  bool is_old_unity_project() const { return is_old_unity_project_; }
  void set_is_old_unity_project(const Value& on) { set(is_old_unity_project_, on); }
  // While on, the package's call-stack texts are empty.
  bool disable_debug_stack() const { return disable_debug_stack_; }
  void set_disable_debug_stack(const Value& on) { set(disable_debug_stack_, on); }

  void describe(Exports& exports) override;

 private:
  static void set(bool& flag, const Value& on) {
    if (on.is_bool()) flag = on.is_true();
  }

  bool is_initialized_ = false;
  bool is_old_unity_project_ = false;
  bool disable_debug_stack_ = false;
};

void describe_apm_version(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
