// The messages of one chat session in message order, for the object chat model and for games that show a
// message list. A model holds each message once, in a map by its key (`msg_id`, else `send_id`) and in an
// ascending array; merging updates the stored records in place, so fields that the game sets on a record
// survive every later update of that message. Indexes count from 1; 0 means none.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

class Log;

// The values of a message's `reader_status`.
namespace MSG_STATUS {
inline constexpr int server_received = 0;
inline constexpr int user_received = 1;
inline constexpr int recall = 5;
inline constexpr int sending = 6;
inline constexpr int failed = 7;
}  // namespace MSG_STATUS

// 0 when equal, -1 when the first is less, else 1. Texts compare as bytes; two absent values are equal. An
// Error for ids of different kinds.
int compare_ids(const Value& a, const Value& b);
// The message order: acknowledged messages by `msg_id`, before every local one, which go by `send_id`.
int compare_msgs(const Value& a, const Value& b);
inline bool smaller(const Value& a, const Value& b) { return compare_msgs(a, b) < 0; }
inline bool greater(const Value& a, const Value& b) { return compare_msgs(a, b) > 0; }
inline bool is_the_same(const Value& a, const Value& b) { return compare_msgs(a, b) == 0; }

class SessionMsgModel {
 public:
  // The log hears of messages that have no id at all.
  explicit SessionMsgModel(Value session_id = {}, Log* log = nullptr);

  const Value& get_session_id() const { return session_id_; }
  // Merges a batch that is ascending in message order; gives the stored records added or changed, in the
  // order of the batch.
  Value merge_msgs(const Value& new_msgs);
  size_t count() const { return sorted_msg_.size(); }
  // The live containers.
  const Value& get_sorted_msg() const { return sorted_msg_; }
  const Value& get_mapped_msg() const { return mapped_msg_; }
  std::optional<size_t> query_msg_idx(const Value& msg) const;
  // An absent start is 1 and an absent end the count; both are clamped.
  Value get_msg_by_range(std::optional<int64_t> start, std::optional<int64_t> end) const;
  Value delete_msg_by_range(std::optional<int64_t> start, std::optional<int64_t> end);

  std::optional<size_t> find_idx_binary(const std::function<int(const Value& msg)>& compare) const;
  // The highest index whose message satisfies the predicate, or 0.
  size_t find_idx_from_back(const std::function<bool(const Value& msg)>& predicate) const;
  size_t find_insert_idx(const Value& msg) const;
  Value update_old_msg(const Value& old_msg, const Value& new_msg);

 private:
  struct Range {
    size_t first, last;  // From 1; empty when first > last.
  };
  Range clamp(std::optional<int64_t> start, std::optional<int64_t> end) const;
  void insert_from_back(const std::vector<Value>& queued);

  Value session_id_;
  Log* log_;
  Value mapped_msg_ = map();
  Value sorted_msg_ = list();
};

}  // namespace vuvodez
