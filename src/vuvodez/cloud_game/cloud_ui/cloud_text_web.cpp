/*
 * Looks up the dialog record of a scene, first in the delivered configuration and then in the
 * built-in document that `load()` must have set. The play mode decides which list of a document is
 * searched. Tips come from the built-in document alone. Callers get copies, and a nil value when
 * nothing matches.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_text_web.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_text_web#";

// The last entry of the list for that scene; a list ends at its first gap.
Value last_match(const Value& entries, std::string_view scene) {
  Value found;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Value entry = entries.at(i);
    if (entry.is_nil()) break;
    // The search goes on after a hit, so of two entries for one scene the later wins.
    if (entry["scene"] == scene) found = entry;
  }
  // The copy lets callers adjust the record without changing the cached documents.
  return found.is_nil() ? Value() : deep_copy(found);
}

}  // namespace

void CloudTextWeb::load() { built_in_ = built_in_web_ui_content(); }

Value CloudTextWeb::delivered_content() {
  if (!delivered_.is_nil()) return delivered_;
  const Value config = use<CloudAdapter>().get_cloud_static_config();
  // Only a non-nil result is kept; until the configuration has this content, each call asks the
  // adapter again.
  if (config.is_table() && !config.empty()) delivered_ = config["config"]["web_ui_content"];
  return delivered_;
}

Value CloudTextWeb::match(const Value& document, std::string_view scene) {
  const bool try_play = use<CloudGameFacade>().cloud_game_play_mode() ==
                        CloudStateManager::CLOUD_GAME_PLAY_MODE::CLOUD_MOBILE_TRY_PLAY;
  return last_match(document[try_play ? "dialog_infos_try_play" : "dialog_infos"], scene);
}

Value CloudTextWeb::get_txt(std::string_view scene) {
  const Value delivered = delivered_content();
  Value record;
  if (delivered.is_table() && !delivered.empty()) record = match(delivered, scene);
  if (!record.is_nil()) return record;
  record = match(built_in_, scene);
  // Sent before the result is checked, so a scene missing from both documents reports both
  // actions.
  use<CloudStat>().stat_action("web_content_ui_use_local_scene", scene);
  if (!record.is_nil()) return record;
  use<Log>().warn(kTag, "do not find the content for scene ", scene);
  use<CloudStat>().stat_action("web_content_ui_not_found_scene", scene);
  return {};
}

Value CloudTextWeb::get_tips(std::string_view scene) { return last_match(built_in_["tips_infos"], scene); }

void CloudTextWeb::describe_scenes(Exports& exports) {
  const Value scenes = map();
  for (const auto& [name, value] : SCENES) scenes.set(name, value);
  exports.constant("SCENE", scenes);
  const Value tips = map();
  for (const std::string_view value : TIPS_SCENES) {
    // `TIPS_SCENES` holds values only, so the names are found by searching `SCENES` backwards.
    for (const auto& [name, scene] : SCENES) {
      if (scene == value) tips.set(name, value);
    }
  }
  exports.constant("TIPS_SCENE", tips);
}

void CloudTextWeb::describe(Exports& exports) {
  describe_scenes(exports);
  exports.function("get_txt", [this](std::string scene) { return get_txt(scene); });
  exports.function("get_tips", [this](std::string scene) { return get_tips(scene); });
}

}  // namespace vuvodez
