// `vuvodez_badge_manager`: the red dots that native UI, such as the game box, draws. It fetches the trees in
// one batch, fetches each again after its time to live, takes the trees that the service pushes over the chat
// connection, clears red dots locally when the host or the game reports a node as seen, and tells the host
// whenever anything changed. Announcements are one more application, whose tree the device computes.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "vuvodez/badge/badge_anns.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class BadgeManager final : public Module {
 public:
  static constexpr Seconds kDefaultInterval{300};
  static constexpr Seconds kChatTick{1};
  static constexpr int kConsumeCall = 1;

  using Module::Module;
  void load() override;

  // Starts the manager; later calls only log.
  void init();
  // queries [{app_id, tree_id, and for announcements ann_type}]: cb(true, batch_result, data) or
  // cb(false, code, message[, body]); without a role cb(false, -1, "no login"). cb may be absent.
  void batch_get_tree(const Value& queries, Callback cb = {});
  // cb(true, the stored root as JSON text), or cb(false).
  void get_badge_tree(const Value& app_id, const Value& tree_id, Callback cb);
  // Clears the node locally and reports it to the service; cb gets the report's result. An incomplete node
  // clears and reports nothing, and cb hears (false, -1, message) at the next tick.
  void consume(const Value& app_id, const Value& tree_id, const Value& node_id, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  using Trees = std::map<std::string, Value, std::less<>>;

  Trees* trees_of(const Value& app_id);
  void store(const Value& record, bool sets_interval = true);
  void notify_host();
  Value host_configuration();
  void start_announcements(const Value& app_id, const Value& ann_type);
  void refetch(const std::string& app_id, const std::string& tree_id, Generation::Mark loop);
  void requery();
  void on_role_end();
  void on_host_call(const Value& call_id, const Value& text);
  void on_push(const Value& header, const Value& message);
  void on_chat_state(const Value& state, const Value& result);
  void start_chat_tick();
  void chat_tick();

  std::map<std::string, Trees, std::less<>> store_;
  std::map<std::string, Seconds, std::less<>> intervals_;
  std::map<std::string, Generation, std::less<>> loops_;  // A role's end ends the loops of its applications.
  bool inited_ = false;
  bool chat_tick_started_ = false;
};

}  // namespace vuvodez
