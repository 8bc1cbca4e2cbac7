// The requests of the friend client that concurrent callers join, each with its own callers: a reply
// answers the callers of its own request alone.
#pragma once

#include <utility>
#include <vector>

#include "vuvodez/core/waiters.h"
#include "vuvodez/friend/friends.h"

namespace vuvodez {

struct Friends::IdLoad {
  Waiters waiters;
};

struct Friends::ChannelFetch {
  std::vector<std::pair<Callback, Callback>> waiters;  // {on success, on failure}
};

struct Friends::ChannelRefresh {
  Waiters waiters;
};

}  // namespace vuvodez
