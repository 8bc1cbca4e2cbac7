/*
 * Forwards a game's chat calls to the shared implementation and carries notices back to the game's
 * callbacks. On the way in, each operation goes through `guard`, which turns a failure into a
 * returned value. On the way out, `MapChatHandler` looks up the notice by name in the game's
 * table, and `ChatHandlerClass` makes such handlers. The operations themselves hold no chat logic,
 * so argument checks and results come from `ChatModelImpl`.
 */
#include "vuvodez/chat/export/chat_model.h"

#include "vuvodez/chat/chat_model_impl.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/guarded_calls.h"
#include "vuvodez/runtime/once_copies.h"

namespace vuvodez {

// An Error thrown by `create` leaves the constructor, and no model exists then. The Sdk is kept by
// reference and must outlive the model.
ChatModel::ChatModel(Sdk& sdk, std::shared_ptr<ChatBaseHandler> handler, const Value& init_param)
    : sdk_(sdk), impl_(ChatModelImpl::create(sdk, std::move(handler), init_param)) {}

// Gives up this object's share of the implementation without calling `destroy()` on it.
ChatModel::~ChatModel() = default;

// Each public operation passes its work here as a lambda. These lambdas capture the caller's
// arguments by reference, so the work has to finish before `guard` returns; it must not be stored
// or deferred.
template <class F>
Value ChatModel::guard(F operation) {
  // A record changed since an earlier call is copied afresh.
  sdk_.use<OnceCopies>().reset_deepcopy_only_once_record();
  // Of the results of the guarded call only the first is kept, which is either the operation's own
  // value or the error record.
  return sdk_.use<GuardedCalls>()
      .vuvodez_call(Callback([&operation]() -> Value { return operation(); }), {})
      .first();
}

// Success answers nil, so a value that is not nil means the tick failed.
Value ChatModel::tick() {
  return guard([&] {
    impl_->tick();
    return Value();
  });
}

// `func` is moved on inside the guarded lambda, so the lambda can serve for one call only.
// Wrapping the result in `Value` gives the operations one return type, whatever the implementation
// answers.
Value ChatModel::add_callback(const Value& task_id, Callback func) {
  return guard([&] { return Value(impl_->add_callback(task_id, std::move(func))); });
}

Value ChatModel::get_session_msg(const Value& iter_data, const Value& search_direction,
                                 const Value& max_msg_count) {
  return guard([&] { return Value(impl_->get_session_msg(iter_data, search_direction, max_msg_count)); });
}

Value ChatModel::get_to_user_session_id(const Value& user_id) {
  return guard([&] { return Value(impl_->get_to_user_session_id(user_id)); });
}

// An `at_list` left out arrives as nil and is passed on as nil; no default is filled in here.
Value ChatModel::send_rich_text(const Value& session_id, const Value& data, const Value& at_list) {
  return guard([&] { return Value(impl_->send_rich_text(session_id, data, at_list)); });
}

Value ChatModel::send(const Value& session_id, const Value& content, const Value& at_list) {
  return guard([&] { return Value(impl_->send("send", session_id, content, at_list)); });
}

Value ChatModel::resend(const Value& send_id) {
  return guard([&] { return Value(impl_->resend(send_id)); });
}

Value ChatModel::create_to_user_session(const Value& to_id) {
  return guard([&] { return Value(impl_->create_to_user_session(to_id)); });
}

Value ChatModel::set_msg_received(const Value& session_id, const Value& received_ts) {
  return guard([&] { return Value(impl_->set_msg_received(session_id, received_ts)); });
}

// Arguments are not checked at this level. A caller that expects a task id has to be ready for an
// error record in its place.
Value ChatModel::create_group(const Value& members, const Value& invite_msg, const Value& info) {
  return guard([&] { return Value(impl_->create_group(members, invite_msg, info)); });
}

Value ChatModel::add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id) {
  return guard([&] { return Value(impl_->add_group_member(adds, invite_msg, group_id)); });
}

// `group_id` comes last in the group operations that take other arguments too. Since every
// parameter is a `Value`, a swapped pair still compiles.
Value ChatModel::reply_add_group_member(const Value& reply_msg, const Value& is_agree,
                                        const Value& group_id) {
  return guard([&] { return Value(impl_->reply_add_group_member(reply_msg, is_agree, group_id)); });
}

Value ChatModel::remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id) {
  return guard([&] { return Value(impl_->remove_group_member(removes, remove_msg, group_id)); });
}

Value ChatModel::update_group(const Value& info, const Value& group_id) {
  return guard([&] { return Value(impl_->update_group(info, group_id)); });
}

Value ChatModel::delete_group(const Value& group_id) {
  return guard([&] { return Value(impl_->delete_group(group_id)); });
}

Value ChatModel::exit_group(const Value& group_id) {
  return guard([&] { return Value(impl_->exit_group(group_id)); });
}

Value ChatModel::get_group_be_invited_history() {
  return guard([&] { return Value(impl_->get_group_be_invited_history()); });
}

Value ChatModel::report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                            const Value& msg_id) {
  return guard([&] { return Value(impl_->report_msg(report_type_id, report_desc, session_id, msg_id)); });
}

Value ChatModel::get_chat_config() {
  return guard([&] { return Value(impl_->get_chat_config()); });
}

Value ChatModel::set_chat_config(const Value& chat_config) {
  return guard([&] { return Value(impl_->set_chat_config(chat_config)); });
}

// `impl_` is kept after this call, so later operations still reach the same implementation and do
// not meet a null pointer.
Value ChatModel::destroy() {
  return guard([&] {
    impl_->destroy();
    return Value();
  });
}

// --- The handler class ---

void MapChatHandler::call(std::string_view name, Args args) {
  // Looked up anew for each notice, so the table's content at that moment decides which callback
  // runs.
  const Value operation = table_[name];
  // Whatever the game's callback returns is discarded. An entry that is not a callback, such as a
  // text, counts as missing.
  if (operation.is_callback()) return void(operation.callback().apply(args));
  // For a game's own table that holds only `info_chat_msgs`, a group change ends in the Error "the
  // chat handler has no info_group_changes".
  if (!base_) throw Error(concat("the chat handler has no ", name));
}

void MapChatHandler::info_chat_state(const Value& state) { call("info_chat_state", {state}); }

void MapChatHandler::info_chat_rpc_result(const Value& task_id, const Value& task_name, const Value& result) {
  call("info_chat_rpc_result", {task_id, task_name, result});
}

void MapChatHandler::info_chat_session_change(const Value& adds, const Value& updates, const Value& removes) {
  call("info_chat_session_change", {adds, updates, removes});
}

void MapChatHandler::info_chat_msgs(const Value& session_type, const Value& session_id, const Value& msgs) {
  call("info_chat_msgs", {session_type, session_id, msgs});
}

void MapChatHandler::info_group_changes(const Value& adds, const Value& updates, const Value& removes) {
  call("info_group_changes", {adds, updates, removes});
}

std::shared_ptr<ChatBaseHandler> ChatHandlerClass::New(const Value& table) {
  // Refuses nil and other values that are not maps when the handler is made, before any notice
  // needs a lookup in them.
  require(table.is_map(), "handler should be table");
  // The comparison sets `base_`: true for the shared class, where missing notices are ignored, and
  // false for another table, where they are Errors.
  return std::make_shared<MapChatHandler>(table, table == class_);
}

void ChatHandlerClass::describe(Exports& exports) {
  // The lambda's deduced return type drops the reference, so the export receives a `Value` and not
  // a reference to the member `class_`.
  exports.function("createSubClass", [this] { return createSubClass(); });
}

}  // namespace vuvodez
