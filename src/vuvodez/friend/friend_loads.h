// The requests of the friend client that concurrent callers join, each with its own callers: a reply
// answers the callers of its own request alone.
#pragma once

#include <utility>
#include <vector>

#include "vuvodez/core/waiters.h"
#include "vuvodez/friend/friends.h"

namespace vuvodez {

// Callers of a later role generation do not join a request of an earlier one.
struct Friends::IdLoad {
  explicit IdLoad(Generation::Mark role) : role(std::move(role)) {}
  bool joinable() const { return !waiters.empty() && role.is_current(); }
  Waiters waiters;
  Generation::Mark role;
};

struct Friends::ChannelFetch {
  explicit ChannelFetch(Generation::Mark role) : role(std::move(role)) {}
  bool joinable() const { return !waiters.empty() && role.is_current(); }
  std::vector<std::pair<Callback, Callback>> waiters;  // {on success, on failure}
  Generation::Mark role;
};

struct Friends::ChannelRefresh {
  explicit ChannelRefresh(Generation::Mark role) : role(std::move(role)) {}
  bool joinable() const { return !waiters.empty() && role.is_current(); }
  Waiters waiters;
  Generation::Mark role;
};

}  // namespace vuvodez
