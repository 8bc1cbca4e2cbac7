/*
 * Keeps the messages of a session in two containers of the same records: a map for lookup by id
 * and an ascending array for ranges and binary search. A merge looks each message up in the map,
 * updates the record it finds or queues a new one, and puts the queue into the array in one pass
 * at the end. The array, the insertion and the message search share the order of compare_msgs, so
 * a change to it affects them together.
 */
#include "vuvodez/chat/object/session_msgs.h"

#include <algorithm>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat_msg_model";

bool has(const Value& msg, std::string_view field) { return !msg[field].is_nil(); }

// Must pick the key as merge_msgs does, or a deletion would miss the map entry.
Value key_of(const Value& msg) { return has(msg, "msg_id") ? msg["msg_id"] : msg["send_id"]; }

}  // namespace

int compare_ids(const Value& a, const Value& b) {
  if (a.is_nil() && b.is_nil()) return 0;
  if (a.is_text() && b.is_text()) {
    // The comparison gives any negative or positive number, so it is reduced to -1 or 1. Texts go
    // byte by byte: "10" comes before "9".
    const int order = a.text().compare(b.text());
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
  }
  if (a.is_number() && b.is_number()) {
    const double x = a.number_or(0), y = b.number_or(0);
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  throw Error("message ids of different kinds cannot be compared");
}

int compare_msgs(const Value& a, const Value& b) {
  const bool a_acknowledged = has(a, "msg_id"), b_acknowledged = has(b, "msg_id");
  if (a_acknowledged && b_acknowledged) return compare_ids(a["msg_id"], b["msg_id"]);
  if (!a_acknowledged && !b_acknowledged) return compare_ids(a["send_id"], b["send_id"]);
  return a_acknowledged ? -1 : 1;
}

SessionMsgModel::SessionMsgModel(Value session_id, Log* log)
    : session_id_(std::move(session_id)), log_(log) {}

Value SessionMsgModel::merge_msgs(const Value& new_msgs) {
  Value changed = list();
  std::vector<Value> queued;
  // The map is written inside this loop but the array only after it, so a second message with the
  // same key in one batch updates the first instead of being queued again.
  for (const Value& msg : new_msgs.items()) {
    Value key;
    Value old;
    if (has(msg, "msg_id")) {
      key = msg["msg_id"];
      old = mapped_msg_.get(key);
      if (old.is_nil() && has(msg, "send_id")) {
        // A local message that waited for its acknowledgement moves to its server id.
        old = mapped_msg_.get(msg["send_id"]);
        if (!old.is_nil()) mapped_msg_.put(msg["send_id"], Value());
      }
    } else if (has(msg, "send_id")) {
      key = msg["send_id"];
      old = mapped_msg_.get(key);
    } else {
      if (log_) log_->error(kTag, "should_not_be_here msg_id and send_id both nil");
      continue;
    }
    if (!is_table_key(key)) {
      if (log_) log_->error(kTag, "a message id that is no text or whole number is left out");
      continue;
    }
    Value stored;
    if (old.is_nil()) {
      stored = msg;
      queued.push_back(msg);
    } else {
      stored = update_old_msg(old, msg);
    }
    changed.push(stored);
    mapped_msg_.put(key, stored);
  }
  if (!queued.empty()) insert_from_back(queued);
  return changed;
}

// In place, from the back: only the messages greater than the smallest new one move.
void SessionMsgModel::insert_from_back(const std::vector<Value>& queued) {
  size_t held = count(), fresh = queued.size(), slot = held + fresh;
  // The pushes only lengthen the array; the loop then fills it from the highest slot down. With 1
  // and 3 held and 2 queued, 3 moves to slot 3, 2 goes to slot 2, and 1 stays where it is.
  for (const Value& msg : queued) sorted_msg_.push(msg);
  while (fresh > 0) {
    if (held == 0 || smaller(sorted_msg_.at(held - 1), queued[fresh - 1])) {
      sorted_msg_.put(static_cast<int64_t>(slot--), queued[--fresh]);
    } else {
      sorted_msg_.put(static_cast<int64_t>(slot--), sorted_msg_.at(--held));
    }
  }
}

Value SessionMsgModel::update_old_msg(const Value& old_msg, const Value& new_msg) {
  // Taken before the loop, which copies `msg_id` into the old record and would hide the change.
  const bool acknowledged = !has(old_msg, "msg_id") && has(new_msg, "msg_id");
  for (const auto& [field, value] : new_msg.entries()) old_msg.put(field, value);
  if (!acknowledged) return old_msg;
  // Acknowledged, a local message may belong further forward: it bubbles there.
  size_t at = find_idx_from_back([&](const Value& msg) { return msg["msg_id"] == old_msg["msg_id"]; });
  // Index 0 means that the record is not in the array, as when it is still queued by the running
  // merge; nothing moves then. With msg_id 1 and the local s1 and s2 held, s2 acknowledged as 2
  // passes s1 and stops behind 1.
  while (at > 1 && greater(sorted_msg_.at(at - 2), sorted_msg_.at(at - 1))) {
    const Value before = sorted_msg_.at(at - 2);
    sorted_msg_.put(static_cast<int64_t>(at - 1), sorted_msg_.at(at - 1));
    sorted_msg_.put(static_cast<int64_t>(at), before);
    --at;
  }
  return old_msg;
}

std::optional<size_t> SessionMsgModel::query_msg_idx(const Value& msg) const {
  return find_idx_binary([&msg](const Value& middle) { return compare_msgs(msg, middle); });
}

std::optional<size_t> SessionMsgModel::find_idx_binary(
    const std::function<int(const Value& msg)>& compare) const {
  int64_t lower = 1, upper = static_cast<int64_t>(count());
  while (lower <= upper) {
    const int64_t middle = (lower + upper) / 2;
    const int order = compare(sorted_msg_.at(static_cast<size_t>(middle - 1)));
    if (order == 0) return static_cast<size_t>(middle);
    if (order < 0) {
      upper = middle - 1;
    } else {
      lower = middle + 1;
    }
  }
  return std::nullopt;
}

size_t SessionMsgModel::find_idx_from_back(const std::function<bool(const Value& msg)>& predicate) const {
  for (size_t index = count(); index > 0; --index) {
    if (predicate(sorted_msg_.at(index - 1))) return index;
  }
  return 0;
}

size_t SessionMsgModel::find_insert_idx(const Value& msg) const {
  // Gives 1 for an empty array or when no record is smaller; beside an equal record it gives that
  // record's own index.
  return find_idx_from_back([&msg](const Value& stored) { return greater(msg, stored); }) + 1;
}

SessionMsgModel::Range SessionMsgModel::clamp(std::optional<int64_t> start,
                                              std::optional<int64_t> end) const {
  const auto size = static_cast<int64_t>(count());
  const int64_t first = std::max<int64_t>(start.value_or(1), 1);
  const int64_t last = std::min<int64_t>(end.value_or(size), size);
  // With 5 messages, -2 to 9 becomes 1 to 5, while a start of 7 leaves nothing and gives this
  // empty pair, over which a loop from first to last does not run.
  if (first > last) return {1, 0};
  return {static_cast<size_t>(first), static_cast<size_t>(last)};
}

Value SessionMsgModel::get_msg_by_range(std::optional<int64_t> start, std::optional<int64_t> end) const {
  const Range range = clamp(start, end);
  Value msgs = list();
  for (size_t index = range.first; index <= range.last; ++index) msgs.push(sorted_msg_.at(index - 1));
  return msgs;
}

Value SessionMsgModel::delete_msg_by_range(std::optional<int64_t> start, std::optional<int64_t> end) {
  const Range range = clamp(start, end);
  Value removed = list();
  if (range.first > range.last) return removed;
  for (size_t index = range.first; index <= range.last; ++index) {
    const Value msg = sorted_msg_.at(index - 1);
    removed.push(msg);
    mapped_msg_.put(key_of(msg), Value());
  }
  // The size is kept from before the removal, since count() falls while the end is cleared. Taking
  // 2 to 3 out of 5 gives a gap of 2: 4 and 5 move to 2 and 3, then slots 5 and 4 are cleared.
  const size_t size = count(), gap = range.last - range.first + 1;
  for (size_t index = range.last + 1; index <= size; ++index) {
    sorted_msg_.put(static_cast<int64_t>(index - gap), sorted_msg_.at(index - 1));
  }
  // Nil at the end shortens the array.
  for (size_t index = size; index > size - gap; --index)
    sorted_msg_.put(static_cast<int64_t>(index), Value());
  return removed;
}

}  // namespace vuvodez
