// The package's first-in-first-out queue, without a capacity. Not the runtime's ring queue: its indexes
// run on from `head` to `tail` and start again at 0 and -1 whenever it empties.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "vuvodez/core/error.h"

namespace vuvodez {

class Sdk;
class Exports;
// The bridge's view: the queue is the caller's value {queue, head, tail}, and `create`, `enqueue`,
// `dequeue`, `get_item` and `qsize` work on it as the typed queue works on its own room.
void describe_apm_queue(Sdk& sdk, Exports& exports);

template <class T>
class Fifo {
 public:
  void enqueue(T element) {
    items_.push_back(std::move(element));
    ++tail_;
  }
  // Nothing when empty.
  std::optional<T> dequeue() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> first(std::move(items_.front()));
    items_.pop_front();
    ++head_;
    if (items_.empty()) head_ = 0, tail_ = -1;
    return first;
  }
  // The element at position `index` from the front, counted from 1; nothing past the end.
  const T* get_item(int64_t index) const {
    require(index > 0, "queue index must be above 0");
    return static_cast<uint64_t>(index) <= items_.size() ? &items_[index - 1] : nullptr;
  }
  int64_t qsize() const { return tail_ - head_ + 1; }
  int64_t head() const { return head_; }
  int64_t tail() const { return tail_; }

 private:
  std::deque<T> items_;
  int64_t head_ = 0;
  int64_t tail_ = -1;
};

}  // namespace vuvodez
