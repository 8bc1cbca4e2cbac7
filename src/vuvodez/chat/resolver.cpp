/*
 * Runs host-name lookups through the host's resolver and reports each one to a callback. request
 * starts a lookup and stores it in pending_, and nothing further happens until wait is called,
 * which polls each stored lookup, ages it and ends it with a result or a timeout. cancel_all drops
 * what is left. load must run first, since it decides whether the host has the resolver at all.
 */
#include "vuvodez/chat/resolver.h"

#include "vuvodez/chat/chat_log.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/api_log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#resolve";
constexpr std::string_view kRequest = "resolve.request";

}  // namespace

void Resolver::load() {
  available_ = host().has(kRequest);
  if (available_) host().call("resolve.init");
}

void Resolver::request(const Value& hostname, std::optional<double> timeout, Done cb) {
  // A missing resolver, an empty name or an empty callback ends the request silently; the refusals
  // below do call back.
  if (!available_ || !hostname.has_text() || !cb) return;
  ApiLog& log = use<ApiLog>();
  if (pending_.size() > MAX_LIMIT_RESOLVE_COUNT) {
    cb(false, "resolve request max limit at onetime");
    log.warn(use<ChatLogUtil>().header(), kTag, "resolve_request_max_limit");
    return;
  }
  Value handle;
  try {
    handle = host().call(kRequest, hostname, Value()).first();
  } catch (const std::exception& error) {
    cb(false, "resolve request failed");
    log.warn(use<ChatLogUtil>().header(), kTag, "resolve_request_failed", map({{"error", error.what()}}));
    return;
  }
  // Stored only once the host has given a handle, so a failed start leaves nothing to poll. Keys
  // only grow, so a lookup added by a callback never takes a key that wait is still walking.
  pending_.emplace(++next_key_, Lookup{.cb = std::move(cb),
                                       .hostname = hostname.text(),
                                       .timeout = timeout.value_or(kDefaultTimeout),
                                       .handle = handle});
}

void Resolver::wait(double seconds) {
  // Callbacks may request again; walk the keys that are pending now.
  std::vector<int64_t> keys;
  for (const auto& [key, lookup] : pending_) keys.push_back(key);
  for (const int64_t key : keys) {
    // Looked up afresh each time, because an earlier callback may have called cancel_all and
    // removed the entry.
    const auto found = pending_.find(key);
    if (found == pending_.end()) continue;
    Lookup& lookup = found->second;
    // The age grows before the poll, but the timeout is tested after it, so a result that is ready
    // in the last round still wins. With the default of 10, three calls of wait(4) give 4, 8 and
    // 12, and the third cancels a lookup that is still running.
    lookup.time += seconds;
    try {
      const Values result = host().call("resolve.request_wait", lookup.handle);
      const Done cb = std::move(lookup.cb);
      pending_.erase(found);
      // An empty table is an empty list, however the host wrote it.
      const Value& addresses = result[1];
      cb(addresses.is_list() || (addresses.is_table() && addresses.empty()), addresses);
      continue;
    } catch (const std::exception& error) {
      use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "resolve_request_wait_failed",
                         map({{"error", error.what()}}));
    }
    if (lookup.time < lookup.timeout) continue;
    try {
      host().call("resolve.request_cancel", lookup.handle);
    } catch (const std::exception& error) {
      use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "resolve_request_cancel_failed",
                         map({{"error", error.what()}}));
    }
    const Done cb = std::move(lookup.cb);
    // The callback and the text are taken out before the erase, because lookup refers to the entry
    // that the erase destroys.
    const std::string text = concat("resolve request timeout limit:", Value(lookup.timeout), " ret:", "nil");
    pending_.erase(found);
    cb(false, text);
  }
}

void Resolver::cancel_all() {
  for (const auto& [key, lookup] : pending_) {
    try {
      // A cancel that fails is logged and the loop goes on. The callbacks are dropped without
      // being called.
      host().call("resolve.request_cancel", lookup.handle);
    } catch (const std::exception& error) {
      use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "resolve_cancel_all_failed",
                         map({{"error", error.what()}}));
    }
  }
  pending_.clear();
  use<ApiLog>().debug(use<ChatLogUtil>().header(), kTag, "cancel_all", "cancel_all");
}

void Resolver::describe(Exports& exports) {
  exports.function("request", [this](const Value& hostname, std::optional<double> timeout, Callback cb) {
    if (!cb) return;
    request(hostname, timeout, [cb](bool ok, const Value& data) { cb(ok, data); });
  });
  // Without an argument the lookups are polled but do not age.
  exports.function("wait", [this](std::optional<double> seconds) { wait(seconds.value_or(0)); });
  exports.function("cancel_all", &Resolver::cancel_all);
}

}  // namespace vuvodez
