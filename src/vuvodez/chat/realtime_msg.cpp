/*
 * Turns system chat messages into announcement records and hands each to the listeners registered
 * for its type. Live messages come from a topic through on_system_msgs, and stored ones are pulled
 * by get_realtime_msgs; both pass through convert. That step also fills a cache keyed by message
 * id, which gives a later withdrawal its type and lets set_received decide whether the server must
 * be told. Pushes reach listeners only after init has subscribed, and set_received accepts only
 * ids that convert has remembered.
 */
#include "vuvodez/chat/realtime_msg.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#realtime_msg";
constexpr std::string_view kTopic = "chat_info_system_msg";
constexpr std::string_view kSessionPrefix = "system_chat_rule_msg:";

}  // namespace

void RealtimeMsg::init() {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "init", "high");
  // Built once and kept, because uninit must hand Topics the same callback that was subscribed; a
  // repeated init subscribes it again instead of making a second one.
  if (!handler_) handler_ = Callback([this](const Value& messages) { on_system_msgs(messages); });
  use<Topics>().subscribe(kTopic, handler_);
}

void RealtimeMsg::uninit() {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "uninit", "high");
  // Listeners and remembered message ids stay in place, so after another init the same listeners
  // hear new pushes.
  if (handler_) use<Topics>().unsubscribe(kTopic, handler_);
}

void RealtimeMsg::add_callback(const Value& msg_type, Callback cb) {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "add_callback", "low");
  // Only a text or a number names a type: a nil one would otherwise hear every push typed "nil".
  const std::optional<std::string> type = read_key(msg_type);
  if (!type) return;
  auto& listeners = msg_callbacks_[*type];
  // A callback added twice for one type is stored once, so it hears each record once and a single
  // remove_callback ends it.
  if (std::find(listeners.begin(), listeners.end(), cb) == listeners.end())
    listeners.push_back(std::move(cb));
}

void RealtimeMsg::remove_callback(const Value& msg_type, const Callback& cb) {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "remove_callback", "low");
  const std::optional<std::string> type = read_key(msg_type);
  if (!type) return;
  auto& listeners = msg_callbacks_[*type];
  if (const auto found = std::find(listeners.begin(), listeners.end(), cb); found != listeners.end()) {
    listeners.erase(found);
  }
}

Value RealtimeMsg::session_id() const {
  const Value player_id = use<Gateway>().player_info()["player_id"];
  // Player 1001 gives "system_chat_rule_msg:1001". Without a player id the result is nil, and both
  // callers then answer CODE_PLAYER_ID_NIL without asking the server.
  return player_id.is_nil() ? Value() : Value(concat(kSessionPrefix, player_id));
}

// Changes the cache as well as building the record, so the order of messages matters: a withdrawal
// yields a record only if its announcement was converted earlier, by a push or by a pull.
Value RealtimeMsg::convert(const Value& message) {
  const SessionTypeInfo kind = use<ChatBase>().get_session_type(message["session_id"].text_or(""));
  if (kind.type != ChatBase::TYPE_SYSTEM || kind.from != "chat_rule_msg") return {};
  const Value msg_id = message["msg_id"];
  // A missing status counts as 0, a normal message; 5 marks a withdrawal.
  const Value reader_status = message["reader_status"].or_else(0);
  const Value record = map({{"msg_id", msg_id}, {"reader_status", reader_status}, {"raw_msg", message}});
  if (reader_status != MSG_TYPE_WITHDRAW) {
    const Value content = message["content"];
    record.set("data", content["data"]);
    record.set("msg_type", content["data"]["_type"]);
    record.set("timeliness", content["timeliness"]);
    // An id that cannot key the table is delivered, but can be neither withdrawn nor marked.
    if (msg_id.is_text() || msg_id.integer().has_value()) {
      // Only the type and timeliness are kept: the first is needed for a withdrawal, the second
      // for set_received. The same id delivered again replaces its entry.
      msg_id_to_cache_.put(
          msg_id, map({{"msg_type", content["data"]["_type"]}, {"timeliness", content["timeliness"]}}));
    }
    return record;
  }
  const Value remembered = msg_id.is_nil() ? Value() : msg_id_to_cache_.get(msg_id);
  if (!remembered.is_table()) return {};  // Nothing that was delivered is being withdrawn.
  // The type comes from the cache, not from the withdrawal's own content, so it reaches the
  // listeners that were told of the announcement.
  record.set("msg_type", remembered["msg_type"]);
  // Forgetting the id makes a second withdrawal yield nothing and makes set_received answer "not
  // valid msg" for it.
  msg_id_to_cache_.put(msg_id, Value());
  return record;
}

