/*
 * Learns scene definitions from the service and cuts profile records down to the fields a scene
 * names. Three parallel maps keyed by scene id hold the tree, the flag and the hash;
 * set_scene_info writes all three together, and the other methods read them. get_scene_infos
 * splits the asked ids into known and missing, has fetch request the missing ones in a single
 * call, and answers both through one shared list that add_to fills. The synchronous lookups do not
 * fetch: before a definition has been loaded they answer nil, false or an empty text.
 */
#include "vuvodez/player/player_info_scene.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "player#player_info_scene";
// The success code inside the reply body, checked after the HTTP status, so a reply has to pass
// both. The profile list request expects 0 in the same place.
constexpr int kServiceSuccess = 200;

// Cuts one level of the record by the tree; recursion stops at the value's own depth bound.
Value cut(const Value& record, const Value& tree, int depth) {
  // The walk follows the tree and not the record, so fields the tree does not name are dropped.
  // With the tree {a: {b: true}, c: true}, the record {a: {b: 1, d: 2}, c: false, e: 3} becomes
  // {a: {b: 1}}.
  Value result = map();
  if (depth > kMaxDepth) return result;
  for (const auto& [name, node] : tree.entries()) {
    const Value value = record.get(name);
    // A false field is left out just like an absent one, so readers of a cut record must take
    // absence as false.
    if (value.is_nil() || value.is_false()) continue;
    if (node.is_map()) {
      // A nested node expects a table. Another kind of value is replaced by nil, so a raw value
      // does not show up where the tree promises fields.
      result.put(name, value.is_table() ? cut(value, node, depth + 1) : Value());
    } else {
      result.put(name, value);
    }
  }
  return result;
}

// Turns a schema into the tree that cut reads: a node with its own children becomes a nested map,
// anything else becomes true. {selected_all: false, children: {name: {}, guild: {children: {id:
// {}}}}} gives {name: true, guild: {id: true}}.
Value transform(const Value& schema, int depth) {
  Value tree = map();
  if (depth > kMaxDepth || !schema.is_table()) return tree;
  // The outer call passes the wrapper with `children` inside, while the recursion passes the
  // children map itself; both forms are accepted here.
  const Value children = schema["children"].is_table() ? schema["children"] : schema;
  for (const auto& [name, node] : children.entries()) {
    if (node.is_table() && node["children"].is_table()) {
      tree.put(name, transform(node["children"], depth + 1));
    } else {
      tree.put(name, true);
    }
  }
  return tree;
}

}  // namespace

void PlayerInfoScene::get_scene_infos(const Value& scene_ids, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_scene_infos", LOG_LEVEL::LOW);
  const Callback result = log.answering(kTag, "get_scene_infos", LOG_LEVEL::LOW, std::move(cb));
  // Slots 0, 1 and 2 collect trees, flags and hashes. The copies captured below must share these
  // maps, because answer reads what fetch adds to them later.
  const Value found = list({map(), map(), map()});
  const Value missing = list();
  for (const Value& id : scene_ids.items()) {
    // The tree alone decides whether a scene counts as known.
    if (trees_.get(id).is_nil()) {
      missing.push(id);
    } else {
      add_to(found, to_text(id));
    }
  }
  const Callback answer = [result, found](const Value& ok, const Value& code, const Value& message) {
    if (ok.truthy()) {
      result(true, found.at(0), found.at(1), found.at(2));
    } else {
      // One failed request fails the whole answer: scenes already found in memory are not handed
      // out with it.
      result(false, code, message);
    }
  };
  if (missing.empty()) {
    answer(true);
    return;
  }
  fetch(missing, found, answer);
}

void PlayerInfoScene::fetch(const Value& missing, const Value& found, Callback cb) {
  post_json(sdk(), service_url(sdk(), "user-info", "/params_manage/get_scene_info"),
            map({{"scene_ids", missing}}), {}, [this, found, cb](const Value& status, const Value& body) {
              if (status != kHttpOk) {
                cb(false, status, "");
                return;
              }
              // The service can refuse inside a reply whose HTTP status is fine; its own code is
              // then passed on, with an empty text for a missing message.
              if (body["code"] != kServiceSuccess) {
                cb(false, body["code"], body["message"].or_if_nil(""));
                return;
              }
              for (const Value& entry : body["data"].items()) {
                const Value schema = entry["params"]["player_info"];
                // Scenes are named by texts; an entry under anything else defines none of them.
                if (!schema.is_table() || !entry["scene_id"].is_text()) continue;
                // Stored first, because add_to reads the definition back from the three maps.
                set_scene_info(entry["scene_id"], transform_to_scene_info(schema), schema["selected_all"],
                               entry["hash"]);
                add_to(found, to_text(entry["scene_id"]));
              }
              // A scene the service left out is no failure. Its id is just absent from the three
              // answered maps.
              cb(true);
            });
}

void PlayerInfoScene::add_to(const Value& found, std::string_view scene_id) const {
  // Callers get a deep copy, so changing an answered tree does not alter how later records are
  // cut.
  found.at(0).set(scene_id, deep_copy(trees_[scene_id]));
  // The flag is stored as it came and becomes a strict boolean here: only true selects all, nil or
  // another kind gives false.
  found.at(1).set(scene_id, flags_[scene_id].is_true());
  found.at(2).set(scene_id, hashes_[scene_id]);
}

