/*
 * Holds the live user and player records, exports both through the same functions, and looks after
 * the stored login entries at a guest login and a logout. USER_INFO.set tells listeners of a
 * change, while PLAYER_INFO.set and both update methods publish nothing. A logout ends the scopes
 * first, then empties the user record, then publishes LOGOUT.
 */
#include "vuvodez/gateway/session.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "quarvel_data";

// What both records export alike. Without a key, the second argument of `get` asks for a copy.
template <class Record>
void describe_record(Exports exports, Record& record) {
  exports.function("get", [&record](const std::optional<std::string>& key, const Value& second) {
    if (key && !key->empty()) return record.get(*key, second);
    return second.is_true() ? record.clone() : record.get();
  });
  exports.function("set", [&record](const Value& table) { record.set(table); });
  exports.function("clear", [&record] { record.clear(); });
  exports.function("clone", [&record] { return record.clone(); });
}

}  // namespace

Value SessionRecord::get(std::string_view key, const Value& fallback) const {
  // Without a fallback a stored false comes back as false; or_else with nil would lose it.
  return fallback.is_nil() ? record_[key] : record_[key].or_else(fallback);
}

Value SessionRecord::clone() const { return deep_copy(record_); }

void UserRecord::set(const Value& record) {
  require(record.is_table() || !record.truthy(), "user_info should be table");
  // The new record is in place before the topic goes out, so a listener that calls get() reads the
  // new one. clear() comes this way too, with nil turned into an empty table.
  record_ = table_or_empty(record);
  sdk_.use<Log>().hold_secrets("USER_INFO", record_);
  sdk_.use<Topics>().publish(topic::quarvel::USER_INFO_CHANGED, record_);
}

void UserRecord::update(std::string_view kind, const Value& server, const Value& reply) {
  if (kind != USER_UPDATE_TYPE::LOGIN) return sdk_.use<Log>().warn(kTag, "unknown user update type: ", kind);
  // The server is overwritten even with nil, but a reply without a uid leaves the old uid.
  record_.set("server", server);
  if (reply["uid"].truthy()) record_.set("uid", reply["uid"]);
}

void PlayerRecord::set(const Value& record) {
  require(record.is_table() || record.is_nil(), "player_info should be table");
  // The caller's later changes to its own table do not reach this copy. Nil stays nil, which
  // update() takes as no role.
  record_ = deep_copy(record);
  sdk_.use<Log>().hold_secrets("PLAYER_INFO", record_);
}

void PlayerRecord::update(std::string_view kind, const Value& token) {
  if (kind != PLAYER_UPDATE_TYPE::TIKLO_TOKEN) {
    return sdk_.use<Log>().warn(kTag, "unknown player update type: ", kind);
  }
  if (record_.is_nil() || !token.has_text()) {
    return sdk_.use<Log>().warn(kTag, "player token dropped, it is empty or no role is set");
  }
  record_.set("player_token", token);
  // set() told the log about the record before this token was in it, so the log is told again.
  sdk_.use<Log>().hold_secrets("PLAYER_INFO", record_);
}

std::optional<Value> Session::begin_guest_login() {
  LAST_LOGIN.set(kGuestVendor);
  const std::optional<Value> token = MIVO_TOKEN.load();
  // An empty optional means that the read failed. An entry without text gives a nil Value below
  // instead, and the login may go on with no token.
  if (!token) {
    use<Log>().warn(kTag, "the guest token cannot be read; no new guest is made over it");
    return std::nullopt;
  }
  return token->has_text() ? *token : Value();
}

Value Session::unread_guest_token_reply() {
  // The cut-off body of SessionScope uses this code too, so only the message tells the two apart.
  return map({{"code", QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID},
              {"message", "the guest token cannot be read"}});
}

void Session::log_out() {
  // Scope listeners run inside this call and still find USER_INFO filled.
  use<SessionScope>().end_account();
  // MIVO_TOKEN and VENDOR_LOGIN outlive the logout on purpose: the guest account is kept for the next guest.
  LOGIN_INFO.remove();
  USER_INFO.clear();
  use<Topics>().publish(topic::quarvel::LOGOUT, USER_INFO.get());
}

void Session::note_sorcel_guest(const Value& reply) {
  is_sorcel_guest_ = reply["pinfo"]["ext"]["is_sorcel_guest"].truthy();
}

void Session::describe(Exports& exports) {
  describe_record(exports.group("USER_INFO"), USER_INFO);
  // Gives back the table it is handed, or an empty one; the live record is not touched.
  exports.function("USER_INFO.new", &table_or_empty);
  exports.function("USER_INFO.update", [this](std::string_view kind, const Value& server,
                                              const Value& reply) { USER_INFO.update(kind, server, reply); });
  describe_record(exports.group("PLAYER_INFO"), PLAYER_INFO);
  exports.function("PLAYER_INFO.update",
                   [this](std::string_view kind, const Value& token) { PLAYER_INFO.update(kind, token); });
  exports.constant("USER_UPDATE_TYPE", map({{"LOGIN", USER_UPDATE_TYPE::LOGIN}}));
  exports.constant("PLAYER_UPDATE_TYPE", map({{"TIKLO_TOKEN", PLAYER_UPDATE_TYPE::TIKLO_TOKEN}}));
}

}  // namespace vuvodez
