// Adding messages to one session's list, in ascending batches of 50, at two list sizes. Every round merges
// the same number of messages, each a record of its own, into one long session or into as many short ones as
// that takes: both sizes are timed over turns of the same length and as many records to read, on a heap that
// the rounds before have warmed.
#include "bench/measure.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/text.h"

namespace vuvodez::bench {
namespace {

constexpr int kBatch = 50;
constexpr int kMessagesPerRound = 10000;
constexpr int kWarmingRounds = 3;

void session_messages(benchmark::State& state) {
  const auto total = static_cast<int>(state.range(0));
  const int sessions = kMessagesPerRound / total;
  std::vector<std::vector<Value>> batches(static_cast<size_t>(sessions));
  for (std::vector<Value>& own : batches) {
    for (int first = 0; first < total; first += kBatch) {
      Value batch = list();
      for (int i = first; i < std::min(first + kBatch, total); ++i) {
        batch.push(map({{"msg_id", concat(10000000 + i)}, {"reader_status", MSG_STATUS::server_received}}));
      }
      own.push_back(batch);
    }
  }
  const auto round = [&] {
    for (const std::vector<Value>& own : batches) {
      SessionMsgModel model("p1:p2");
      for (const Value& batch : own) model.merge_msgs(batch);
      const size_t read = model.find_idx_from_back(
          [](const Value& msg) { return msg["reader_status"] == MSG_STATUS::user_received; });
      benchmark::DoNotOptimize(model.count() - read);
    }
  };
  for (int i = 0; i < kWarmingRounds; ++i) round();
  for (auto _ : state) round();
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(sessions * total),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(session_messages)->Arg(100)->Arg(10000)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