void PlayerInfoScene::get_scene_info(const Value& scene_id, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_scene_info", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_scene_info", LOG_LEVEL::LOW, std::move(cb));
  get_scene_infos(list({scene_id}), [scene_id, answer](const Value& ok, const Value& trees,
                                                       const Value& flags, const Value& hashes) {
    if (ok.truthy()) {
      const Value tree = trees.get(scene_id);
      answer(true, tree, tree.is_nil() ? Value() : flags.get(scene_id), hashes.get(scene_id));
    } else {
      // On failure the first two results are not maps: `trees` carries the code and `flags` the
      // message.
      answer(false, trees, flags);
    }
  });
}

Values PlayerInfoScene::get_scene_player_info_keys(const Value& scene_id) {
  use<PlayerLogUtil>().call(kTag, "get_scene_player_info_keys", LOG_LEVEL::LOW);
  const Value tree = trees_.get(scene_id);
  // An unknown scene gives no values at all, which differs from three nils.
  if (tree.is_nil()) return {};
  return {tree, flags_.get(scene_id), hashes_.get(scene_id)};
}

bool PlayerInfoScene::is_selected_all(const Value& scene_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "is_selected_all", LOG_LEVEL::LOW);
  // False also stands for a scene without a definition, so it does not prove that the scene is
  // known.
  const bool flag = flags_.get(scene_id).is_true();
  log.returned(kTag, "is_selected_all", LOG_LEVEL::LOW);
  return flag;
}

Value PlayerInfoScene::filter_player_info(const Value& scene_id, const Value& record) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "filter_player_info", LOG_LEVEL::LOW);
  Value result;
  const Value tree = trees_.get(scene_id);
  // The select-all flag wins over the tree: the whole record is copied and no field is filtered.
  // Without the flag, a record that is not a table gives nil.
  if (flags_.get(scene_id).is_true()) {
    result = deep_copy(record);
  } else if (!tree.is_nil() && record.is_table()) {
    result = cut(record, tree, 0);
  }
  log.returned(kTag, "filter_player_info", LOG_LEVEL::LOW);
  return result;
}

Values PlayerInfoScene::get_all_scenes() {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_all_scenes", LOG_LEVEL::LOW);
  log.returned(kTag, "get_all_scenes", LOG_LEVEL::LOW);
  return {trees_, flags_, hashes_};
}

Value PlayerInfoScene::get_scene_md5(const Value& scene_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_scene_md5", LOG_LEVEL::LOW);
  Value hash = hashes_.get(scene_id).or_if_nil("");
  log.returned(kTag, "get_scene_md5", LOG_LEVEL::LOW);
  return hash;
}

Value PlayerInfoScene::transform_to_scene_info(const Value& schema) { return transform(schema, 0); }

// Replaces a whole definition. Besides fetch, the profile requests call this when a reply brings a
// definition along, so a scene may change at run time.
void PlayerInfoScene::set_scene_info(const Value& scene_id, const Value& tree, const Value& flag,
                                     const Value& hash) {
  use<PlayerLogUtil>().call(kTag, "set_scene_info", LOG_LEVEL::LOW);
  trees_.put(scene_id, tree);
  flags_.put(scene_id, flag);
  // The hash goes back in every profile request: one of another kind counts as none.
  hashes_.put(scene_id, hash.is_text() || hash.is_number() ? hash : Value());
}

void PlayerInfoScene::describe(Exports& exports) {
  exports.function("get_scene_infos", &PlayerInfoScene::get_scene_infos);
  exports.function("get_scene_info", &PlayerInfoScene::get_scene_info);
  exports.function("get_scene_player_info_keys", &PlayerInfoScene::get_scene_player_info_keys);
  exports.function("is_selected_all", &PlayerInfoScene::is_selected_all);
  exports.function("filter_player_info", &PlayerInfoScene::filter_player_info);
  exports.function("get_all_scenes", &PlayerInfoScene::get_all_scenes);
  exports.function("get_scene_md5", &PlayerInfoScene::get_scene_md5);
  // Wrapped so that calls through the export leave log records, while calls from C++ to the static
  // method leave none.
  exports.function("transform_to_scene_info", [this](const Value& schema) {
    PlayerLogUtil& log = use<PlayerLogUtil>();
    log.call(kTag, "transform_to_scene_info", LOG_LEVEL::LOW);
    Value tree = transform_to_scene_info(schema);
    log.returned(kTag, "transform_to_scene_info", LOG_LEVEL::LOW);
    return tree;
  });
  exports.function("set_scene_info", &PlayerInfoScene::set_scene_info);
  exports.constant("OFFICIAL_SCENE", map({{"DEFAULT", OFFICIAL_SCENE::DEFAULT},
                                          {"CHAT", OFFICIAL_SCENE::CHAT},
                                          {"BBS", OFFICIAL_SCENE::BBS},
                                          {"FRIEND", OFFICIAL_SCENE::FRIEND},
                                          {"LIVE", OFFICIAL_SCENE::LIVE},
                                          {"FRIEND_APPLY", OFFICIAL_SCENE::FRIEND_APPLY},
                                          {"BLACK_LIST", OFFICIAL_SCENE::BLACK_LIST},
                                          {"FOLLOW", OFFICIAL_SCENE::FOLLOW}}));
}

}  // namespace vuvodez
