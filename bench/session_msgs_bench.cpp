// Adding messages to one session's list, in ascending batches of 50, at two list sizes. Every round merges
// the same number of messages, each a record of its own, into one long session or into as many short ones as
// that takes; the two sizes run in alternating rounds on a heap that the rounds before have warmed, so that
// both meet the same machine and their ratio is the growth of the cost of a message.
#include <vector>

#include "bench/measure.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/text.h"

namespace vuvodez::bench {
namespace {

constexpr int kBatch = 50;
constexpr int kMessagesPerRound = 10000;
constexpr int kWarmingRounds = 3;

// One round: kMessagesPerRound messages merged into sessions of `messages` each, from new models.
class SessionRound {
 public:
  explicit SessionRound(int messages) : batches_(static_cast<size_t>(kMessagesPerRound / messages)) {
    for (std::vector<Value>& own : batches_) {
      for (int first = 0; first < messages; first += kBatch) {
        Value batch = list();
        for (int i = first; i < std::min(first + kBatch, messages); ++i) {
          batch.push(map({{"msg_id", concat(10000000 + i)}, {"reader_status", MSG_STATUS::server_received}}));
        }
        own.push_back(batch);
      }
    }
  }

  void operator()() const {
    for (const std::vector<Value>& own : batches_) {
      SessionMsgModel model("p1:p2");
      for (const Value& batch : own) model.merge_msgs(batch);
      const size_t read = model.find_idx_from_back(
          [](const Value& msg) { return msg["reader_status"] == MSG_STATUS::user_received; });
      benchmark::DoNotOptimize(model.count() - read);
    }
  }

 private:
  std::vector<std::vector<Value>> batches_;
};

// "ratio" is the time of a round into sessions of 10,000 messages over one into sessions of 100.
void session_messages(benchmark::State& state) {
  const SessionRound long_sessions(10000), short_sessions(100);
  for (int i = 0; i < kWarmingRounds; ++i) {
    long_sessions();
    short_sessions();
  }
  state.counters["ratio"] = paired_ratio(state, long_sessions, 1, short_sessions, 1);
}
BENCHMARK(session_messages)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
