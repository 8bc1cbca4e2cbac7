// Builds a Value from the events of a parser. Private to the two codecs.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez::detail {

// Values wait on one stack until their table closes, so each table is allocated once, at its final size.
class ValueBuilder {
 public:
  ValueBuilder();

  void add(Value value) { stack_.push_back(std::move(value)); }
  // Like `add`, but the records of a list share the texts of their keys.
  void add_key(std::string_view key);

  // False beyond kMaxDepth.
  bool open();
  void close_list();
  // Takes the values since `open` as keys and values in turn. False for a key that a map cannot have.
  bool close_map();

  // The last value added, taken off the stack.
  Value take() {
    Value last = std::move(stack_.back());
    stack_.pop_back();
    return last;
  }
  // Ends what `open` began when its values were all taken.
  void close_empty() { starts_.pop_back(); }

  Value result() const { return stack_.size() == 1 ? stack_.front() : Value(); }
  // Drops what was built, for the next document; the recent keys stay.
  void reset();

 private:
  std::vector<Value> stack_;
  std::vector<size_t> starts_;
  std::array<Value, 64> recent_keys_;
};

}  // namespace vuvodez::detail
