/*
 * Keeps the chat token record and requests new ones from the chat web service. The two modules do
 * not call each other: `ChatApi::get_chat_token` hands its result to the callback, and the record
 * is stored only when someone passes it to `update_token_data`. Storing or resetting the record
 * also updates the secrets that the log holds, so both steps belong together.
 */
#include "vuvodez/chat/chat_token.h"

#include <memory>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/base_api.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kApiTag = "server_api#chat_api";
constexpr std::string_view kService = "chat-wsclient";
constexpr Seconds kTokenTimeout{3};
// The chat token and the key beside it are secrets of the log front while the SDK holds them.
constexpr std::string_view kSecretsHolder = "chat_token";

}  // namespace

void ChatTokenUtil::update_token_data(const Value& record) {
  // Anything but a table becomes an empty map, so the getters then answer nil and an expiry of 0.
  record_ = record.is_table() ? record : map();
  // Must follow the assignment above, because both getters read `record_`; in the other order the
  // log would hold the previous token's secrets.
  use<Log>().hold_secrets(kSecretsHolder,
                          map({{"chat_token", get_chat_token()}, {"secret", get_chat_token_info_key()}}));
}

void ChatTokenUtil::reset_token_data() {
  record_ = map();
  use<Log>().hold_secrets(kSecretsHolder, map());
}

Value ChatTokenUtil::get_chat_token() const { return record_["chat_token"]; }

Value ChatTokenUtil::get_chat_token_info_key() const { return record_["chat_token_info"]["key"]; }

int64_t ChatTokenUtil::get_chat_token_expire_time() const {
  return record_["chat_token_info"]["expire_time"].integer_or(0);
}

bool ChatTokenUtil::is_chat_token_valid() const {
  // With an expiry of 1000 the token is valid up to clock 998 and invalid from 999 on. The
  // saturating subtraction keeps an extremely low expiry from wrapping round to a huge one that
  // would pass as valid.
  return saturating_sub(get_chat_token_expire_time(), 1) > use<ServerTime>().time();
}

void ChatTokenUtil::describe(Exports& exports) {
  exports.function("update_token_data", &ChatTokenUtil::update_token_data);
  exports.function("reset_token_data", &ChatTokenUtil::reset_token_data);
  exports.function("get_chat_token", &ChatTokenUtil::get_chat_token);
  exports.function("get_chat_token_info_key", &ChatTokenUtil::get_chat_token_info_key);
  exports.function("get_chat_token_expire_time", &ChatTokenUtil::get_chat_token_expire_time);
  exports.function("is_chat_token_valid", &ChatTokenUtil::is_chat_token_valid);
  exports.constant("LOGIN_V1", LOGIN_V1);
  exports.constant("LOGIN_V2", LOGIN_V2);
  // Exported through a callback because the version changes while the program runs; a constant
  // would keep the value it had when `describe` ran.
  exports.variable("curr_login_version", Callback([this] { return curr_login_version; }));
}

ChatApi::ChatApi(Sdk& sdk) : Module(sdk) {}
ChatApi::~ChatApi() = default;

// `get_chat_token` dereferences `api_` without a check, so this must run before the first request.
void ChatApi::load() { api_ = std::make_unique<ServerApi>(sdk(), std::string(kService)); }

void ChatApi::get_chat_token(Callback cb) {
  // Without a player token the callback runs before this method returns, and neither the timer nor
  // the request is started.
  if (!use<Profile>().get_player_token().has_text()) {
    cb(false, CHAT_ERROR_CODES::CODE_PLAYER_TOKEN_NIL, "player token is nil");
    return;
  }
  use<Log>().debug(kApiTag, "chat-wsclient url: ", use<Config>().get_config(kService));
  // Whichever comes first answers; the other finds the answer taken.
  auto answer = std::make_shared<Callback>(std::move(cb));
  // The timer is not cancelled when the reply wins; it still fires after 3 s and finds the shared
  // slot empty.
  use<Timer>().once(kTokenTimeout, Callback([answer] {
                      if (!*answer) return;
                      // The slot is emptied before the call, so whatever the callback sets off, it
                      // cannot be answered a second time.
                      const Callback taken = std::exchange(*answer, {});
                      taken(false, -1, "time out");
                    }));
  // A reply at 3.5 s is dropped, even a successful one, since the caller has already been given -1
  // and "time out". A reply in time is passed on with its results unchanged.
  api_->post("/api/get_chat_token", {}, map(), {.use_tiklo_token = true, .trace = true},
             Callback([answer](Args results) {
               if (!*answer) return;
               const Callback taken = std::exchange(*answer, {});
               taken.apply(results);
             }));
}

void ChatApi::describe(Exports& exports) { exports.function("get_chat_token", &ChatApi::get_chat_token); }

}  // namespace vuvodez
