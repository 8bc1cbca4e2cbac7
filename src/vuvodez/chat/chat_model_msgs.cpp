// The object chat model's sessions, messages, sends, read marks and unread counts, and its push dispatch.
#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_model_impl.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_model_impl";

// An unread count moved by delta, held within 0 and the 64-bit range, at whose top a server's count may lie.
int64_t moved_unread(const Value& unread, int64_t delta) {
  int64_t moved = 0;
  // The builtin reports overflow instead of running into undefined signed arithmetic, and the sign
  // of delta then tells which end was passed. A plain negative sum goes through the last line
  // instead: unread 2 with delta -5 gives -3, which becomes 0.
  if (__builtin_add_overflow(unread.integer_or(0), delta, &moved)) {
    moved = delta > 0 ? std::numeric_limits<int64_t>::max() : 0;
  }
  return std::max<int64_t>(moved, 0);
}

// The sender is compared as text because the model keeps its user id as a string. The user's own
// messages fail this test, and so do messages in another state, such as sending, failed or
// user_received.
bool from_others_unread(const Value& message, std::string_view user_id) {
  return message["reader_status"] == MSG_STATUS::server_received && to_text(message["src_id"]) != user_id;
}

// Sorts the list in place, ascending in message order.
void sort_msgs(const Value& msgs) {
  // The elements are copied out first because the same table is then cleared and refilled. Callers
  // rely on this: whoever holds a handle to the list sees the new order. The stable sort leaves
  // messages that compare equal in their order of arrival.
  std::vector<Value> sorted;
  sorted.reserve(msgs.size());
  for (const Value& message : msgs.items()) sorted.push_back(message);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Value& a, const Value& b) { return smaller(a, b); });
  msgs.clear();
  for (const Value& message : sorted) msgs.push(message);
}

// Two records of one message: equal present send ids, or equal message ids.
bool same_message(const Value& a, const Value& b) {
  // Both nil tests matter, since two records without a send id would otherwise match as nil equal
  // to nil. The send id covers a local record that has no msg_id yet.
  if (!a["send_id"].is_nil() && a["send_id"] == b["send_id"]) return true;
  return !a["msg_id"].is_nil() && a["msg_id"] == b["msg_id"];
}

// A pushed message is filed when its session, and its own id if it has one, can key a record.
bool can_file(const Value& message) {
  // The msg_id takes precedence, and the send_id stands in only when it is nil. A message with
  // neither id still passes, provided its session id can be a key.
  const Value id = message["msg_id"].is_nil() ? message["send_id"] : message["msg_id"];
  return is_table_key(message["session_id"]) && (id.is_nil() || is_table_key(id));
}

}  // namespace

// The pointer is borrowed from the model's own map, and is null for a session for which store_msgs
// has not yet run.
const SessionMsgModel* ChatModelImpl::session_msgs(std::string_view session_id) const {
  const auto found = session_msgs_.find(session_id);
  return found == session_msgs_.end() ? nullptr : &found->second;
}

bool ChatModelImpl::is_ignore(const Value& session_id) const {
  return use<ChatCache>().is_ignore_session(to_text(session_id));
}

// Incoming sessions are split by whether their id is already held, then replace the held record.
// The lookup has to come before the put, or a new session would look like an update. If the list
// names a new id twice, the first record goes to adds and the second to updates.
void ChatModelImpl::merge_session(const Value& session_list, const Value& adds, const Value& updates) {
  for (const Value& session : session_list.items()) {
    const Value id = session["session_info"]["id"];
    if (!is_table_key(id)) continue;
    (sessions_.get(id).is_nil() ? adds : updates).put(id, session);
    sessions_.put(id, session);
  }
}

int64_t ChatModelImpl::get_session_unread_count(const Value& msgs) const {
  // A message that a batch carries twice is one message.
  std::unordered_set<std::string> counted;
  int64_t count = 0;
  for (const Value& message : msgs.items()) {
    if (!from_others_unread(message, user_id_)) continue;
    const bool acknowledged = !message["msg_id"].is_nil();
    // A message with neither id can't be recognised as a repeat, so it skips the duplicate check
    // and is counted each time it occurs.
    if (acknowledged || !message["send_id"].is_nil()) {
      const Value key = acknowledged ? message["msg_id"] : message["send_id"];
      // The prefix keeps the two kinds of id apart: msg_id 7 becomes "m7" and send_id 7 becomes
      // "s7", so two different messages aren't taken for one.
      if (!counted.insert(concat(acknowledged ? "m" : "s", to_text(key))).second) continue;
    }
    ++count;
  }
  return count;
}

