// The one account session and the one role of the process (`quarvel_data_provider`), and the login entries
// that outlive it. The gateway writes them; other modules read single fields of the live records and neither
// keep nor change them:
//
//   use<Session>().USER_INFO.get("token")
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace USER_UPDATE_TYPE {
inline constexpr std::string_view LOGIN = "login";
}
namespace PLAYER_UPDATE_TYPE {
inline constexpr std::string_view TIKLO_TOKEN = "tiklo_token";
}

// What LAST_LOGIN holds after a guest login, and the vendor name that asks for one.
inline constexpr std::string_view kGuestVendor = "guest";

// An open record that is shared live.
class SessionRecord {
 public:
  // The live record.
  Value get() const { return record_; }
  // A field; the fallback, when there is one, stands in for nil and false.
  Value get(std::string_view key, const Value& fallback = {}) const;
  // A deep copy.
  Value clone() const;

 protected:
  SessionRecord(Sdk& sdk, Value record) : sdk_(sdk), record_(std::move(record)) {}

  Sdk& sdk_;
  Value record_;
};

// {game, server, region, token, uid, platform, ptoken, pid, guest, with, with_account, ext, pinfo, isPga,
// substitute}. Empty, never nil, while nobody is logged in.
class UserRecord : public SessionRecord {
 public:
  explicit UserRecord(Sdk& sdk) : SessionRecord(sdk, map()) {}

  // Keeps the table itself. Both publish "qv_user_info_changed" with the live record.
  void set(const Value& record);
  void clear() { set({}); }
  // Kind "login" notes the server and the reply's `uid`. Publishes nothing.
  void update(std::string_view kind, const Value& server, const Value& reply);
};

// {server_id, player_id, player_name, player_token, and whatever else the game gave}. Nil without a role.
class PlayerRecord : public SessionRecord {
 public:
  explicit PlayerRecord(Sdk& sdk) : SessionRecord(sdk, {}) {}

  // Keeps a deep copy.
  void set(const Value& record);
  void clear() { set({}); }
  // Kind "tiklo_token" gives the role its `player_token`.
  void update(std::string_view kind, const Value& token);
};

class Session final : public Module {
 public:
  using Module::Module;

  UserRecord USER_INFO{sdk()};
  PlayerRecord PLAYER_INFO{sdk()};

  // The account token of the guest account.
  LazyKeyStore MIVO_TOKEN{sdk(), "MIVO_TOKEN", {.is_secret = true}};
  // The last successful vendor login: {server, region, token, outsource, info}.
  LazyKeyStore VENDOR_LOGIN{sdk(), "VENDOR_LOGIN", {.is_json = true, .is_secret = true}};
  // The pending vendor login: {type, server, region, token, vendor}. Saved only when the app stops.
  LazyKeyStore LOGIN_INFO{sdk(), "LOGIN_INFO", {.auto_save = false, .is_json = true, .is_secret = true}};
  // The key of the last vendor that authorised; "" after a logout or a refused account.
  LazyKeyStore LAST_LOGIN{sdk(), "LAST_LOGIN", {.permanent = false}};

  // Notes the guest as the last login, and gives the stored guest token or nil. None while the token cannot
  // be read (a locked device): a login then would make a new guest, whose token would replace the stored one.
  std::optional<Value> begin_guest_login();
  // The reply {code, message} that a guest login takes in place of the gateway's while its token cannot be
  // read.
  static Value unread_guest_token_reply();
  // Forgets the pending login, ends the session and publishes "logout". The stored tokens stay.
  void log_out();

  // Whether the last account reply called the home-market account a guest. A logout does not reset it.
  bool is_sorcel_guest() const { return is_sorcel_guest_; }
  void note_sorcel_guest(const Value& reply);

  void describe(Exports& exports) override;

 private:
  bool is_sorcel_guest_ = false;
};

}  // namespace vuvodez
