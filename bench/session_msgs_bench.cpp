// Adding messages to one session's list, in ascending batches of 50, at two list sizes.
#include "bench/measure.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/text.h"

namespace vuvodez::bench {
namespace {

constexpr int kBatch = 50;

void session_messages(benchmark::State& state) {
  const auto total = static_cast<int>(state.range(0));
  std::vector<Value> batches;
  for (int first = 0; first < total; first += kBatch) {
    Value batch = list();
    for (int i = first; i < std::min(first + kBatch, total); ++i) {
      batch.push(map({{"msg_id", concat(10000000 + i)}, {"reader_status", MSG_STATUS::server_received}}));
    }
    batches.push_back(batch);
  }
  size_t unread = 0;
  for (auto _ : state) {
    SessionMsgModel model("p1:p2");
    for (const Value& batch : batches) model.merge_msgs(batch);
    const size_t read = model.find_idx_from_back(
        [](const Value& msg) { return msg["reader_status"] == MSG_STATUS::user_received; });
    unread = model.count() - read;
    benchmark::DoNotOptimize(unread);
  }
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(total),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(session_messages)->Arg(100)->Arg(10000)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
