// Reads a paged friend list to its end: each page carries the mark of the one before, and the list is
// complete at an empty page, or at a page that brings no new mark. One cursor per list call.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/friend/friends.h"

namespace vuvodez {

class FriendSimpleCursor {
 public:
  // An Error without a kind or a list field.
  FriendSimpleCursor(Friends& friends, const Value& type, const Value& list_field_name,
                     const Value& state = {});

  // One page: cb(true, reply body) or cb(false, code, message).
  void load(Callback cb);
  // Every page, then the items filled with player information in the scene (else "friend"):
  // cb(true, list), cb(false, -1, "") for a failed page, cb(false, -1, "get player info fail").
  void load_all(Callback cb, std::string_view scene);

 private:
  struct State;
  static void request_page(const std::shared_ptr<State>& state, Friends::Reply on_reply);
  static void next_page(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace vuvodez
