#include "vuvodez/apm/common/container/queue.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

const Value& checked(const Value& queue) {
  require(queue.is_map() && queue["queue"].is_table(), "expect a queue");
  return queue;
}

int64_t head_of(const Value& queue) { return queue["head"].integer_or(0); }
int64_t tail_of(const Value& queue) { return queue["tail"].integer_or(-1); }

}  // namespace

void describe_apm_queue(Sdk&, Exports& exports) {
  exports.function("create", [] { return map({{"queue", map()}, {"head", 0}, {"tail", -1}}); });
  exports.function("enqueue", [](const Value& queue, const Value& element) {
    const int64_t tail = tail_of(checked(queue)) + 1;
    queue.set("tail", tail);
    queue["queue"].put(tail, element);
  });
  exports.function("dequeue", [](const Value& queue) -> Value {
    const int64_t head = head_of(checked(queue));
    const int64_t tail = tail_of(queue);
    if (tail < head) return {};
    const Value slots = queue["queue"];
    const Value first = slots.get(head);
    slots.put(head, {});
    const bool is_empty = head + 1 > tail;
    queue.set("head", is_empty ? 0 : head + 1);
    if (is_empty) queue.set("tail", -1);
    return first;
  });
  exports.function("get_item", [](const Value& queue, int64_t index) -> Value {
    require(index > 0, "queue index must be above 0");
    const int64_t at = head_of(checked(queue)) + index - 1;
    return at <= tail_of(queue) ? queue["queue"].get(at) : Value();
  });
  exports.function("qsize", [](const Value& queue) { return tail_of(checked(queue)) - head_of(queue) + 1; });
}

}  // namespace vuvodez
