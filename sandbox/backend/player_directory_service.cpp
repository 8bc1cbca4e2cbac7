#include "sandbox/backend/player_directory_service.h"

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/user_info_service.h"
#include "sandbox/base64.h"
#include "sandbox/crypto.h"
#include "sandbox/deployment.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUnauthorised = 401;
constexpr int kBadParameters = 10001;
constexpr int kSceneSuccess = 200;
constexpr unsigned char kBlobFormat = 1;

Response success(const Value& fields = map()) {
  fields.set("code", 0);
  return Response::json(fields);
}

Response refusal(std::string_view message) {
  return Response::json(map({{"code", kBadParameters}, {"message", message}}));
}

std::string little_endian(uint64_t number, size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xff);
  return bytes;
}

Value leaf_schema(std::initializer_list<std::string_view> names) {
  Value children = map();
  for (const std::string_view name : names) children.set(name, map());
  return children;
}

}  // namespace

void PlayerDirectoryService::install() {
  set_scene("default", map({{"selected_all", true}, {"children", map()}}));
  const Value profile_fields = map({{"children", leaf_schema({"name", "level"})}});
  const Value scene = map({{"selected_all", false},
                           {"children", map({{"player_id", map()},
                                             {"account", map()},
                                             {"server_id", map()},
                                             {"player_info", profile_fields}})}});
  set_scene("friend", scene);
  set_scene("chat", deep_copy(scene));

  backend_.route("/params_manage/get_scene_info", [this](const Request& request) {
    if (!backend_.service<UserInfoService>().sender_of(request)) return Response::failure(kUnauthorised);
    Value data = list();
    for (const Value& id : request.json()["scene_ids"].items()) {
      const Value entry = scene_entry(id.text_or(""));
      if (!entry.is_nil()) data.push(entry);
    }
    return Response::json(map({{"code", kSceneSuccess}, {"message", "ok"}, {"data", data}}));
  });
  backend_.route("/player_api/get_player_info_list",
                 [this](const Request& request) { return player_list(request); });
  backend_.route("/client_api/get_account_infos",
                 [this](const Request& request) { return account_infos(request); });
  backend_.route("/player_api/get_chat_customer_info_list",
                 [this](const Request& request) { return customer_infos(request); });
  backend_.route("/client_api/player_change_server", [this](const Request& request) {
    if (!backend_.service<Accounts>().sender_of(request)) return Response::failure(kUnauthorised);
    const Value body = request.json();
    return success(map({{"player_id", body["player_id"]}, {"server_id", body["want_to_server_id"]}}));
  });
  backend_.route("/client_api/batch_player_change_server",
                 [this](const Request& request) { return change_servers(request); });
  backend_.route("/logined/v2/account_vip_info", [this](const Request& request) {
    if (!backend_.service<Accounts>().sender_of(request)) return Response::failure(kUnauthorised);
    const Value body = request.json();
    if (!body["ptoken"].has_text() || body["player_id"].is_nil())
      return refusal("ptoken and player_id are required");
    return success(map({{"vipinfo", map({{"player_id", body["player_id"]}, {"level", 3}})}}));
  });
}

void PlayerDirectoryService::set_scene(std::string_view scene_id, const Value& schema) {
  scenes_.set(scene_id, schema);
  hashes_.set(scene_id, concat(scene_id, "-", ++versions_));
}

Value PlayerDirectoryService::scene_entry(std::string_view scene_id) const {
  const Value schema = scenes_[scene_id];
  if (schema.is_nil()) return {};
  return map(
      {{"scene_id", scene_id}, {"hash", hashes_[scene_id]}, {"params", map({{"player_info", schema}})}});
}

void PlayerDirectoryService::set_profile(const Value& profile) {
  const Value stored = deep_copy(profile);
  stored.set("version", version_of(++versions_));
  profiles_.set(profile["player_id"].text(), stored);
}

