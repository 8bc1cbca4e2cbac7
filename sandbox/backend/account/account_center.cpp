/*
 * Plays the account service's answers to config checks, logins, binds and bind lists, keeping its
 * accounts in memory. `install` routes the four calls to their handlers. A login or bind finds or
 * makes an account by a third-party type and uid and ends in `admit`, which issues a center token;
 * later calls bring that token back and `owner_of` turns it into the account again.
 * `user_by_token_` holds pointers into `users_`, so accounts must keep their addresses while the
 * list grows.
 */
#include "sandbox/backend/account/account_center.h"

#include <algorithm>
#include <utility>

#include "sandbox/backend/accounts.h"
#include "sandbox/base64.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kGuestConflict = 2001000;
constexpr int kTokenInvalid = 4001101, kTokenExpired = 4001102, kSignInInvalid = 4001103;
constexpr int kNeedChallenge = 5000014;
// A week in seconds, 604800. It is only reported to the client: a token is refused as expired when
// it is in `expired_tokens_`, not by the clock.
constexpr int kTokenLifetime = 7 * 24 * 3600;
constexpr char kGuest[] = "guest";

// Empty without a usable token.
std::string guest_pid(const Value& token) {
  return decode_guest_token(token.text()).value_or(GuestTokenParts{}).pid;
}

}  // namespace

// Layout after base64: version, pid length n, pid, four bytes of time with the lowest first, a
// zero byte, ext length m, ext. With the pid "abc", n is 3, the time is at 5 to 8, the zero at 9,
// m at 10 and ext from 11, so an empty ext makes 11 bytes.
std::optional<GuestTokenParts> decode_guest_token(std::string_view token) {
  constexpr size_t kFixedBytes = 8;
  const std::string bytes = base64_decode(token).value_or("");
  const auto byte = [&](size_t at) -> uint32_t {
    // Reading past the end gives 0, so the lengths can be read before the size is checked; text
    // that is not base64 counts as empty and fails that check.
    return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
  };
  const size_t n = byte(1), m = byte(7 + n);
  if (bytes.size() != kFixedBytes + n + m || byte(6 + n) != 0) return std::nullopt;
  return GuestTokenParts{.version = static_cast<int>(byte(0)),
                         .pid = bytes.substr(2, n),
                         .time = byte(2 + n) | byte(3 + n) << 8 | byte(4 + n) << 16 | byte(5 + n) << 24,
                         .ext = bytes.substr(kFixedBytes + n)};
}

void AccountCenter::install() {
  route_center_api(backend_, kConfigCheck,
                   [this](const Value& data, const Value& client) { return check_config(data, client); });
  route_center_api(backend_, kLogin, [this](const Value& data, const Value&) { return login(data); });
  route_center_api(backend_, kBind, [this](const Value& data, const Value&) { return bind(data); });
  route_center_api(backend_, kBindList, [this](const Value& data, const Value&) { return list_binds(data); });
}

CenterUser* AccountCenter::owner_of(const std::string& token) {
  const auto found = user_by_token_.find(token);
  return found == user_by_token_.end() || expired_tokens_.contains(token) ? nullptr : found->second;
}

Response AccountCenter::check_config(const Value& data, const Value& client) {
  if (!deep_equal(checked_config_, client_config_)) {
    checked_config_ = deep_copy(client_config_);
    // The time must grow with each change, even within one second: at 100 with the clock still at
    // 100 it becomes 101, so a client holding 100 gets the new config.
    config_time_ = std::max(config_time_ + 1, static_cast<int64_t>(backend_.clock().wall_time().count()));
  }
  const bool is_up_to_date = to_number(data["configCheckTime"]) == config_time_;
  return center_success(
      map({{"configCheckTime", config_time_},
           {"clientConfig", is_up_to_date ? map() : client_config_},
           {"si", client["si"].has_text() ? client["si"] : concat("si", ++sis_issued_, "-")}}));
}

Response AccountCenter::login(const Value& data) {
  // A set challenge refuses every login until one brings `challengeData`. That login clears it,
  // even if it is refused further down.
  if (!challenge_.is_nil() && !data["risk"].has("challengeData")) {
    return center_refusal(kNeedChallenge, "need challenge", challenge_);
  }
  challenge_ = Value();

  const std::string type = data["thirdPartyType"].text(), token = data["thirdPartyToken"].text();
  if (type == kGuest) {
    const std::string pid = guest_pid(token);
    return pid.empty() ? center_refusal(kSignInInvalid, "bad guest token")
                       : admit(find_or_create(kGuest, pid));
  }
  if (type == "st_login") {
    CenterUser* user = owner_of(token);
    return user ? admit(*user) : refuse_token(token);
  }
  if (type.empty() && data["migrateToken"]["type"] == "vuv") {
    return login_outside("vuv_login", data["migrateToken"]["token"].text(), data);
  }
  return login_outside(type, token, data);
}

