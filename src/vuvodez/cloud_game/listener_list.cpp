/*
 * Adding appends in place and ignores empty or already listed callbacks; removing swaps in a
 * filtered copy, so a vector held elsewhere keeps its entries.
 */
#include "vuvodez/cloud_game/listener_list.h"

#include <algorithm>

namespace vuvodez {

void ListenerList::add(const Callback& listener) {
  if (!listener) return;
  if (std::find(listeners_->begin(), listeners_->end(), listener) != listeners_->end()) return;
  listeners_->push_back(listener);
}

void ListenerList::remove(const Callback& listener) {
  auto kept = std::make_shared<std::vector<Callback>>();
  for (const Callback& each : *listeners_) {
    if (!(each == listener)) kept->push_back(each);
  }
  listeners_ = kept;
}

}  // namespace vuvodez
