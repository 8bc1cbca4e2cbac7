#include "vuvodez/native/chat.h"

#include <utility>

#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"

namespace vuvodez {
namespace {

using native_reply::FAIL;
using native_reply::notify;
using native_reply::SUCC;

constexpr std::string_view kPushMessage = "收到推送";

// The voice engine's queries, each answered with one raw value; without an engine the tests are not running.
constexpr std::string_view kVoiceQueries[] = {
    "get_count",
    "get_application_volume",
    "is_application_mute",
    "enumerate_playback_devices",
    "enumerate_recording_devices",
    "get_device",
    "get_playback_device",
    "get_playback_device_info",
    "get_recording_device",
    "get_recording_device_info",
    "get_default_device",
    "is_start_echo_test_process",
    "is_start_lastmile_probe_test_process",
    "is_start_playback_device_test_process",
    "is_start_recording_device_test_process",
    "is_start_audio_device_loopback_test_process",
};

}  // namespace

void NativeChat::init(Callback cb) {
  push_cb_ = std::move(cb);
  push(UPDATE_CONNECT, map({{"state", state_}}));
}

void NativeChat::set_state(int state) {
  state_ = state;
  push(UPDATE_CONNECT, map({{"state", state_}}));
}

void NativeChat::push(int type, const Value& data) const {
  if (!push_cb_) return;
  notify(push_cb_, native_reply::LOG, kPushMessage, map({{"type", type}, {"data", data}}));
}

void NativeChat::receive_personal_msg(const Value& messages) {
  for (const Value& message : messages.items()) push(NEW_PERSONAL_MSG, message);
}

void NativeChat::send_msg(const Value& params, Callback cb) {
  const std::string text = params["msg"].text_or("");
  // A table has no id but its address, which would name a session of nobody's.
  const Value given = params["player_id"].or_else("");
  const std::string player_id = has_id_text(given) ? to_text(given) : "";
  if (text.empty()) return void(notify(cb, FAIL, "消息为空"));
  if (player_id.empty()) return void(notify(cb, FAIL, "player_id为空"));
  const std::string session_id = use<RoleChat>().personal_session_id(player_id);
  if (session_id.empty()) return void(notify(cb, FAIL, "session_id为空"));
  use<RoleChat>().send_text_msg(
      text, session_id, [cb](bool ok, const Value& session_or_code, const Value& id_or_message) {
        if (!ok) {
          notify(cb, FAIL, concat("发送个人消息 失败, code: ", session_or_code, " ,msg: ", id_or_message));
          return;
        }
        notify(cb, SUCC,
               concat("发送个人消息 成功, session_id: ", session_or_code, " , msg_id: ", id_or_message),
               map({{"session_id", session_or_code}, {"msg_id", id_or_message}}));
      });
}

void NativeChat::describe(Exports& exports) {
  exports.function("init", &NativeChat::init);
  exports.function("send_msg", &NativeChat::send_msg);
  exports.function("on_connected", &NativeChat::on_connected);
  exports.function("on_disconnect", &NativeChat::on_disconnect);
  exports.function("on_error", &NativeChat::on_error);
  exports.function("on_connect_lost", &NativeChat::on_connect_lost);
  exports.function("receive_personal_msg", &NativeChat::receive_personal_msg);
  exports.function("async_is_login_succ", [this](Callback cb) { cb(use<RoleChat>().is_login_succ()); });
  exports.function("async_personal_session_id", [this](const Value& player_id, Callback cb) {
    cb(use<RoleChat>().personal_session_id(player_id));
  });
  exports.function("async_get_voice_group_info", [this](const Value& group_id, Callback cb) {
    const Value group = use<Voice>().get_voice_group_info(group_id);
    group.is_nil() ? cb() : cb(group);
  });
  for (std::string_view query : kVoiceQueries) {
    // (the query's arguments..., cb)
    exports.function(concat("async_", query), Callback([this, query](Args args) {
                       if (args.size() == 0) return;
                       const Callback cb = args[args.size() - 1].callback();
                       const Values answer =
                           use<Voice>().pass_through(query, Args(args.begin(), args.size() - 1));
                       const bool is_test_query = query.starts_with("is_");
                       cb(!answer.empty() ? answer[0] : is_test_query ? Value(false) : Value());
                     }));
  }
  exports.constant("MSG_TYPE", map({VUVODEZ_NAMED(NEW_PERSONAL_MSG), VUVODEZ_NAMED(UPDATE_CONNECT)}));
  exports.constant("CONNECT_STATE",
                   map({VUVODEZ_NAMED(WAITING), VUVODEZ_NAMED(CONNECTED), VUVODEZ_NAMED(DISCONNECT),
                        VUVODEZ_NAMED(ERROR), VUVODEZ_NAMED(LOST)}));
}

}  // namespace vuvodez