std::string PlayerDirectoryService::version_of(int64_t update_time) {
  const std::string random = random_bytes(4);
  uint32_t number = 0;
  for (size_t i = 4; i-- > 0;) number = (number << 8) | static_cast<uint8_t>(random[i]);
  Rc4Stream cipher(concat(number, sandbox_settings().player_info_version_key));
  const std::string time = cipher.apply(little_endian(static_cast<uint64_t>(update_time), 8));
  return base64_encode(std::string(1, static_cast<char>(kBlobFormat)) + random + time);
}

void PlayerDirectoryService::set_customer(std::string_view chat_user_id, const Value& account_info) {
  customers_.set(chat_user_id, map({{"account_id", chat_user_id}, {"account_info", account_info}}));
}

Value PlayerDirectoryService::profile_of(std::string_view player_id) {
  const Value known = profiles_[player_id];
  if (!known.is_nil()) return known;
  for (const Role* role : backend_.service<UserInfoService>().roles()) {
    if (role->player_id != player_id) continue;
    set_profile(map({{"player_id", role->player_id},
                     {"account", role->uid},
                     {"server_id", "s1"},
                     {"player_info", map({{"name", concat("role ", role->player_id)}, {"level", 1}})}}));
    return profiles_[player_id];
  }
  return {};
}

Response PlayerDirectoryService::player_list(const Request& request) {
  if (!backend_.service<UserInfoService>().sender_of(request)) return Response::failure(kUnauthorised);
  const Value body = request.json();
  const Value ids = body["player_id_list"];
  if (!ids.is_list() || ids.size() > kMaxPlayerIds) return refusal("player_id_list holds 1 to 200 ids");
  Value players = list();
  for (const Value& id : ids.items()) {
    const Value profile = profile_of(id.text_or(""));
    if (!profile.is_nil()) players.push(deep_copy(profile));
  }
  const Value reply = map({{"player_list", players}});
  const std::string scene_id = body["scene_id"].text_or("default");
  // An empty hash asks for the definition as well as a stale one does; no hash asks for none.
  if (body.has("scene_hash") && body["scene_hash"] != hashes_[scene_id]) {
    const Value entry = scene_entry(scene_id);
    if (!entry.is_nil()) reply.set("scene_info", entry);
  }
  return success(reply);
}

Response PlayerDirectoryService::account_infos(const Request& request) {
  if (!backend_.service<Accounts>().sender_of(request)) return Response::failure(kUnauthorised);
  Value records = list();
  for (const Value& id : request.json()["account_ids"].items()) {
    std::string last_player;
    for (const Role* role : backend_.service<UserInfoService>().roles()) {
      if (role->uid == id.text_or("")) last_player = role->player_id;
    }
    if (last_player.empty()) continue;
    records.push(map({{"account_id", id},
                      {"nickname", concat("account ", id)},
                      {"official_info", map({{"last_login_player", last_player}})}}));
  }
  return success(map({{"account_list", records}}));
}

Response PlayerDirectoryService::customer_infos(const Request& request) {
  if (!backend_.service<UserInfoService>().sender_of(request)) return Response::failure(kUnauthorised);
  Value records = list();
  for (const Value& id : request.json()["chat_user_ids"].items()) {
    const Value record = customers_[id.text_or("")];
    if (!record.is_nil()) records.push(deep_copy(record));
  }
  return success(map({{"account_list", records}}));
}

Response PlayerDirectoryService::change_servers(const Request& request) {
  if (!backend_.service<Accounts>().sender_of(request)) return Response::failure(kUnauthorised);
  const Value changes = request.json()["change_info_list"];
  if (!changes.is_table() || changes.size() > kMaxChanges) return refusal("change_info_list holds up to 30");
  Value results = list();
  for (const Value& change : changes.items()) {
    results.push(
        map({{"player_id", change["player_id"]}, {"server_id", change["want_to_server_id"]}, {"code", 0}}));
  }
  return success(map({{"change_result", results}}));
}

}  // namespace vuvodez::sandbox
