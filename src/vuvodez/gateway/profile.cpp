// The service's addresses and the player token. The rest of Profile is in profile_data.cpp and
// profile_media.cpp.
#include "vuvodez/gateway/profile.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/gateway/user_info_api.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#tesh";
constexpr std::string_view kFailureAction = "get_player_token_http_fail";

// A failing service is spared: only the first failures since the last success are retried soon.
constexpr int kQuickRetries = 3;
constexpr Seconds kQuickRetryInterval = 1s, kSlowRetryInterval = 60s;
constexpr int64_t kPlayerIdInvalid = QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_PLAYER_ID_INVALID;
// What a caller waiting for a token hears when its role goes first.
constexpr std::string_view kCutByRoleLeaving = "player token fetch cut off by the role leaving";

constexpr std::pair<std::string_view, std::string_view> kPaths[] = {
    {"info", "user/info"},
    {"user_infos", "user/user_infos"},
    {"login_token", "user/login_token"},
    {"location", "user/info/location"},
    {"login_cb", "login_cb"},
    {"set_avatar", "user/info/photo/show/avatar"},
    {"transform", "audio/client/transform"},
    {"transform_v2", "audio/client/v2/transform"},
    {"audiometa", "audio/client/text"},
    {"get_player_token", "player_token/get_player_token"},
    {"get_s_word_list_id", "sensitive_words/get_s_word_list_id"},
    {"get_s_word_list", "sensitive_words/get_s_word_list"},
    {"submit_record", "customer_service/submit_record"},
    {"translate", "api/translate"},
    {"device_score", "device_score/evaluate"},
};

}  // namespace

bool Profile::is_initialised_or_chained() { return initialised_ || use<Init>().will_initialise("tesh"); }

void Profile::init() {
  if (initialised_) return use<Log>().debug(kTag, "already initialised");
  use<PlayerInfo>().init();
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::LOGIN, [&topics] { topics.publish(topic::tesh::INITED, true); });
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO, [this](const Value& role) { fetch_token(role, {}); });
  topics.subscribe(topic::tesh::CLEAR_PLAYER_TOKEN, [this] { clear_player_token(); });
  // A role's fetch is the role's work: a logout, another account or another role ends it. The token that
  // came stays until the role goes offline.
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] { end_fetches(); });
  initialised_ = true;
  // A role set while the chain was still to run this waits for its token.
  const Value role = use<Session>().PLAYER_INFO.get();
  if (role["player_id"].truthy() && !role["player_token"].truthy()) fetch_token(role, {});
}

std::string Profile::product_code() { return to_lower(use<Config>().get_config(config_key::PRODUCT).text()); }

std::string Profile::service_root() {
  return concat(use<Config>().get_config("tesh").text(), "/tesh/", product_code(), '/');
}

std::optional<std::string> Profile::tesh_url(std::string_view key) {
  for (const auto& [name, path] : kPaths) {
    if (name == key) return concat(service_root(), "api/1/", path);
  }
  return std::nullopt;
}

Value Profile::get_player_token() const { return token_reply_["tiklo_token"]; }

Value Profile::get_player_token_body() const { return deep_copy(token_reply_); }

void Profile::clear_player_token() {
  token_reply_ = {};
  player_id_ = {};
  end_fetches();
}

void Profile::end_fetches() {
  fetches_.advance();
  for (const AnswerOnce& cb : std::exchange(waiting_, {})) {
    use<HostCalls>().answer_later(cb.callback(), {false, kPlayerIdInvalid, kCutByRoleLeaving});
  }
}

void Profile::re_get_player_token(Callback cb) {
  const AnswerOnce answer(sdk(), "re_get_player_token", std::move(cb));
  std::erase_if(waiting_, [](const AnswerOnce& waiting) { return waiting.answered(); });
  fetch_token(use<Session>().PLAYER_INFO.get(), answer.callback());
  if (!answer.answered()) waiting_.push_back(answer);
}

void Profile::fetch_token(const Value& role, Callback cb) {
  const Value player_id = role["player_id"];
  use<Log>().debug(kTag, "fetching for player ", player_id, ", the last was ", player_id_);
  if (player_id != player_id_) clear_player_token();
  player_id_ = player_id;
  if (player_id.truthy()) return attempt_token(cb);
  // A fetch answers later, and so does this refusal.
  use<HostCalls>().answer_later(
      cb, {false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_PLAYER_ID_INVALID, "player_info or player_id miss"});
}

void Profile::attempt_token(const Callback& cb) {
  use<UserInfoApi>().get_player_token_http(player_id_, fetches_.guard([this, cb](Args result) {
    result[0].truthy() ? on_token(result[1], cb) : on_token_failure(result[1], result[2], cb);
  }));
}

void Profile::on_token(const Value& reply, const Callback& cb) {
  use<Log>().debug(kTag, "the fetch for player ", player_id_, " succeeded");
  const Generation::Mark fetch = fetches_.mark();
  token_reply_ = reply;
  quick_retries_ = 0;
  use<Topics>().publish(topic::tesh::GET_PLAYER_TOKEN, reply["tiklo_token"]);
  if (!fetch.is_current()) return;  // The game has dropped the role on hearing of its token.
  use<Topics>().publish(topic::quarvel::PLAYER_ONLINE, reply["tiklo_token"]);
  cb(true, deep_copy(reply));
}

void Profile::on_token_failure(const Value& code, const Value& message, const Callback& cb) {
  use<Log>().warn(kTag, "the fetch for player ", player_id_, " failed, code: ", code, ", msg: ", message);
  const Callback retry = fetches_.guard([this, cb] { attempt_token(cb); });
  use<Topics>().publish(topic::tesh::GET_PLAYER_TOKEN_FAIL, map({{"code", code}, {"msg", message}}));
  if (quick_retries_ >= kQuickRetries) return use<Timer>().once(kSlowRetryInterval, retry);

  ++quick_retries_;
  use<Stat>().stat_error_with_limit(kTag, kFailureAction, kFailureAction, kFailureAction,
                                    map({{"code", code}, {"msg", message}}));
  use<Timer>().once(kQuickRetryInterval, retry);
}

void Profile::describe(Exports& exports) {
  exports.function("init", &Profile::init);
  exports.function("tesh_url", [this](const Value& key) { return tesh_url(key.text()); });
  exports.function("_get_product_code", &Profile::product_code);
  exports.function("get_player_token", &Profile::get_player_token);
  exports.function("get_player_token_body", &Profile::get_player_token_body);
  exports.function("clear_player_token", &Profile::clear_player_token);
  exports.function("re_get_player_token", &Profile::re_get_player_token);
  exports.function("get_player_token_http", [this](const Value& player_id, Callback cb) {
    use<UserInfoApi>().get_player_token_http(player_id, std::move(cb));
  });
  describe_data(exports);
  describe_media(exports);
}

}  // namespace vuvodez
