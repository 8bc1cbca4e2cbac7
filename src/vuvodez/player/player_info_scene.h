// `player_info_scene`: the scenes of player profiles. A scene names the fields of a profile that one use
// shows; its definition (a field tree, a select-all flag and the service's hash) is learnt from the
// user-information service and kept for the life of the process.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace OFFICIAL_SCENE {
inline constexpr std::string_view DEFAULT = "default";
inline constexpr std::string_view CHAT = "chat";
inline constexpr std::string_view BBS = "bbs";
inline constexpr std::string_view FRIEND = "friend";
inline constexpr std::string_view LIVE = "live";
inline constexpr std::string_view FRIEND_APPLY = "friend_apply";
inline constexpr std::string_view BLACK_LIST = "black_list";
inline constexpr std::string_view FOLLOW = "follow";
}  // namespace OFFICIAL_SCENE

class PlayerInfoScene final : public Module {
 public:
  using Module::Module;

  // cb(true, trees, flags, hashes) by scene id, from memory and then from the service for the rest; before
  // it returns when nothing is missing. cb(false, code, message).
  void get_scene_infos(const Value& scene_ids, Callback cb);
  // cb(true, tree, flag, hash), all nil when the service does not define the scene.
  void get_scene_info(const Value& scene_id, Callback cb);

  // The live tree, flag and hash; nothing without a definition.
  Values get_scene_player_info_keys(const Value& scene_id);
  bool is_selected_all(const Value& scene_id);
  // A new record cut to the scene; nil without a definition.
  Value filter_player_info(const Value& scene_id, const Value& record);
  // The three live maps.
  Values get_all_scenes();
  // "" without a hash.
  Value get_scene_md5(const Value& scene_id);
  // The field tree of a schema {selected_all, children}.
  static Value transform_to_scene_info(const Value& schema);
  void set_scene_info(const Value& scene_id, const Value& tree, const Value& flag, const Value& hash);

  // The field tree, or nil.
  Value tree_of(std::string_view scene_id) const { return trees_[scene_id]; }

  void describe(Exports& exports) override;

 private:
  void fetch(const Value& missing, const Value& found, Callback cb);
  void add_to(const Value& found, std::string_view scene_id) const;

  Value trees_ = map();
  Value flags_ = map();
  Value hashes_ = map();
};

}  // namespace vuvodez