// A message that the session's list already holds is not unread again.
int64_t ChatModelImpl::unread_not_held(std::string_view session_id, const Value& msgs) const {
  // This has to run before the batch goes to store_msgs; afterwards its messages would be found in
  // the held list and the result would drop to 0. With nothing stored for the session the whole
  // batch is fresh. Of three unread messages from others, one of them held, two are counted.
  const SessionMsgModel* held = session_msgs(session_id);
  const Value fresh = list();
  for (const Value& message : msgs.items()) {
    if (!(held && held->query_msg_idx(message))) fresh.push(message);
  }
  return get_session_unread_count(fresh);
}

void ChatModelImpl::add_session_unread(std::string_view session_id, int64_t delta) {
  // A session that isn't held has no info map, so nothing happens here;
  // create_mock_session_by_msgs puts the batch's own count into the new record instead. The change
  // is made in the held record and isn't reported from here.
  const Value info = sessions_[session_id]["session_info"];
  if (info.is_map()) info.set("unread", moved_unread(info["unread"], delta));
}

// --- Messages into the model ---

void ChatModelImpl::update_session_msgs(const Value& session_id, const Value& msgs) {
  const std::string id = to_text(session_id);
  const Value type(use<ChatBase>().get_session_type(id).type);
  // An empty batch is still reported, as an empty list, but neither creates a session nor touches
  // a held one.
  if (msgs.empty()) return info_chat_msgs(type, session_id, list());
  // The rest relies on one session per batch and on ascending message order, because the last
  // element is taken as the newest when the session is already held. Callers with more than one
  // message sort first.
  require(msgs.is_list(), "update_session_msgs but msgs is not a list");
  for (size_t i = 1; i < msgs.size(); ++i) {
    require(to_text(msgs.at(i)["session_id"]) == id, "update_session_msgs but session_id not the same");
  }
  const Value held = sessions_.get(session_id);
  if (held.is_nil()) {
    // Building a session waits for user information, so the rest happens in the callback. It
    // captures the destroy flag as it stood at the start, which lets it tell a model destroyed
    // during the wait from one destroyed before the call.
    return create_mock_session_by_msgs(
        msgs, [session_id, msgs, type, destroyed = destroy_flag_](ChatModelImpl& self, const Value& session) {
          // A session begun before the model was destroyed is dropped, as the push that brought it would be.
          if (self.destroy_flag_ && !destroyed) return;
          // Another batch may have built the session while this one waited for its fill:
          // then this batch's count and newest message join that record.
          const Value built = self.sessions_.get(session_id);
          if (built.is_map()) {
            // The count comes first, because update_held_session stores the batch. Say two batches
            // with 2 and 3 distinct unread messages both start building the same session: the
            // first puts a record with unread 2, and the second adds 3 to it, giving 5, while its
            // own mock record is dropped.
            self.add_session_unread(to_text(session_id), self.unread_not_held(to_text(session_id), msgs));
            return self.update_held_session(built, type, session_id, msgs);
          }
          // The new record already carries the batch's unread count and newest message, so neither
          // is added again here.
          self.sessions_.put(session_id, session);
          self.info_chat_session_change(map({{to_text(session_id), session}}), map(), map());
          self.info_chat_msgs(type, session_id, msgs);
          self.store_msgs(session_id, msgs);
        });
  }
  update_held_session(held, type, session_id, msgs);
}

void ChatModelImpl::update_held_session(const Value& held, const Value& type, const Value& session_id,
                                        const Value& msgs) {
  const std::string id = to_text(session_id);
  const Value last = held["last_msgs"].at(0);
  const Value newest = msgs.at(msgs.size() - 1);
  // An older batch, such as a page of history, leaves the last message alone and reports no
  // session change. The same_message test admits a newer state of the same message, for example a
  // send that turned to failed, which needn't sort after the record it replaces.
  if (last.is_nil() || smaller(last, newest) || same_message(last, newest)) {
    held.set("last_msgs", list({newest}));
    info_chat_session_change(map(), map({{id, held}}), map());
  }
  info_chat_msgs(type, session_id, msgs);
  store_msgs(session_id, msgs);
}

