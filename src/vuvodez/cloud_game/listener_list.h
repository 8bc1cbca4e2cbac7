// An ordered list of listeners in which a function stands once. A listener added during a notification is
// called in it, and one removed during a notification is still called in it.
#pragma once

#include <memory>
#include <vector>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class ListenerList {
 public:
  void add(const Callback& listener);
  // Builds a new list, so that a running notification goes on over the old one.
  void remove(const Callback& listener);
  template <class... A>
  void notify(const A&... args) const {
    if (!listeners_->empty()) notify_each(args...);
  }

 private:
  // Out of line, so that a notification to nobody costs its caller one test.
  template <class... A>
  [[gnu::noinline]] void notify_each(const A&... args) const {
    const std::shared_ptr<std::vector<Callback>> listeners = listeners_;
    for (size_t i = 0; i < listeners->size(); ++i) (*listeners)[i](args...);
  }

  std::shared_ptr<std::vector<Callback>> listeners_ = std::make_shared<std::vector<Callback>>();
};

}  // namespace vuvodez
