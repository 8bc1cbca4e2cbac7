// `vuvodez_badge_anns`: the red dots of announcements, which no badge service holds. Each subscribed type
// polls the launcher's announcement detail every 300 s; a listed announcement is lit until it is read, and
// read marks outlive the process. Each type's subscriber gets the type's tree:
//   {app_id "platform/announcement", tree_id: the type, cache_ttl 300,
//    tree_info {is_activated, children: [{node_id: the announcement id, is_activated}]}}
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/held_changes.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

// The ids under which announcement trees travel, and the announcement types.
namespace badge_anns {
inline constexpr std::string_view APP_ANNOUNCEMENT = "platform/announcement";
inline constexpr std::string_view TYPE_LOGIN = "login";
inline constexpr std::string_view TYPE_GAMEBOX = "login";
}  // namespace badge_anns

class BadgeAnns final : public Module {
 public:
  static constexpr Seconds kPollInterval{300};

  using Module::Module;

  // Loads the read marks. While the store cannot be read, marks set meanwhile are held, and join the stored
  // ones at the first read that succeeds: any later call tries again.
  void init();
  // The one handler of the type, which gets its tree; starts polling. An empty type does nothing.
  void subscribe(const Value& ann_type, Callback handler);
  // Polling stops with the last handler.
  void unsubscribe(const Value& ann_type);
  // {announcement id: {uuid, has_read}}; empty for an unknown or empty type.
  Value get_notice_badge(const Value& ann_type);
  // Fetches now, then cb(the type's tree); cb(an empty record) at once for an empty type.
  void get_notice_badge_tree_imm(const Value& ann_type, const Value& tags, const Value& server, Callback cb);
  // cb(whether the fetched tree is lit).
  void has_unread_notice(const Value& ann_type, const Value& tags, const Value& server, Callback cb);
  // Marks the announcement read for good and publishes the type. False when either is empty.
  bool consume(const Value& ann_type, const Value& ann_id);
  // Forgets every read mark from the next start on.
  void clear_badge();

  void describe(Exports& exports) override;

 private:
  struct Entry {
    std::string uuid;
    bool has_read;
  };
  struct TypeState {
    std::optional<std::string> hash;
    std::vector<Entry> body;
  };
  struct Chain {
    bool running = false;
    Generation steps;
  };

  void fetch(const std::string& type, const Value& tags, const Value& server, std::function<void()> then);
  bool update(const std::string& type, const std::string& hash, const Value& detail_text);
  bool is_read(const std::string& type, const TypeState& previous, const Value& announcement) const;
  void publish(const std::string& type);
  Value tree_of(const std::string& type) const;
  void start_polling();
  void start_chain(const std::string& type);
  void step(const std::string& type, const Generation::Mark& mark);
  void stop_polling();
  void save_read_marks();

  std::map<std::string, bool, std::less<>> read_;  // The stored marks with the changes since, once read.
  HeldChanges<std::string, bool> held_;
  std::map<std::string, TypeState, std::less<>> states_;
  std::map<std::string, Callback, std::less<>> subscribers_;
  std::map<std::string, Chain, std::less<>> chains_;
  bool polling_ = false;
  LazyKeyStore stored_read_{sdk(), "VUVODEZ_BADGE_ANNS_READ", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
