#include "vuvodez/friend/friend_cursor.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/friend/friends.h"

namespace vuvodez {

struct FriendSimpleCursor::State {
  Friends& friends;
  std::string type;
  std::string list_field_name;
  Value state;
  Value list = vuvodez::list();
  Value last_index_time;
  std::string scene;
  Callback done;
};

FriendSimpleCursor::FriendSimpleCursor(Friends& friends, const Value& type, const Value& list_field_name,
                                       const Value& state) {
  if (!type.is_text()) throw Error("simple_cursor type should be string");
  if (!list_field_name.is_text()) throw Error("list_field_name type should be string");
  state_ = std::make_shared<State>(State{friends, type.text(), list_field_name.text(), state});
}

void FriendSimpleCursor::load(Callback cb) {
  request_page(state_, [cb](const Value& status, const Value& body, const Generation::Mark&) {
    if (status == 200) {
      cb(true, body);
    } else {
      cb(false, body["code"].or_if_nil(status), body["message"].or_if_nil(""));
    }
  });
}

void FriendSimpleCursor::request_page(const std::shared_ptr<State>& state, Friends::Reply on_reply) {
  state->friends.friend_post(state->type,
                             map({{"state", state->state}, {"last_index_time", state->last_index_time}}),
                             std::move(on_reply));
}

void FriendSimpleCursor::load_all(Callback cb, std::string_view scene) {
  state_->scene = std::string(scene);
  state_->done = std::move(cb);
  next_page(state_);
}

void FriendSimpleCursor::next_page(const std::shared_ptr<State>& state) {
  request_page(state, [state](const Value& status, const Value& body, const Generation::Mark& sent_in) {
    // A page of a role that has left since ends the list: the next page would go out for another role.
    if (status != 200 || !sent_in.is_current()) {
      state->done(false, -1, "");
      return;
    }
    const Value sent = state->last_index_time;
    const Value mark = body["last_index_time"];
    state->last_index_time = mark;
    const Value page = body[state->list_field_name];
    const bool has_items = page.is_list() && !page.empty();
    if (has_items) {
      for (const Value& item : page.items()) state->list.push(item);
    }
    // A page without a mark, or with the one just sent, would only bring itself again.
    if (has_items && !mark.is_nil() && !deep_equal(mark, sent)) {
      next_page(state);
      return;
    }
    const std::string_view scene = state->friends.scene_or_friend(state->scene);
    state->friends.fill_player_infos(state->list, scene, [state](const Value& filled) {
      if (filled.truthy()) {
        state->done(true, state->list);
      } else {
        state->done(false, -1, "get player info fail");
      }
    });
  });
}

}  // namespace vuvodez
