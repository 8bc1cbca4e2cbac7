// The SDK's one exception type: an argument error or a broken assertion. The bridges and the topic bus catch
// it. Bad data from a peer is not an Error; it takes the operation's failure path.
#pragma once

#include <stdexcept>
#include <string_view>

namespace vuvodez {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(std::string_view message);

inline void require(bool condition, std::string_view message) {
  if (!condition) fail(message);
}

}  // namespace vuvodez