Response AccountCenter::login_outside(const std::string& type, const std::string& token, const Value& data) {
  if (type.empty() || token.empty()) return center_refusal(kSignInInvalid, "bad third-party token");
  const std::string uid = uid_of(token);
  // A known uid is let in first, so `regDisabled` and the guest conflict concern only accounts yet
  // to be made.
  if (CenterUser* user = find(type, uid)) return admit(*user);
  if (json::decode(token)["regDisabled"].is_true()) return center_refusal(kNotRegistered, "not registered");

  const CenterUser* guest = find(kGuest, guest_pid(data["ultoToken"]));
  // One entry means the guest is bound to nothing else, so a new account would leave its data
  // behind; the client must repeat the login with `isCreate` to go on.
  if (guest && guest->uid_by_type.size() == 1 && !data["isCreate"].is_true()) {
    return center_refusal(kGuestConflict, "the device has guest data", map({{"openId", guest->open_id}}));
  }
  return admit(find_or_create(type, uid));
}

Response AccountCenter::bind(const Value& data) {
  const std::string token = data["token"].text(), pid = guest_pid(data["ultoToken"]);
  // A center token takes precedence; the guest token counts only without one, and then makes the
  // guest account if it is new.
  CenterUser* user = token.empty() && !pid.empty() ? &find_or_create(kGuest, pid) : owner_of(token);
  if (!user) return refuse_token(token);

  const std::string type = data["thirdPartyType"].text(), uid = uid_of(data["thirdPartyToken"].text());
  if (type.empty() || uid.empty()) return center_refusal(kSignInInvalid, "bad third-party token");
  // Checked before the write, so that a type and uid lead to one account. Binding again to the
  // same account passes, and a new uid of the same type replaces the old one.
  if (const CenterUser* other = find(type, uid); other && other != user) {
    return center_refusal(kBoundElsewhere, "bound to another account");
  }
  user->uid_by_type[type] = uid;
  return admit(*user);
}

Response AccountCenter::list_binds(const Value& data) {
  const CenterUser* user = owner_of(data["token"].text());
  if (!user) return refuse_token(data["token"].text());
  const Value binds = list();
  for (const auto& [type, uid] : user->uid_by_type) {
    if (type != kGuest) binds.push(map({{"thirdPartyType", type}, {"thirdPartyUid", uid}}));
  }
  return center_success(map({{"bindList", binds}}));
}

Response AccountCenter::refuse_token(const std::string& token) const {
  return expired_tokens_.contains(token) ? center_refusal(kTokenExpired, "token expired")
                                         : center_refusal(kTokenInvalid, "token invalid");
}

Response AccountCenter::admit(CenterUser& user) {
  // Numbered from the map's size, the first being "center-token-1". This stays unique only while
  // entries are never erased, which is why expired tokens are listed apart.
  const std::string token = concat("center-token-", user_by_token_.size() + 1);
  user_by_token_[token] = &user;
  backend_.service<Accounts>().vouch_for(token, user.open_id);

  const Value record = map({{"token", token},
                            {"tokenTimeout", kTokenLifetime},
                            {"mivoId", "mivo-" + user.open_id},
                            {"openId", user.open_id},
                            {"isPga", user.uid_by_type.contains("pga_login")},
                            {"location", map({{"userLocation", map({{"country", "SG"}})}})}});
  // Merged last, so that preset fields win over those built above.
  record.update(user_fields_);
  return center_success(record);
}

// The first entry whose text occurs in the token gives the uid; without one the token is its own
// uid, so two different tokens mean two accounts.
std::string AccountCenter::uid_of(const std::string& token) const {
  for (const auto& [text, uid] : uid_by_text_) {
    if (contains_text(token, text)) return uid;
  }
  return token;
}

CenterUser* AccountCenter::find(const std::string& type, const std::string& uid) {
  for (CenterUser& user : users_) {
    const auto bound = user.uid_by_type.find(type);
    if (bound != user.uid_by_type.end() && bound->second == uid) return &user;
  }
  return nullptr;
}

CenterUser& AccountCenter::find_or_create(const std::string& type, const std::string& uid) {
  if (CenterUser* user = find(type, uid)) return *user;
  users_.push_back({concat("open-", users_.size() + 1), {{type, uid}}});
  return users_.back();
}

}  // namespace vuvodez::sandbox