void RealtimeMsg::on_system_msgs(const Value& messages) {
  for (const Value& message : messages.items()) {
    const Value record = convert(message);
    if (!record.is_table()) continue;
    const std::optional<std::string> type = read_key(record["msg_type"]);
    if (!type) continue;
    const auto found = msg_callbacks_.find(*type);
    if (found == msg_callbacks_.end()) continue;
    const std::vector<Callback> listeners = found->second;  // A listener may remove itself.
    for (const Callback& listener : listeners) {
      // The try is inside the loop, so one listener's exception is logged and reported while the
      // remaining listeners still get the record.
      try {
        listener(record);
      } catch (const std::exception& error) {  // The game's own exceptions too.
        use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "do_callback_error",
                           map({{"msg_type", record["msg_type"]}, {"error", error.what()}}));
        use<ChatCallbackManager>().notify_handlers_error(kTag, error.what());
      }
    }
  }
}

Callback RealtimeMsg::logged_callback(std::string_view api, Callback cb) {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, api, "low");
  return Callback([this, api = std::string(api), cb](Args results) {
    // The answer goes out before the outcome is recorded. The api name is copied into the lambda
    // because the answer may come after the caller's view has ended.
    cb.apply(results);
    use<ApiLog>().call_api_async_callback(use<ChatLogUtil>().header(), kTag, api, "low", {}, cb);
  });
}

void RealtimeMsg::set_received(const Value& msg_id, Callback given) {
  const Callback cb = logged_callback("set_received", std::move(given));
  const Value session = session_id();
  if (session.is_nil())
    return void(cb(false, REALTIME_MSG_ERROR_CODES::CODE_PLAYER_ID_NIL, "player id is nil"));
  const Value remembered = msg_id.is_nil() ? Value() : msg_id_to_cache_.get(msg_id);
  if (!remembered.is_table())
    return void(cb(false, REALTIME_MSG_ERROR_CODES::CODE_INAVLID_MSG, "not valid msg"));
  const Value timeliness = remembered["timeliness"];
  // The server is told only for type "time_range" or "duration" without resend_on_login. A
  // "duration" announcement with resend_on_login true gets cb(true) at once, and so does one of
  // another type.
  const bool persistent = timeliness["type"] == "time_range" || timeliness["type"] == "duration";
  if (!persistent || timeliness["resend_on_login"].is_true()) return void(cb(true));
  use<RoleChat>().set_msg_received(session, msg_id, cb);
}

void RealtimeMsg::get_realtime_msgs(const Value& options, Callback given) {
  const Callback cb = logged_callback("get_realtime_msgs", std::move(given));
  const Value session = session_id();
  if (session.is_nil())
    return void(cb(false, REALTIME_MSG_ERROR_CODES::CODE_PLAYER_ID_NIL, "player id is nil"));
  use<RoleChat>().get_msg(session, options, Callback([this, cb](Args results) {
                            // A failed request passes its results on unchanged, so the caller sees
                            // the code and message that RoleChat gave.
                            if (!results[0].truthy()) return void(cb.apply(results));
                            const Value records = list();
                            // Going through convert in list order remembers pulled announcements
                            // too, so set_received works for them, and a withdrawal later in the
                            // list finds its type.
                            for (const Value& message : results[1].items()) {
                              const Value record = convert(message);
                              if (record.is_table()) records.push(record);
                            }
                            cb(true, records);
                          }));
}

void RealtimeMsg::describe(Exports& exports) {
  exports.function("init", &RealtimeMsg::init);
  exports.function("uninit", &RealtimeMsg::uninit);
  exports.function("add_callback", &RealtimeMsg::add_callback);
  exports.function("remove_callback",
                   [this](const Value& msg_type, Callback cb) { remove_callback(msg_type, cb); });
  exports.function("set_received", &RealtimeMsg::set_received);
  exports.function("get_realtime_msgs", &RealtimeMsg::get_realtime_msgs);
  exports.constant("MSG_TYPE_NORMAL", MSG_TYPE_NORMAL);
  exports.constant("MSG_TYPE_WITHDRAW", MSG_TYPE_WITHDRAW);
}

}  // namespace vuvodez
