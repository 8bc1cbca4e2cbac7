#include "vuvodez/account/history/official_history.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "account#OFFICIAL_HISTORY";

Value login_type_of(const Value& user, const Value& kept_type) {
  const Value platform = user["platform"];
  if (platform == "ST_LOGIN") return kept_type.or_else(platform);
  const Value outside_type = user["ext"]["thirdparty_type"];
  return platform == "SKYREL" && outside_type.has_text() ? outside_type : platform.or_else("");
}

double login_time_of(const Value& entry) { return to_number(entry["login_time"]).number_or(0); }

}  // namespace

void OfficialHistory::update(const Value& user) {
  const Value uid = user["uid"];
  if (!uid.has_text() || !user["ptoken"].has_text()) return;
  const Value entry = entries().get(uid).or_else(map({{"uid", uid}}));
  entry.set("login_type", login_type_of(user, entry["login_type"]));
  entry.set("ptoken", user["ptoken"]);
  entry.set("login_time", to_text(use<ServerTime>().time()));
  use<Log>().debug(kTag, "update, uid: ", uid, ", login_type: ", entry["login_type"]);
  store(uid.text(), entry);
}

// Ticket logins alone keep the stored type.
Value OfficialHistory::joined(const Value& stored, const Value& made) const {
  if (made["login_type"] == "ST_LOGIN") made.set("login_type", stored["login_type"].or_else("ST_LOGIN"));
  return made;
}

Value OfficialHistory::get_last_login_account() {
  Value latest;
  for (const Value& entry : entries().items()) {
    if (latest.is_nil() || login_time_of(entry) > login_time_of(latest)) latest = entry;
  }
  return latest;
}

void OfficialHistory::describe(Exports& exports) {
  AccountHistory::describe(exports);
  exports.function("get_last_login_account", &OfficialHistory::get_last_login_account);
}

}  // namespace vuvodez
