// The durations of calls, one series per label set: the SDK's and the game's HTTP calls to platform services
// ("api_stats"), and the game's remote calls to its own servers ("rpc_stats").
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class AggregateGroup;
class Counter;
class Stats;

inline constexpr int HTTP_METHOD_GET = 1;
inline constexpr int HTTP_METHOD_POST = 2;
inline constexpr int HTTP_METHOD_PATCH = 3;
inline constexpr int HTTP_METHOD_DELETE = 4;
inline constexpr int HTTP_METHOD_PUT = 5;
// The code that a game passes for a successful remote call.
inline constexpr int RESPONSE_CODE_SUCC_FOR_RPC_CALL = 0;

class ApiStats final : public Module {
 public:
  using Module::Module;

  void load() override;
  // Runs once.
  void init();
  // Ignored until `init` and while the package is not initialised; bad arguments are counted as refused.
  void count_platform_api_call(const Value& server, const Value& api, const Value& response_code,
                               const Value& cost_ms, const Value& request_method, const Value& caller_module);

  void describe(Exports& exports) override;

 private:
  std::shared_ptr<Stats> stats_;
  std::shared_ptr<AggregateGroup> group_;
  std::shared_ptr<Counter> invalid_;
};

class RpcStats final : public Module {
 public:
  using Module::Module;

  void load() override;
  // Runs once.
  void init();
  void count_game_rpc_call(const Value& service, const Value& succ, const Value& response_code,
                           const Value& cost_ms, const Value& caller_module);

  void describe(Exports& exports) override;

 private:
  std::shared_ptr<Stats> stats_;
  std::shared_ptr<AggregateGroup> group_;
  std::shared_ptr<Counter> invalid_;
};

}  // namespace vuvodez
