#include "vuvodez/account/history/skyrel_history.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "skyrel_v2#history";

bool is_split(const Value& account) { return !account["accountDiffInfo"].empty(); }

// What every login sets on a known account.
constexpr std::string_view kLoginFields[] = {"skyrelToken", "serviceTicket", "skyrelTokenTimeout",
                                             "login_time", "loginType"};

}  // namespace

void SkyrelHistory::update(const Value& record) {
  if (!record["skyrelToken"].has_text() || !record["uid"].has_text()) return;
  check_if_need_clear_history_account(record);
  // An os of another kind names none, rather than giving the stored key its address.
  const Value os = record["accountOs"];
  const std::string key = concat(os.is_text() || os.is_number() ? os : Value(""), record["uid"]);
  if (record["accountOs"].has_text()) move_under(key, record);

  const ServerTime& clock = use<ServerTime>();
  const Value entry = entries()[key].or_else(record);
  entry.set("skyrelToken", record["skyrelToken"]);
  entry.set("serviceTicket", record["serviceTicket"].or_else(""));
  entry.set("skyrelTokenTimeout", record["skyrelTokenTimeout"].or_else(clock.system_clock()));
  entry.set("login_time", clock.time());
  entry.set("loginType", record["loginType"]);
  store(key, entry);
  update_auth_info(record);
}

// Older versions kept an account under its bare uid.
void SkyrelHistory::move_under(const std::string& key, const Value& record) {
  for (const Value::Entry& kept : entries().entries()) {
    if (kept.value["accountOs"] != record["accountOs"] || kept.value["uid"] != record["uid"]) continue;
    put(kept.key.text(), {});
    return put(key, kept.value);
  }
}

Value SkyrelHistory::joined(const Value& stored, const Value& made) const {
  for (const std::string_view field : kLoginFields) stored.set(field, made[field]);
  return stored;
}

void SkyrelHistory::check_if_need_clear_history_account(const Value& record) {
  if (!on_windows() || !record.is_table()) return;
  for (const Value& entry : entries().items()) {
    if (is_split(entry) == is_split(record)) continue;
    use<Log>().debug(kTag, "the platform split has changed, history cleared");
    return entries().clear();
  }
}

void SkyrelHistory::describe(Exports& exports) {
  AccountHistory::describe(exports);
  exports.function("check_if_need_clear_history_account",
                   &SkyrelHistory::check_if_need_clear_history_account);
  exports.function("get_auth_info", &SkyrelHistory::get_auth_info);
  exports.function("update_auth_info", &SkyrelHistory::update_auth_info);
  exports.function("delete_auth_info", &SkyrelHistory::delete_auth_info);
}

}  // namespace vuvodez
