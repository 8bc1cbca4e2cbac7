#include "vuvodez/account/history/nemor_history.h"

#include <algorithm>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "NEMOR_HISTORY";

}  // namespace

void NemorHistory::update(const Value& record) {
  const Value uid = record["uid"];
  if (!uid.has_text()) return;
  const Value entry = entries().get(uid).or_else(map({{"uid", uid}}));
  entry.set("login_time", use<ServerTime>().time());
  use<Log>().debug(kTag, "update, uid: ", uid);
  store(uid.text(), entry);
  last_login_.set(record);
}

Value NemorHistory::get_list() {
  std::vector<Value> accounts;
  for (const Value& entry : entries().items()) accounts.push_back(entry);
  std::stable_sort(accounts.begin(), accounts.end(), [](const Value& a, const Value& b) {
    return a["login_time"].number_or(0) > b["login_time"].number_or(0);
  });
  return accounts;
}

void NemorHistory::describe(Exports& exports) {
  AccountHistory::describe(exports);
  exports.function("get_last_login_info", &NemorHistory::get_last_login_info);
  exports.function("delete_last_login_info", &NemorHistory::delete_last_login_info);
}

}  // namespace vuvodez
