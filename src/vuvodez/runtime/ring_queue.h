// A first-in-first-out queue of fixed capacity, for presenters that show one thing at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Sdk;

namespace detail {
// Runs one step of a traversal under protection and logs how it went.
void run_traversal_step(Sdk& sdk, const Callback& step);
}  // namespace detail

template <class T>
class RingQueue {
 public:
  static constexpr int kFullCode = -1;

  explicit RingQueue(size_t capacity) : slots_(capacity) {}

  bool isEmpty() const { return size_ == 0; }
  size_t size() const { return size_; }

  // A full queue drops the element, tells `error_cb(code, message)` and answers false.
  bool enqueue(T element, const Callback& error_cb = {}) {
    if (size_ == slots_.size()) {
      error_cb(kFullCode, "the queue is full");
      return false;
    }
    slot(size_++) = std::move(element);
    return true;
  }

  // The oldest element.
  std::optional<T> dequeue() {
    if (isEmpty()) return std::nullopt;
    std::optional<T> oldest = std::exchange(slot(0), std::nullopt);
    head_ = (head_ + 1) % slots_.size();
    --size_;
    return oldest;
  }

  // Takes the place of the oldest element for which `same(held, element)` holds, else goes to the end.
  template <class Compare>
  void replace(T element, Compare same) {
    for (size_t position = 0; position < size_; ++position) {
      if (!same(*slot(position), element)) continue;
      slot(position) = std::move(element);
      return;
    }
    enqueue(std::move(element));
  }

  // Calls `visit(element)`, oldest first, and logs each outcome. A failing call does not end the walk.
  template <class Visitor>
  void traverse(Sdk& sdk, const Visitor& visit) {
    size_t position = 0;
    const Callback step = [&] { return visit(*slot(position)); };
    for (; position < size_; ++position) detail::run_traversal_step(sdk, step);
  }

  void clear() {
    while (!isEmpty()) dequeue();
  }

 private:
  std::optional<T>& slot(size_t position) { return slots_[(head_ + position) % slots_.size()]; }

  std::vector<std::optional<T>> slots_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace vuvodez
