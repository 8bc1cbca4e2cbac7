// What a game implements to hear an object chat model: five notices, each empty in this base. Everything a
// notice hands over is the game's own copy.
#pragma once

#include <memory>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ChatBaseHandler {
 public:
  virtual ~ChatBaseHandler() = default;

  // "online" or "offline".
  virtual void info_chat_state(const Value& state) {}
  // A request has ended: its task id, task name and result record.
  virtual void info_chat_rpc_result(const Value& task_id, const Value& task_name, const Value& result) {}
  // Maps from session id to session record.
  virtual void info_chat_session_change(const Value& adds, const Value& updates, const Value& removes) {}
  // "personal", "group" or "system", the session id, and the messages.
  virtual void info_chat_msgs(const Value& session_type, const Value& session_id, const Value& msgs) {}
  // Maps from group id to group record.
  virtual void info_group_changes(const Value& adds, const Value& updates, const Value& removes) {}
};

// A handler whose notices call the callbacks of a map by name. A notice that the map lacks is an Error,
// unless the map was made by `createSubClass`, whose missing notices do nothing as the base's do.
class MapChatHandler final : public ChatBaseHandler {
 public:
  MapChatHandler(Value table, bool base_answers_missing)
      : table_(std::move(table)), base_(base_answers_missing) {}

  void info_chat_state(const Value& state) override;
  void info_chat_rpc_result(const Value& task_id, const Value& task_name, const Value& result) override;
  void info_chat_session_change(const Value& adds, const Value& updates, const Value& removes) override;
  void info_chat_msgs(const Value& session_type, const Value& session_id, const Value& msgs) override;
  void info_group_changes(const Value& adds, const Value& updates, const Value& removes) override;

 private:
  void call(std::string_view name, Args args);

  Value table_;
  bool base_;
};

// `vuvodez_chat_handler`: the one handler class of an SDK that games extend.
class ChatHandlerClass final : public Module {
 public:
  using Module::Module;

  // The shared class: a map whose notices the game sets; the same map on every call.
  const Value& createSubClass() { return class_; }
  // A handler made from a table: the shared class, or a table of the game's own.
  std::shared_ptr<ChatBaseHandler> New(const Value& table);

  void describe(Exports& exports) override;

 private:
  Value class_ = map();
};

}  // namespace vuvodez
