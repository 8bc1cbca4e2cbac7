#include "vuvodez/native/friends.h"

#include <initializer_list>
#include <utility>

#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/native/chat.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

using native_reply::FAIL;
using native_reply::notify;
using native_reply::SUCC;

constexpr std::string_view kTag = "native#modules.friends";
constexpr std::string_view kHandlerTag = "native#friend_chat_handler";

// How an operation answers: its success text, whether the result goes along, and its failure prefix.
struct Answer {
  std::string_view succeeded;
  std::string_view failed;
  bool with_data = true;
};

Callback answer(const Callback& cb, const Answer& form) {
  return [cb, form](bool ok, const Value& data_or_code, const Value& message) {
    if (ok) {
      notify(cb, SUCC, form.succeeded, form.with_data ? data_or_code : Value());
      return;
    }
    notify(cb, FAIL, concat(form.failed, ", code: ", data_or_code, " ,msg: ", message));
  };
}

// The host's fields less those the operation reads itself, as the request's further fields.
Value extra_fields(const Value& params, std::initializer_list<std::string_view> read) {
  const Value extra = deep_copy(params);
  for (std::string_view key : read) extra.erase(key);
  return extra;
}

// An operation on one player: (player id, type, extra fields, cb).
using PlayerOperation = void (Friends::*)(const Value&, const Value&, const Value&, Callback);

struct PlayerRow {
  std::string_view name;
  PlayerOperation operation;
  std::string_view type_key;
  Answer form;
};

const PlayerRow kPlayerRows[] = {
    {"get_follow_list",
     &Friends::get_follow_list_v2,
     "follow_type",
     {"拉取关注列表成功", "拉取关注列表失败"}},
    {"remove_friend", &Friends::del_friend_v2, "rtype", {"删除成功", "删除好友失败", false}},
    {"remove_follow_player", &Friends::del_follow_v2, "follow_type", {"取消关注成功", "取消关注失败", false}},
    {"accept_friend_apply",
     &Friends::accept_friend_apply_v2,
     "rtype",
     {"接入好友申请成功", "接入好友申请失败", false}},
    {"refuse_friend_apply",
     &Friends::refuse_friend_apply_v2,
     "rtype",
     {"拒绝好友申请成功", "拒绝好友申请失败", false}},
    {"del_friend_apply",
     &Friends::del_friend_apply_v2,
     "rtype",
     {"删除好友申请成功", "删除好友申请失败", false}},
    {"follow_player", &Friends::add_follow_v2, "follow_type", {"关注好友成功", "关注好友失败", false}},
};

bool names_a_player(const Value& params) { return params["player_id"].truthy() && params["player_id"] != ""; }

void require_params(const Value& params) {
  require(params.is_table(), "the friend call needs its parameters");
}

}  // namespace

Value NativeFriends::get_my_info() {
  Gateway& gateway = use<Gateway>();
  const Value merged =
      native_reply::merge_tables({gateway.player_info().or_else(map()), gateway.user_info().or_else(map())});
  return native_reply::notify_resp(SUCC, "获取成功", merged);
}

void NativeFriends::get_friends_list(const Value& params, Callback cb) {
  require_params(params);
  const Callback done = answer(cb, {"获取列表成功", "获取列表失败"});
  if (const Value channel = params["channel"]; channel.has_text() && channel != "") {
    return use<Friends>().get_channel_friends(channel, done);
  }
  use<Friends>().get_friend_id_list_v2(params["rtype"], extra_fields(params, {"rtype", "channel"}), done);
}

void NativeFriends::refresh_friends_list(const Value& params, Callback cb) {
  require_params(params);
  const Value channel = params["channel"];
  if (!channel.has_text() || channel == "") return get_friends_list(params, cb);
  use<Friends>().refresh_channel_friends(
      channel, [this, params, cb](bool ok, const Value& code, const Value& message) {
        if (!ok) {
          notify(cb, FAIL, concat("刷新好友列表失败, code: ", code, " ,msg: ", message));
          return;
        }
        get_friends_list(params, cb);
      });
}

void NativeFriends::get_friend_apply_list(const Value& params, Callback cb) {
  require_params(params);
  use<Friends>().get_friend_apply_list(params["state"].or_else(list({0})), [cb](bool ok, const Value& data) {
    ok ? notify(cb, SUCC, "拉取申请加好友列表成功", data) : notify(cb, FAIL, "拉取申请加好友列表失败");
  });
}

void NativeFriends::get_my_apply_friend_list(const Value& params, Callback cb) {
  require_params(params);
  use<Friends>().get_friend_to_apply_list(
      params["state"].or_else(list({0, 1, 2})),
      answer(cb, {"拉取发出的添加好友信息成功", "拉取发出的添加好友信息失败"}));
}

void NativeFriends::get_player_info(const Value& params, Callback cb) {
  require_params(params);
  use<Friends>().get_friend_info_list_v2(params["player_id_list"].or_else(list()),
                                         answer(cb, {"拉取好友信息成功", "拉取好友信息失败"}));
}

