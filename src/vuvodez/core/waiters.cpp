/*
 * Queues callbacks and later passes one result to them all, in the order they were added.
 */
#include "vuvodez/core/waiters.h"

#include <utility>

namespace vuvodez {

bool Waiters::add(Callback callback) {
  callbacks_.push_back(std::move(callback));
  return callbacks_.size() == 1;
}

void Waiters::answer(Args results) {
  for (const Callback& callback : std::exchange(callbacks_, {})) callback.apply(results);
}

}  // namespace vuvodez