void ChatModelImpl::store_msgs(const Value& session_id, const Value& msgs) {
  const std::string id = to_text(session_id);
  // The message list is created on the first batch for the session and reused afterwards.
  auto found = session_msgs_.find(id);
  if (found == session_msgs_.end()) {
    found = session_msgs_.emplace(id, SessionMsgModel(session_id, &use<Log>())).first;
  }
  SessionMsgModel& list = found->second;
  list.merge_msgs(msgs);
  // Trimming comes after the merge, so that the limit applies to what the list really holds.
  // Positions count from 1: a list with 5 messages more than kKeptMessages loses positions 1 to 5.
  if (list.count() > kKeptMessages)
    list.delete_msg_by_range(1, static_cast<int64_t>(list.count() - kKeptMessages));
}

void ChatModelImpl::create_mock_session_by_msgs(const Value& msgs,
                                                std::function<void(ChatModelImpl&, const Value&)> done) {
  // The batch must not be empty, since its first and last elements are read below. Sorting happens
  // in the caller's own list, so the callback in update_session_msgs, which holds the same list,
  // later files the messages in this order.
  sort_msgs(msgs);
  const Value id = msgs.at(0)["session_id"];
  const Value info =
      map({{"id", id}, {"unread", get_session_unread_count(msgs)}, {"is_ignore", is_ignore(id)}});
  // Group data is attached only if the model already holds that group; otherwise the session goes
  // on without an info entry.
  if (use<ChatBase>().get_session_type(to_text(id)).type == ChatBase::TYPE_GROUP &&
      groups_.get(id).is_map()) {
    info.set("info", groups_.get(id));
  }
  const Value session = map({{"session_info", info}, {"last_msgs", list({msgs.at(msgs.size() - 1)})}});
  // The flag for a successful fill is ignored on purpose of the flow: after a failed fill the
  // session arrives as it was built, so its messages are still filed.
  fill_session(session, [done](ChatModelImpl& self, const Value& filled, bool) { done(self, filled); });
}

void ChatModelImpl::fill_session(
    const Value& session, std::function<void(ChatModelImpl&, const Value& session, bool filled)> done) {
  // The two callbacks lead to the same done function. Success passes the first record of the
  // filled list, or nil if that isn't a map; failure passes the original session with filled set
  // to false. A caller that needs a complete record has to check both the flag and the value.
  use<ChatBase>().replace_latest_sessions_user_info_before_cb(
      list({session}), Callback(guarded<const Value&>([done](ChatModelImpl& self, const Value& filled) {
        const Value record = filled.at(0);
        done(self, record.is_map() ? record : Value(), true);
      })),
      Callback(guarded<>([done, session](ChatModelImpl& self) { done(self, session, false); })));
}

Value ChatModelImpl::create_mock_session_by_session_id(const Value& session_id) {
  // The empty last_msgs list reads as nil in update_held_session, so the first message that
  // arrives becomes the last message whatever its order.
  return map(
      {{"session_info", map({{"id", session_id}, {"unread", 0}, {"is_ignore", is_ignore(session_id)}})},
       {"last_msgs", list()}});
}

Value ChatModelImpl::own_info() const {
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  // For a user type other than player the first four characters of the id are cut off before the
  // account lookup, so "abcd42" is looked up as "42". The id must have at least four characters
  // there, because substr throws std::out_of_range past the end.
  const Value info =
      user_type_ == "player"
          ? cache.get_player_info_with_ignore_expire_time(user_id_, "chat")
          : cache.get_account_info_with_ignore_expire_time(std::string_view(user_id_).substr(4));
  // The deep copy keeps later changes to a message's src_info from reaching the cached record.
  // Without cached information the message gets an empty map.
  return info.is_table() ? deep_copy(info) : map();
}

Value ChatModelImpl::create_mock_msg(const Value& params) {
  const Value session_id = params["session_id"];
  require(!session_id.is_nil(), "create_mock_msg fail, session_id is nil");
  require(!params["content"].is_nil(), "create_mock_msg fail, content is nil");
  require(!params["send_id"].is_nil(), "create_mock_msg fail, send_id is nil");
  // The session type decides both ends of the message. In a personal session they come from the
  // parsed session id; in a group the session id itself is the destination and the model's user is
  // the sender. Other types are rejected.
  const SessionTypeInfo kind = use<ChatBase>().get_session_type(to_text(session_id));
  Value to_id, src_id;
  if (kind.type == ChatBase::TYPE_PERSONAL) {
    to_id = kind.from;
    src_id = kind.my_chat_user_id;
  } else if (kind.type == ChatBase::TYPE_GROUP) {
    to_id = session_id;
    src_id = user_id_;
  } else {
    require(false, "其他场景，还没测试，待补充");
  }
  // The local record has no msg_id and is recognised by its send_id. Its time is the local wall
  // time, and its sending state keeps it out of the unread counts.
  return map({{"is_ignore", is_ignore(session_id)},
              {"to_id", to_id},
              {"src_id", src_id},
              {"send_id", params["send_id"]},
              {"ts", sdk_.wall_time()},
              {"src_type", "user"},
              {"src_info", own_info()},
              {"session_id", session_id},
              {"reader_status", MSG_STATUS::sending},
              {"content", params["content"]},
              {"delete_msg_members", list()},
              {"at_list", list()}});
}

