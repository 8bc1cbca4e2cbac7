/*
 * One self-renewing loop runs here: a check sends a request, its reply is read, and a timer
 * started after the reply makes the next check. Two flags steer it, one that says a round is under
 * way and one that asks it to end. A reply may change the length of the pause and may lead to a
 * token exchange, whose result later requests then carry. Each request remembers the account it
 * was sent for, so that a late reply cannot change the token or stop the loop for another account.
 */
#include "vuvodez/account/realname/heartbeat.h"

#include <exception>

#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "realname#heartbeat";
constexpr int kSceneInGame = 201;
constexpr int kTokenExpired = 4001003;
constexpr Seconds kRenewalMargin = 1800s;

// Both times are read as milliseconds. With serverTime 1000000 and tokenExpiredTime 2800000 the
// gap is 1800000 ms, exactly the 1800 s margin, so this is true. An expiry already past gives a
// negative gap and is true as well; if either number is missing, it is false.
bool expires_soon(const Value& data) {
  const std::optional<double> now = to_number(data["serverTime"]).number();
  const std::optional<double> expiry = to_number(data["tokenExpiredTime"]).number();
  return now && expiry && std::chrono::duration<double, std::milli>(*expiry - *now) <= kRenewalMargin;
}

}  // namespace

void PlayTimeHeartbeat::heartbeat_start() {
  if (!serves_this_package()) return;
  // Cleared before the check, so a start that comes soon after a stop lets a round still under way
  // carry on, although check() itself then returns at once.
  is_stopped_ = false;
  try {
    check();
  } catch (const std::exception& error) {
    // check() raises this flag before it sends. If the sending throws, no reply will lower it, and
    // later starts would return without doing anything.
    is_looping_ = false;
    use<Log>().error(kTag, "heartbeat_start failed: ", error.what());
  }
}

bool PlayTimeHeartbeat::serves_this_package() const {
  return (on_windows() || use<FacadeServices>().is_scan_pkg()) &&
         use<PackageInfo>().get_pkg_info()[PKG_INFO_KEY::KEY_CLOUD_GAME_MODE] != CLOUD_MODE::CLOUD &&
         !use<Config>().is_multi_region();
}

void PlayTimeHeartbeat::check() {
  if (is_stopped_ || is_looping_) return;
  is_looping_ = true;
  // The mark is taken when the request is sent, since the player may change accounts before the
  // reply comes.
  auto on_reply = [this, account = use<RealnameInfo>().account()](bool ok, const Value& data_or_code,
                                                                  std::string_view message) {
    ok ? on_checked(data_or_code, account.is_current())
       : on_refused(data_or_code, message, account.is_current());
    // Set after the reply has been handled, on success and on refusal alike, so a new checkPeriod
    // already governs this very pause.
    use<Timer>().once(period_, [this] {
      // Lowered first, or check() would take the loop for running and return.
      is_looping_ = false;
      check();
    });
  };
  use<UserCenterApi>().user_center_heartbeat(check_request(), on_reply);
}

Value PlayTimeHeartbeat::check_request() const {
  const Session& session = use<Session>();
  const PlayerRecord& role = session.PLAYER_INFO;
  // Token and role go out together or not at all: if either record is nil, all three fields are
  // sent empty.
  const bool has_both = !role.get().is_nil() && !session.USER_INFO.get().is_nil();
  return map({{"token", has_both ? ptoken() : Value("")},
              {"serverId", has_both ? role.get("server_id", "") : Value("")},
              {"roleId", has_both ? role.get("player_id", "") : Value("")},
              {"platform", session.USER_INFO.get("pinfo")["platform"].or_else("")},
              {"scene", kSceneInGame}});
}

// What a reply says of the token holds only for the account that asked.
void PlayTimeHeartbeat::on_checked(const Value& data, bool is_same_account) {
  if (!data.truthy()) return;
  // A missing period restores the default of 120 s, while one that does not read as more than zero
  // leaves the last period in force.
  if (data["checkPeriod"].is_nil()) {
    period_ = kDefaultPeriod;
  } else if (const Seconds period = read_duration(data["checkPeriod"], 0s); period > 0s) {
    period_ = period;
  }
  if (is_same_account && expires_soon(data)) exchange_token();
}

void PlayTimeHeartbeat::on_refused(const Value& code, std::string_view message, bool is_same_account) {
  use<Log>().warn(kTag, "heartbeat failed, code: ", code, ", msg: ", message);
  // The timer is still set after this; when it fires, check() sees the stop flag and sends
  // nothing.
  if (is_same_account && code == kTokenExpired) heartbeat_stop();
}

void PlayTimeHeartbeat::exchange_token() {
  auto on_reply = [this, account = use<RealnameInfo>().account()](bool ok, const Value& data_or_code,
                                                                  std::string_view message) {
    if (!ok) return use<Log>().warn(kTag, "exchange failed, code: ", data_or_code, ", msg: ", message);
    const Value token = data_or_code["token"];
    // Kept with its account's mark, so ptoken() falls back to the session's token as soon as the
    // account changes.
    if (token.has_text() && account.is_current()) exchanged_ = ExchangedToken{token, account};
  };
  use<UserCenterApi>().user_center_replace_ptoken(map({{"token", ptoken()}}), on_reply);
}

Value PlayTimeHeartbeat::ptoken() const {
  if (exchanged_ && exchanged_->account.is_current()) return exchanged_->ptoken;
  return use<Session>().USER_INFO.get("ptoken", "");
}

void PlayTimeHeartbeat::describe(Exports& exports) {
  exports.function("heartbeat_start", &PlayTimeHeartbeat::heartbeat_start);
  exports.function("heartbeat_stop", &PlayTimeHeartbeat::heartbeat_stop);
}

}  // namespace vuvodez
