// The callers who wait for one request that is already in flight. Keep a map of these for requests by key.
#pragma once

#include <vector>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Waiters {
 public:
  // True for the first waiter, who starts the request.
  bool add(Callback callback);
  bool empty() const { return callbacks_.empty(); }

  // Takes the list before it calls anybody, so a waiter that asks again starts a new request.
  void answer(Args results);

 private:
  std::vector<Callback> callbacks_;
};

}  // namespace vuvodez