// --- Requests ---

std::string ChatModelImpl::send(const Value& task_name, const Value& session_id, const Value& content,
                                const Value& at_list) {
  const std::string task_id = begin_task(to_text(task_name));
  const Value params = map({{"session_id", session_id},
                            {"send_id", use<ChatServer>().send_id()},
                            {"content", content},
                            {"cmd", "send"}});
  if (at_list.is_list() && !at_list.empty()) params.set("at_list", at_list);
  // Building the local message also checks the parameters, so a nil session id or content stops
  // here, before anything is cached or sent.
  const Value mock = create_mock_msg(params);
  // The parameters are kept under the send id so that resend can find them if the request fails.
  msg_send_cache_.put(params["send_id"], params);
  rpc(params, [task_id, task_name, mock](ChatModelImpl& self, const Value& reply) {
    self.send_cb(task_id, task_name, mock, reply);
  });
  // The message is shown at once in the sending state, without waiting for the reply.
  update_session_msgs(session_id, list({mock}));
  return task_id;
}

void ChatModelImpl::send_cb(const std::string& task_id, const Value& task_name, const Value& mock,
                            const Value& reply) {
  info_chat_rpc_result(task_id, to_text(task_name), reply);
  // Success overwrites the cached parameters with nil, so resend no longer finds them. Any other
  // code keeps them for another attempt.
  if (reply["code"] == 0) return msg_send_cache_.put(mock["send_id"], Value());
  mock.set("reader_status", MSG_STATUS::failed);
  // The failed record goes through the usual path with the same send id, which lets it take the
  // place of the sending one as the session's last message.
  update_session_msgs(mock["session_id"], list({mock}));
}

std::string ChatModelImpl::send_rich_text(const Value& session_id, const Value& data, const Value& at_list) {
  const Value content = map({{"type", "rich_text"},
                             {"plain_text", data["plain_text"]},
                             {"data", map({{"text", data["text"]}, {"extend_data", data["extend_data"]}})}});
  return send("send_rich_text", session_id, content, at_list);
}

std::string ChatModelImpl::resend(const Value& send_id) {
  // An unknown or already completed send id yields an empty map, whose nil session id then fails
  // the checks in create_mock_msg. A valid one is sent as a new message with a fresh send id.
  const Value cached = msg_send_cache_.get(send_id).is_map() ? msg_send_cache_.get(send_id) : map();
  return send("resend", cached["session_id"], cached["content"], cached["at_list"]);
}

std::string ChatModelImpl::get_session_msg(const Value& iter_data, const Value& search_direction,
                                           const Value& max_msg_count) {
  const std::string task_id = begin_task("get_session_msg");
  const Value session_id = iter_data["session_id"];
  const Value params = map({{"cmd", "get_session_msg"},
                            {"session_id", session_id},
                            {"search_direction", search_direction},
                            {"max_msg_count", max_msg_count},
                            {"ts", iter_data["ts"]},
                            {"msg_id", iter_data["msg_id"]}});
  rpc(params, [task_id, session_id](ChatModelImpl& self, const Value& reply) {
    const auto deliver = [task_id](ChatModelImpl& self, const Value& result) {
      self.info_chat_rpc_result(task_id, "get_session_msg", result);
    };
    // A failed request goes straight to the caller and leaves the session's messages untouched.
    if (reply["code"] != 0) return deliver(self, reply);
    // A peer may send the page as a map; it is taken in the order of its entries.
    const Value msgs = list();
    for (const Value& message : reply["msgs"].items()) msgs.push(message);
    if (msgs.empty()) {
      // An empty page is still reported to the listeners of messages, ahead of the task result.
      self.update_session_msgs(session_id, list());
      return deliver(self, reply);
    }
    // The same step serves both outcomes of the user information lookup, so a failed lookup still
    // delivers the page, with the messages as the server sent them.
    const auto merge = [reply, session_id, deliver](ChatModelImpl& self, const Value& page) {
      sort_msgs(page);
      reply.set("msgs", page);
      // The game hears the page as it came; the session keeps only the records that are its own.
      const Value own = list();
      for (const Value& message : page.items()) {
        if (is_table_key(message["session_id"]) && to_text(message["session_id"]) == to_text(session_id))
          own.push(message);
      }
      // The page was sorted above and filtering keeps that order, as update_session_msgs needs. If
      // no record belongs to the session, this reports an empty list.
      self.update_session_msgs(session_id, own);
      self.reset_copies();
      deliver(self, reply);
    };
    self.use<ChatBase>().replace_msgs_user_info_before_cb(
        msgs, Callback(self.guarded<const Value&>(merge)),
        Callback(self.guarded<>([merge, msgs](ChatModelImpl& self) { merge(self, msgs); })));
  });
  return task_id;
}

