// The latest orders whose outcome the game has heard: a later report of one of them is a repeat, which a
// host or a store may send.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vuvodez {

class SettledOrders {
 public:
  // Whether the key is among them; an empty one never is.
  bool contains(std::string_view key) const {
    return !key.empty() && std::find(keys_.begin(), keys_.end(), key) != keys_.end();
  }
  // Adds a key that is not empty, and forgets the oldest beyond as many as a session may repeat.
  void add(std::string key) {
    if (key.empty()) return;
    keys_.push_back(std::move(key));
    if (keys_.size() > kKept) keys_.pop_front();
  }

 private:
  static constexpr size_t kKept = 64;
  std::deque<std::string> keys_;
};

}  // namespace vuvodez
