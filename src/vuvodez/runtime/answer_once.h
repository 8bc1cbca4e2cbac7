// A callback that answers at most once: what an operation hands its caller when it promises one answer. The
// first answer goes through; a later one is dropped with a warning that names the operation. Copies share one
// state, so an answer through any copy counts for all of them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class AnswerOnce {
 public:
  AnswerOnce() = default;
  // `operation` names the call in the warning for a second answer.
  AnswerOnce(Sdk& sdk, std::string_view operation, Callback cb);

  template <class... A>
  void operator()(A&&... args) const {
    const std::array<Value, sizeof...(A)> values{detail::to_value(std::forward<A>(args))...};
    apply(Args(values.data(), values.size()));
  }
  void apply(Args args) const;

  // Whether an answer went through.
  bool answered() const;
  // Whether there is a callback to answer.
  explicit operator bool() const;

  // The same answer as a Callback, for a road that takes one; answers through it count as through this.
  Callback callback() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vuvodez