std::string ChatModelImpl::get_to_user_session_id(const Value& user_id) const {
  const std::string other = to_text(user_id);
  // The smaller id goes first, so both users arrive at the same session id. The comparison is by
  // text, not by number: for users "9" and "10" either side gets "10:9".
  return user_id_ < other ? concat(user_id_, ":", other) : concat(other, ":", user_id_);
}

std::string ChatModelImpl::create_to_user_session(const Value& to_id) {
  const std::string task_id = begin_task("create_to_user_session");
  const Value session_id(get_to_user_session_id(to_id));
  fill_session(create_mock_session_by_session_id(session_id),
               [task_id, session_id](ChatModelImpl& self, const Value& filled, bool ok) {
                 // Both tests are needed, because a fill can succeed and still bring no record.
                 if (!ok || !filled.is_map()) {
                   return self.info_chat_rpc_result(
                       task_id, "create_to_user_session",
                       map({{"code", -1}, {"msg", "create to user session fail"}}));
                 }
                 // A held session keeps its count and last message; only the peer's information is new.
                 const Value held = self.sessions_.get(session_id);
                 // The lookup waits until the fill is done, since a push may have created the
                 // session in the meantime, and storing the filled record would then wipe its
                 // count and last message.
                 if (held.is_map()) {
                   held["session_info"].set("_info", filled["session_info"]["_info"]);
                   self.info_chat_rpc_result(task_id, "create_to_user_session", held);
                   return self.info_chat_session_change(map(), map({{session_id.text(), held}}), map());
                 }
                 self.info_chat_rpc_result(task_id, "create_to_user_session", filled);
                 self.sessions_.put(session_id, filled);
                 self.info_chat_session_change(map({{session_id.text(), filled}}), map(), map());
               });
  return task_id;
}

std::string ChatModelImpl::set_msg_received(const Value& session_id, const Value& received_ts) {
  const std::string task_id = begin_task("set_msg_received");
  const Value params =
      map({{"cmd", "set_msg_received"}, {"session_id", session_id}, {"received_ts", received_ts}});
  // Local read marks change only after the server has accepted the request; on a failure code the
  // messages and the count stay as they were.
  rpc(params, [task_id, session_id, received_ts](ChatModelImpl& self, const Value& reply) {
    self.info_chat_rpc_result(task_id, "set_msg_received", reply);
    if (reply["code"] != 0) return;
    const std::string id = to_text(session_id);
    const Value collected = list();
    int64_t before = 0, after = 0;
    if (const auto found = self.session_msgs_.find(id); found != self.session_msgs_.end()) {
      const SessionMsgModel& model = found->second;
      // The search runs from the back for the latest message already marked as read, and the
      // candidates begin one position after it: with that message at 4 they start at 5.
      const size_t read = model.find_idx_from_back(
          [](const Value& message) { return message["reader_status"] == MSG_STATUS::user_received; });
      const Value candidates = model.get_msg_by_range(static_cast<int64_t>(read + 1), {});
      // The candidates are counted before and after marking, through the same duplicate check, so
      // a message held twice lowers the count once. With 5 unread and 3 of them marked, before is
      // 5, after is 2, and a session count of 10 goes to 7.
      before = self.get_session_unread_count(candidates);
      for (const Value& message : candidates.items()) {
        if (!from_others_unread(message, self.user_id_)) continue;
        // A nil time lets every unread candidate through. Otherwise the bound is inclusive, and a
        // message without a time counts as time 0.
        if (!received_ts.is_nil() && !(message["ts"].number_or(0) <= received_ts.number_or(0))) continue;
        message.set("reader_status", MSG_STATUS::user_received);
        collected.push(message);
      }
      after = self.get_session_unread_count(candidates);
    }
    if (!collected.empty()) {
      self.info_chat_msgs(Value(self.use<ChatBase>().get_session_type(id).type), session_id, collected);
    }
    const Value info = self.sessions_.get(session_id)["session_info"];
    // A session that isn't held, or whose count is already 0, needs no change and no report.
    if (!info.is_map() || info["unread"].integer_or(0) <= 0) return;
    // Without a time the whole session is read, whether or not its messages are held.
    if (received_ts.is_nil()) {
      info.set("unread", 0);
    } else if (!collected.empty()) {
      // The difference is applied rather than a fresh count, because the session's number can
      // include messages that the model doesn't hold.
      info.set("unread", moved_unread(info["unread"], after - before));
    } else {
      return;
    }
    self.info_chat_session_change(map(), map({{id, self.sessions_.get(session_id)}}), map());
  });
  return task_id;
}

