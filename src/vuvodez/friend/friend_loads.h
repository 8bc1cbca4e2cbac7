// The requests of the friend client that concurrent callers join, each with its own callers: a reply
// answers the callers of its own request alone.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "vuvodez/core/waiters.h"
#include "vuvodez/friend/friends.h"

namespace vuvodez {

// The role generation in which a joined request went out. A request still queued has none yet: it goes
// out for the next role that comes online, and takes that role's generation at its replay.
struct Friends::SentIn {
  explicit SentIn(std::optional<Generation::Mark> role) : role(std::move(role)) {}
  // Callers of a later role generation do not join a request of an earlier one.
  bool is_current() const { return !role || role->is_current(); }
  std::optional<Generation::Mark> role;
};

struct Friends::IdLoad : SentIn {
  using SentIn::SentIn;
  bool joinable() const { return !waiters.empty() && is_current(); }
  Waiters waiters;
};

struct Friends::ChannelFetch : SentIn {
  using SentIn::SentIn;
  bool joinable() const { return !waiters.empty() && is_current(); }
  std::vector<std::pair<Callback, Callback>> waiters;  // {on success, on failure}
};

struct Friends::ChannelRefresh : SentIn {
  using SentIn::SentIn;
  bool joinable() const { return !waiters.empty() && is_current(); }
  Waiters waiters;
};

}  // namespace vuvodez
