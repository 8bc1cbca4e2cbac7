// Builds a Value from the events of a parser. Private to the two codecs.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez::detail {

// Values wait on one stack until their table closes, so each table is allocated once, at its final size.
class ValueBuilder {
 public:
  // Whether the records of a list share the texts of their keys: worth it for text formats, whose keys repeat
  // in every record.
  enum class Keys { kShared, kOwn };

  explicit ValueBuilder(Keys keys = Keys::kShared);

  void add(Value value) { stack_.push_back(std::move(value)); }
  // Like `add`, for bytes that stay where they are until their table closes or the result is read: the texts
  // of a table then share one allocation with it.
  void add_text(std::string_view text) {
    texts_.push_back({stack_.size(), text});
    stack_.emplace_back();
  }
  // Like `add`, but with shared keys the records of a list share the texts of their keys.
  void add_key(std::string_view key);

  // False beyond kMaxDepth.
  bool open();
  void close_list();
  // Takes the values since `open` as keys and values in turn. False for a key that a map cannot have.
  bool close_map();
  // Like close_map for keys that are each the place in `fields` of the field they name, or -1, without
  // making the map: each field gets the value that the map would hold under its name (the last one given),
  // and the rest are dropped.
  void close_fields(std::span<Value> fields);

  // The last value added, taken off the stack; not for a text given to `add_text`.
  Value take() {
    Value last = std::move(stack_.back());
    stack_.pop_back();
    return last;
  }
  // Ends what `open` began when its values were all taken.
  void close_empty() { starts_.pop_back(); }

  Value result() const;
  // Drops what was built, for the next document; the recent keys stay.
  void reset();

 private:
  struct WaitingText {
    size_t place;  // On the stack.
    std::string_view bytes;
  };

  // The value of a field that `close_fields` hands out.
  Value field_text(std::string_view text);
  // A new table for the values from stack place `first` on, with their waiting texts made.
  Value new_table(size_t first, bool list);

  std::vector<Value> stack_;
  std::vector<WaitingText> texts_;
  std::vector<size_t> starts_;
  struct RecentTexts {
    std::array<Value, 64> keys;
    std::array<Value, 16> fields;
  };
  // Only with shared keys.
  std::optional<RecentTexts> recent_keys_;
};

}  // namespace vuvodez::detail