void NativeFriends::get_followed_list(const Value& params, Callback cb) {
  require_params(params);
  use<Friends>().get_followed_list_v2(params["last_index_time"], params["follow_type"],
                                      extra_fields(params, {"last_index_time", "follow_type"}),
                                      answer(cb, {"拉取粉丝列表成功", "拉取粉丝列表失败"}));
}

void NativeFriends::get_blocked_user_list(Callback cb) {
  use<Friends>().get_friend_black_list([cb](bool ok, const Value& data) {
    ok ? notify(cb, SUCC, "获取黑名单列表成功", data) : notify(cb, FAIL, "获取黑名单列表失败");
  });
}

void NativeFriends::msg_new_friend_apply(const Value& applications) {
  if (!applications.is_table()) return use<Log>().warn(kTag, "msg_new_friend_apply 数据有问题");
  if (!push_cb_) return;
  notify(push_cb_, native_reply::LOG, "收到推送", map({{"type", NEW_FRIENT_APPLY}, {"data", applications}}));
}

void NativeFriends::msg_changed_friends(const Value& records) {
  for (const Value& record : records.items()) use<Log>().info(kTag, "friend changed: ", record["player_id"]);
}

void NativeFriends::describe(Exports& exports) {
  exports.function("init", &NativeFriends::init);
  exports.function("get_my_info", &NativeFriends::get_my_info);
  exports.function("get_friends_list", &NativeFriends::get_friends_list);
  exports.function("refresh_friends_list", &NativeFriends::refresh_friends_list);
  exports.function("get_friend_apply_list", &NativeFriends::get_friend_apply_list);
  exports.function("get_my_apply_friend_list", &NativeFriends::get_my_apply_friend_list);
  exports.function("get_player_info", &NativeFriends::get_player_info);
  exports.function("get_followed_list", &NativeFriends::get_followed_list);
  exports.function("get_blocked_user_list", &NativeFriends::get_blocked_user_list);
  for (const PlayerRow& row : kPlayerRows) {
    exports.function(row.name, [this, row](const Value& params, Callback cb) {
      require_params(params);
      if (!names_a_player(params)) return;
      const Value extra = extra_fields(params, {"player_id", row.type_key});
      (use<Friends>().*row.operation)(params["player_id"], params[row.type_key], extra, answer(cb, row.form));
    });
  }
  exports.function("add_friend", [this](const Value& params, Callback cb) {
    require_params(params);
    if (!names_a_player(params)) return;
    use<Friends>().add_friend_apply_v2(params["player_id"], params["apply_text"].or_else(""), params["rtype"],
                                       extra_fields(params, {"player_id", "apply_text", "rtype"}),
                                       answer(cb, {"添加好友申请成功", "添加好友申请失败", false}));
  });
  const auto black_list_call = [this](void (Friends::*operation)(const Value&, Callback),
                                      std::string_view done, std::string_view failed) {
    return [this, operation, done, failed](const Value& params, Callback cb) {
      require_params(params);
      if (!names_a_player(params)) return;
      const Value player_id = params["player_id"];
      const std::string succeeded = concat(done, player_id);
      (use<Friends>().*operation)(player_id,
                                  [cb, succeeded, failed](bool ok, const Value& code, const Value& message) {
                                    if (ok) return void(notify(cb, SUCC, succeeded));
                                    notify(cb, FAIL, concat(failed, ", code: ", code, " ,msg: ", message));
                                  });
    };
  };
  exports.function("block_player",
                   black_list_call(&Friends::add_friend_black, "拉黑成功,player_id: ", "拉黑失败"));
  exports.function("unblock_player",
                   black_list_call(&Friends::del_friend_black, "撤消拉黑成功,player_id: ", "撤消拉黑失败"));
  exports.function("msg_new_friend_apply", &NativeFriends::msg_new_friend_apply);
  exports.function("msg_del_friend", &NativeFriends::msg_changed_friends);
  exports.function("msg_add_friend", &NativeFriends::msg_changed_friends);
  exports.function("msg_friend_info_change", [](const Value&) {});
  exports.constant("MSG_TYPE", map({VUVODEZ_NAMED(NEW_FRIENT_APPLY)}));
}

void NativeFriendChatHandler::load() {
  use<Topics>().subscribe(topic::chat::UPDATE_STATE, [this](const Value& state) {
    use<Log>().info(kHandlerTag, "chat state: ", state);
    if (state == "error") use<Log>().info(kHandlerTag, "chat error: ", use<RoleChat>().get_last_error_msg());
  });
}

void NativeFriendChatHandler::describe(Exports& exports) {
  exports.function("info_friend_apply", [this](const Value& applications) {
    use<NativeFriends>().msg_new_friend_apply(applications);
  });
  exports.function("info_personal_msg",
                   [this](const Value& messages) { use<NativeChat>().receive_personal_msg(messages); });
  exports.function("on_connected", [this] { use<NativeChat>().on_connected(); });
  exports.function("on_disconnect", [this] { use<NativeChat>().on_disconnect(); });
  exports.function("on_error", [this] { use<NativeChat>().on_error(); });
  exports.function("on_connect_lost", [this] { use<NativeChat>().on_connect_lost(); });
}

}  // namespace vuvodez
