#include "vuvodez/apm/stats/call_stats.h"

#include <optional>
#include <string>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/stats/common.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kApiTag = "apm_api_stats";
constexpr std::string_view kRpcTag = "apm_rpc_stats";

// A label is a text, a number or a flag; a table or a function would enter its series as the text of its
// address.
bool is_label(const Value& value) { return value.is_text() || value.is_number() || value.is_bool(); }

// Absent, "", or no label at all.
bool is_blank(const Value& value) { return !is_label(value) || value == ""; }

// The longest cost in milliseconds that a call may report: sums of such costs stay finite, and each figure
// written with "%.2f" stays whole and short (an infinite one would spoil the JSON text of its whole batch).
constexpr double kLongestCostMs = 1e15;

bool is_cost(const Value& cost) {
  const double ms = cost.number_or(-1);
  return ms >= 0 && ms <= kLongestCostMs;
}

// Whether reports reach the group: after `init`, while the module is on and the package runs.
bool is_open(Sdk& sdk, const Stats* stats, const AggregateGroup* group) {
  if (stats && !stats->is_enabled()) return false;
  return group && sdk.use<Apm>().is_initialized();
}

void set_caller(const Value& labels, const Value& caller_module) {
  if (is_label(caller_module)) labels.set("cm", caller_module);
}

}  // namespace

void ApiStats::load() { invalid_ = use<SelfStats>().new_counter("invalid_report_api_count", true); }

void ApiStats::init() {
  if (group_) return;  // Once: a second start would drop the series that the group holds.
  stats_ = use<StatsRegistry>().new_stats("api_stats", namespace_api_stats);
  group_ = use<Metrics>().new_aggregate_group("api_agg_group");
  if (stats_) stats_->set_calc_func([this] { return use<StatsCommon>().get_stats(group_.get()); });
}

void ApiStats::count_platform_api_call(const Value& server, const Value& api, const Value& response_code,
                                       const Value& cost_ms, const Value& request_method,
                                       const Value& caller_module) {
  if (!is_open(sdk(), stats_.get(), group_.get())) return;
  const auto refuse = [&](std::string_view prefix, std::string_view error) {
    use<Log>().debug(kApiTag, prefix, error);
    if (invalid_) invalid_->inc();
  };
  constexpr std::string_view kParam = "illegal report_api_call param,err:";
  if (is_blank(server)) return refuse(kParam, "invalid server");
  if (is_blank(api)) return refuse(kParam, "invalid api");
  if (is_blank(response_code)) return refuse(kParam, "invalid response_code");
  if (!is_cost(cost_ms)) return refuse(kParam, "invalid cost");
  const int64_t method = request_method.is_number() ? request_method.integer_or(0) : 0;
  if (method < HTTP_METHOD_GET || method > HTTP_METHOD_PUT) return refuse(kParam, "invalid request_method");
  const auto [path, error] = use<StatsCommon>().apply_pattern(to_text(api));
  if (error) return refuse("illegal report_api_call param,api:", *error);
  const Value labels = map({{"srv", server}, {"api", path}, {"rc", response_code}, {"rm", method}});
  set_caller(labels, caller_module);
  group_->update(cost_ms.number_or(0), labels);
}

void ApiStats::describe(Exports& exports) {
  exports.constant("HTTP_METHOD_GET", HTTP_METHOD_GET);
  exports.constant("HTTP_METHOD_POST", HTTP_METHOD_POST);
  exports.constant("HTTP_METHOD_PATCH", HTTP_METHOD_PATCH);
  exports.constant("HTTP_METHOD_DELETE", HTTP_METHOD_DELETE);
  exports.constant("HTTP_METHOD_PUT", HTTP_METHOD_PUT);
  exports.function("init", &ApiStats::init);
  exports.function("count_platform_api_call", &ApiStats::count_platform_api_call);
}

void RpcStats::load() { invalid_ = use<SelfStats>().new_counter("invalid_report_rpc_count", true); }

void RpcStats::init() {
  if (group_) return;  // Once: a second start would drop the series that the group holds.
  stats_ = use<StatsRegistry>().new_stats("rpc_stats", namespace_rpc_stats);
  group_ = use<Metrics>().new_aggregate_group("rpc_agg_group");
  if (stats_) stats_->set_calc_func([this] { return use<StatsCommon>().get_stats(group_.get()); });
}

void RpcStats::count_game_rpc_call(const Value& service, const Value& succ, const Value& response_code,
                                   const Value& cost_ms, const Value& caller_module) {
  if (!is_open(sdk(), stats_.get(), group_.get())) return;
  const auto refuse = [&](std::string_view prefix, std::string_view error) {
    use<Log>().debug(kRpcTag, prefix, error);
    if (invalid_) invalid_->inc();
  };
  constexpr std::string_view kParam = "illegal count_game_rpc_call param,err:";
  if (is_blank(service)) return refuse(kParam, "invalid service");
  if (!succ.is_bool()) return refuse(kParam, "invalid succ");
  if (!(response_code.is_number() || response_code.is_text()) || response_code == "") {
    return refuse(kParam, "invalid response_code");
  }
  if (!is_cost(cost_ms)) return refuse(kParam, "invalid cost_ms");
  const auto [name, error] = use<StatsCommon>().apply_pattern(to_text(service));
  if (error) return refuse("illegal count_game_rpc_call param.service,err:", *error);
  const Value labels = map({{"svc", name}, {"succ", succ.is_true() ? 1 : 0}, {"rc", to_text(response_code)}});
  set_caller(labels, caller_module);
  group_->update(cost_ms.number_or(0), labels);
}

void RpcStats::describe(Exports& exports) {
  exports.constant("RESPONSE_CODE_SUCC_FOR_RPC_CALL", RESPONSE_CODE_SUCC_FOR_RPC_CALL);
  exports.function("init", &RpcStats::init);
  exports.function("count_game_rpc_call", &RpcStats::count_game_rpc_call);
}

}  // namespace vuvodez
