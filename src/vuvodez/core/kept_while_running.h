// Keeps what is replaced while calls into its owner run, until the outermost of them returns: a hook or a
// machine that is running must not be freed under it.
#pragma once

#include <utility>
#include <vector>

namespace vuvodez {

template <class Held>
class KeptWhileRunning {
 public:
  // Marks one running call for as long as it lives.
  class Call {
   public:
    explicit Call(KeptWhileRunning& kept) : kept_(kept) { ++kept_.running_; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() {
      if (--kept_.running_ == 0 && !kept_.held_.empty()) kept_.held_.clear();
    }

   private:
    KeptWhileRunning& kept_;
  };

  // Takes what `slot` holds, about to be replaced, while a call runs; otherwise leaves it to the replacement.
  template <class Slot>
  void retire(Slot& slot) {
    if (running_ > 0 && slot) held_.push_back(std::move(slot));
  }

 private:
  int running_ = 0;
  std::vector<Held> held_;
};

}  // namespace vuvodez