// --- Pushes ---

void ChatModelImpl::HANDLERS(const Value& header, const Value& body) {
  reset_copies();
  const Value cmd = body["cmd"];
  if (cmd.has_text()) {
    use<Log>().debug(kTag, "HANDLERS cmd: ", cmd);
    const std::string name = cmd.text();
    if (name == "info_msg") return info_msg(body);
    if (name == "info_create_group" || name == "info_update_group") {
      // The single group is wrapped in a list for the shared group path; a push without a group
      // map is dropped silently.
      if (body["group"].is_map()) process_groups_on_change(list({body["group"]}));
      return;
    }
    if (name == "info_delete_group") return info_delete_group(body);
    if (name == "info_add_group_member") return info_add_group_member(body);
    if (name == "info_remove_group_member") return info_remove_group_member(body);
    // This command is accepted without any action, and returning here keeps it from being logged
    // as unknown.
    if (name == "info_add_invited_member") return;
    return use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "exec_default_handler",
                              map({{"cmd", concat("_", name)}}));
  }
  // A push without a cmd text belongs to the role chat if its header names a method; only what
  // fits neither form is logged as unknown.
  if (header["method"].has_text()) return use<RoleChat>().handlers(header, body);
  use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "HANDLERS_unknown_type");
}

void ChatModelImpl::info_msg(const Value& body) {
  const Value msgs = body["msgs"];
  if (!msgs.is_table() || msgs.empty()) return;
  ChatBase& base = use<ChatBase>();
  base.msgs_player_to_cache(msgs);
  // The same function files the messages whether or not the user information could be filled in,
  // so a failed lookup doesn't lose the push.
  const auto file = [](ChatModelImpl& self, const Value& filled) {
    // A push still being filled when the model was destroyed is dropped, as any later push is.
    if (self.destroy_flag_) return;
    // One batch per session, in the order the sessions first appear.
    std::vector<std::pair<std::string, Value>> batches;
    for (const Value& message : filled.items()) {
      if (!can_file(message)) continue;
      const std::string id = to_text(message["session_id"]);
      // A linear search in a vector keeps the order of first appearance: messages for sessions A,
      // B, A give a batch of two for A, then one for B. The iterator is taken from insert because
      // growing the vector invalidates the old one.
      auto batch = std::find_if(batches.begin(), batches.end(), [&](const auto& b) { return b.first == id; });
      if (batch == batches.end()) batch = batches.insert(batches.end(), {id, list()});
      batch->second.push(message);
    }
    for (const auto& [id, batch] : batches) {
      // Counting must precede the update below, which stores the batch and would make its messages
      // look already held. For a session not yet held this does nothing, and the count is set when
      // the session is built.
      self.add_session_unread(id, self.unread_not_held(id, batch));
      // Sorting puts the newest message last, where update_session_msgs looks for it.
      sort_msgs(batch);
      self.update_session_msgs(batch.at(0)["session_id"], batch);
    }
  };
  base.replace_msgs_user_info_before_cb(
      msgs, Callback(guarded<const Value&>(file)),
      Callback(guarded<>([file, msgs](ChatModelImpl& self) { file(self, msgs); })));
}

}  // namespace vuvodez
