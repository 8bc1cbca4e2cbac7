// What the bridges reach of the friend client.
#include "vuvodez/core/exports.h"
#include "vuvodez/friend/friends.h"

namespace vuvodez {

void Friends::describe(Exports& exports) {
  // Bridges may call this repeatedly: after the first run it only logs. Requests made before it
  // wait or are refused, depending on what `missing_component` finds.
  exports.function("init", &Friends::init);
  // Member pointers are bound directly, so the bridge's argument order is that of the C++
  // declaration: changing a parameter list changes the bridge interface too. The _v2 suffix tells
  // of the arguments; which service path is used is decided in `url_of`.
  exports.function("add_friend_apply_v2", &Friends::add_friend_apply_v2);
  exports.function("accept_friend_apply_v2", &Friends::accept_friend_apply_v2);
  exports.function("accept_friend_apply_batch_v2", &Friends::accept_friend_apply_batch_v2);
  exports.function("refuse_friend_apply_v2", &Friends::refuse_friend_apply_v2);
  exports.function("refuse_friend_apply_batch_v2", &Friends::refuse_friend_apply_batch_v2);
  exports.function("del_friend_apply_v2", &Friends::del_friend_apply_v2);
  exports.function("del_friend_v2", &Friends::del_friend_v2);
  // The three application lists have no type or `ext` parameter, hence a single exported form
  // each. The first two take a state, the third a params record.
  exports.function("get_friend_apply_list", &Friends::get_friend_apply_list);
  exports.function("get_friend_to_apply_list", &Friends::get_friend_to_apply_list);
  exports.function("get_new_friend_apply_list", &Friends::get_new_friend_apply_list);
  exports.function("get_friend_id_list_v2", &Friends::get_friend_id_list_v2);
  // Unlike its neighbours this one takes no callback: it returns its bool directly.
  exports.function("is_process_get_friend_id_list", &Friends::is_process_get_friend_id_list);
  exports.function("get_friend_info_list_v2", &Friends::get_friend_info_list_v2);
  exports.function("get_my_friend_info_list_v2", &Friends::get_my_friend_info_list_v2);
  exports.function("get_friend_list_v2", &Friends::get_friend_list_v2);
  exports.function("get_new_friend_list", &Friends::get_new_friend_list);
  exports.function("add_friend_black", &Friends::add_friend_black);
  exports.function("del_friend_black", &Friends::del_friend_black);
  exports.function("get_friend_black_list", &Friends::get_friend_black_list);
  exports.function("add_follow_v2", &Friends::add_follow_v2);
  exports.function("del_follow_v2", &Friends::del_follow_v2);
  exports.function("get_follow_ext", &Friends::get_follow_ext);
  exports.function("get_follow_id_list_v2", &Friends::get_follow_id_list_v2);
  exports.function("get_follow_list_v2", &Friends::get_follow_list_v2);
  exports.function("get_followed_list_v2", &Friends::get_followed_list_v2);
  exports.function("get_new_followed_list_v2", &Friends::get_new_followed_list_v2);
  exports.function("add_friend_group_v2", &Friends::add_friend_group_v2);
  exports.function("del_friend_group", &Friends::del_friend_group);
  exports.function("get_friend_group_v2", &Friends::get_friend_group_v2);
  // The ids come before the group here, but in del_friend_group_member the group comes first.
  exports.function("add_friend_group_member_v2", &Friends::add_friend_group_member_v2);
  exports.function("del_friend_group_member", &Friends::del_friend_group_member);
  exports.function("get_friend_group_member", &Friends::get_friend_group_member);
  exports.function("update_friend_group_info", &Friends::update_friend_group_info);
  exports.function("get_channel_friends", &Friends::get_channel_friends);
  exports.function("refresh_channel_friends", &Friends::refresh_channel_friends);
  exports.function("friend_post", [this](const Value& kind, const Value& params, const Value& cb) {
    // The callback is turned into a handler held by value, because the reply comes after this call
    // has returned and the `cb` reference may be gone by then.
    const Callback handler = cb.callback();
    friend_post(kind.text_or(""), params,
                [handler](const Value& status, const Value& body, const Generation::Mark&) {
                  // The handler hears the mapped status and the body, not the true or false of the
                  // named operations: success is (200, body), service code 7 is (7, body). The
                  // Mark is dropped, so a script is not told which role the request was sent for.
                  handler(status, body);
                });
  });
  // Takes a complete address and bypasses the path table, but shares the queue, the refusal and
  // the status mapping with `friend_post`.
  exports.function("post", [this](const Value& url, const Value& params, const Value& cb) {
    const Callback handler = cb.callback();
    post(url.text_or(""), params, [handler](const Value& status, const Value& body, const Generation::Mark&) {
      handler(status, body);
    });
  });
  describe_plain_forms(exports);
}

// The plain forms leave out the type and `ext`, and write no records of their own.
void Friends::describe_plain_forms(Exports& exports) {
  using V = const Value&;
  // Each {} stands for an empty Value in the place of the type and of `ext`, so the callback moves
  // from fifth place in the _v2 form to third here. The lambdas hold `this`, so the module must
  // outlive the exports.
  exports.function("add_friend_apply", [this](V player_id, V content, V cb) {
    add_friend_apply_v2(player_id, content, {}, {}, cb.callback());
  });
  exports.function("accept_friend_apply",
                   [this](V player_id, V cb) { accept_friend_apply_v2(player_id, {}, {}, cb.callback()); });
  exports.function("accept_friend_apply_batch", [this](V player_ids, V cb) {
    accept_friend_apply_batch_v2(player_ids, {}, {}, cb.callback());
  });
  exports.function("refuse_friend_apply",
                   [this](V player_id, V cb) { refuse_friend_apply_v2(player_id, {}, {}, cb.callback()); });
  exports.function("refuse_friend_apply_batch", [this](V player_ids, V cb) {
    refuse_friend_apply_batch_v2(player_ids, {}, {}, cb.callback());
  });
  exports.function("del_friend_apply",
                   [this](V player_id, V cb) { del_friend_apply_v2(player_id, {}, {}, cb.callback()); });
  exports.function("del_friend",
                   [this](V player_id, V cb) { del_friend_v2(player_id, {}, {}, cb.callback()); });
  // Equals a _v2 call without a type, so it can join such a request already under way, including
  // the one that `on_chat_state` starts.
  exports.function("get_friend_id_list", [this](V cb) { get_friend_id_list_v2({}, {}, cb.callback()); });
  // The _v2 form has no type or `ext` either, so both names take the same arguments and do the
  // same work.
  exports.function("get_friend_info_list",
                   [this](V ids, V cb) { get_friend_info_list_v2(ids, cb.callback()); });
  // Only the type is left out; params still reaches the operation, as it does for get_friend_list
  // below.
  exports.function("get_my_friend_info_list",
                   [this](V params, V cb) { get_my_friend_info_list_v2({}, params, cb.callback()); });
  exports.function("get_friend_list",
                   [this](V params, V cb) { get_friend_list_v2({}, params, cb.callback()); });
  // What is left out here and in the follow forms below is the follow type, not the relation type.
  exports.function("add_follow",
                   [this](V player_id, V cb) { add_follow_v2(player_id, {}, {}, cb.callback()); });
  exports.function("del_follow",
                   [this](V player_id, V cb) { del_follow_v2(player_id, {}, {}, cb.callback()); });
  exports.function("get_follow_id_list",
                   [this](V player_id, V cb) { get_follow_id_list_v2(player_id, {}, {}, cb.callback()); });
  exports.function("get_follow_list",
                   [this](V player_id, V cb) { get_follow_list_v2(player_id, {}, {}, cb.callback()); });
  // The mark is handed on unchanged as last_index_time, where the two lists above take a player
  // id.
  exports.function("get_followed_list",
                   [this](V mark, V cb) { get_followed_list_v2(mark, {}, {}, cb.callback()); });
  exports.function("get_new_followed_list",
                   [this](V mark, V cb) { get_new_followed_list_v2(mark, {}, {}, cb.callback()); });
  // group_ext belongs to the group and stays an argument; the `ext` left out is the record copied
  // into the request body.
  exports.function("add_friend_group", [this](V name, V members, V group_ext, V cb) {
    add_friend_group_v2(name, members, group_ext, {}, {}, cb.callback());
  });
  exports.function("get_friend_group", [this](V cb) { get_friend_group_v2({}, {}, cb.callback()); });
  exports.function("add_friend_group_member", [this](V ids, V group_id, V cb) {
    add_friend_group_member_v2(ids, group_id, {}, {}, cb.callback());
  });
}

}  // namespace vuvodez
