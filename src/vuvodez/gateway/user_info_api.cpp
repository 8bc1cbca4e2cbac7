#include "vuvodez/gateway/user_info_api.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/base_api.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "server_api#user_info";
constexpr std::string_view kPlayersPath = "/client_api/get_players";
constexpr Seconds kTokenTimeout = 30s;
constexpr int kNoPlayerToken = -1;

constexpr ServerApiOptions kAsAccount{.use_mivo_token = true, .trace = true};
constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true, .trace = true};

enum class Refusal { kBrief, kWithBody };

// Hands on one field of a successful reply, or for an empty name all of it.
Callback answering(Callback cb, std::string_view field, Refusal refusal = Refusal::kBrief) {
  return [cb = std::move(cb), field, refusal](Args result) {
    if (result[0].truthy()) return cb(true, field.empty() ? result[1] : result[1][field]);
    return refusal == Refusal::kWithBody ? cb.apply(result) : cb(false, result[1], result[2]);
  };
}

}  // namespace

UserInfoApi::UserInfoApi(Sdk& sdk) : Module(sdk) {}

UserInfoApi::~UserInfoApi() = default;

void UserInfoApi::load() { api_ = std::make_unique<ServerApi>(sdk(), "user-info"); }

// The request is signed with the server's time, so that is asked for first.
void UserInfoApi::get_player_token_http(const Value& player_id, Callback cb) {
  require(json::encode(player_id).has_value(), "player_id cannot be written as JSON");
  if (use<ServerTime>().did_sync_sever_time()) return request_player_token(player_id, std::move(cb));
  use<Gateway>().sync_server_time([this, player_id, cb](bool succ, const Value& status, const Value& body) {
    if (!succ) {
      use<Log>().warn(kTag, "time sync failed, status: ", status, ", code: ", body["code"],
                      ", message: ", body["message"]);
    }
    request_player_token(player_id, cb);
  });
}

void UserInfoApi::request_player_token(const Value& player_id, Callback cb) {
  using namespace QUARVEL_ERROR_CODE;  // NOLINT
  const Crypt& crypt = use<Crypt>();
  const std::string private_key = crypt.randomkey();
  const Value offer =
      map({{"algorithm_type", "dh1"}, {"public_key", crypt.base64encode(crypt.dhexchange(private_key))}});

  const auto is_answered = std::make_shared<bool>(false);
  use<Timer>().once(kTokenTimeout, [is_answered, cb] {
    if (!std::exchange(*is_answered, true)) cb(false, QUARVEL_ERROR_REQUEST_TIMEOUT, "time out");
  });
  const Callback on_result = [this, is_answered, private_key, cb](Args result) {
    if (std::exchange(*is_answered, true)) return Values();
    if (!result[0].truthy()) return cb(false, result[1], result[2]);
    const Value& reply = result[1];
    if (!reply["tiklo_token"].has_text())
      return cb(false, QUARVEL_ERROR_PLAYER_TOKEN_GET_FAILED, "tiklo_token is empty");
    api_->save_secret(private_key, reply["tiklo_token"], reply["secret_exchange_data"],
                      reply["signature_versions"]);
    return cb(true, reply);
  };
  api_->post("/client_api/get_player_token", {},
             map({{"player_id", player_id}, {"secret_exchange_data", offer}}), kAsAccount, on_result);
}

void UserInfoApi::get_punishment(Callback cb) {
  if (use<Profile>().get_player_token().is_nil()) {
    cb(false, kNoPlayerToken, "player token is nil");
    return;
  }
  api_->post("/player_api/get_punishments", {}, map(), kAsPlayer,
             answering(std::move(cb), "punishments", Refusal::kWithBody));
}

void UserInfoApi::get_punishment_details(const Value& player_id_list, Callback cb) {
  const Value ids = player_id_list.is_table() && player_id_list.empty() ? list() : player_id_list;
  api_->post("/client_api/get_punishment_details", {}, map({{"player_id_list", ids}}), kAsAccount,
             answering(std::move(cb), "players_punishment_details", Refusal::kWithBody));
}

void UserInfoApi::get_players(const Value& /*token*/, Callback cb) {
  get_players_with_query({}, std::move(cb));
}

void UserInfoApi::get_players2(Callback cb) {
  api_->get(kPlayersPath, {}, {}, kAsAccount, answering(std::move(cb), "players", Refusal::kWithBody));
}

void UserInfoApi::get_players_v2(const Value& params, Callback cb) {
  api_->post(kPlayersPath, {}, params, kAsAccount, answering(std::move(cb), "players"));
}

void UserInfoApi::get_players_with_query(const Value& query, Callback cb) {
  api_->get(kPlayersPath, {}, query, kAsAccount, answering(std::move(cb), "players"));
}

void UserInfoApi::get_global_players(Callback cb) {
  require(use<Session>().USER_INFO.get("token").truthy(), "need login");
  api_->get("/client_api/get_global_players", {}, {}, kAsAccount, answering(std::move(cb), "players"));
}

void UserInfoApi::set_label(const Value& params, Callback cb) {
  api_->post("/client_api/set_label", {}, params, kAsAccount, answering(std::move(cb), ""));
}

void UserInfoApi::set_label_ext_info(const Value& params, Callback cb) {
  api_->post("/client_api/set_label_ext_info", {}, params, kAsAccount, answering(std::move(cb), ""));
}

void UserInfoApi::describe(Exports& exports) {
  exports.function("get_player_token_http", &UserInfoApi::get_player_token_http);
  exports.function("get_punishment", &UserInfoApi::get_punishment);
  exports.function("get_punishment_details", &UserInfoApi::get_punishment_details);
  exports.function("get_players", &UserInfoApi::get_players);
  exports.function("get_players2", &UserInfoApi::get_players2);
  exports.function("get_players_v2", &UserInfoApi::get_players_v2);
  exports.function("get_players_with_query", &UserInfoApi::get_players_with_query);
  exports.function("get_global_players", &UserInfoApi::get_global_players);
  exports.function("set_label", &UserInfoApi::set_label);
  exports.function("set_label_ext_info", &UserInfoApi::set_label_ext_info);
}

}  // namespace vuvodez
