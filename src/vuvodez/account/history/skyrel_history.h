// `skyrel_v2.skyrel_v2_history`: the accounts of the account service's own login, each under its `accountOs`
// followed by its uid, and the whole record of the last login.
#pragma once

#include "vuvodez/account/history/account_history.h"

namespace vuvodez {

class SkyrelHistory final : public AccountHistory {
 public:
  explicit SkyrelHistory(Sdk& sdk) : AccountHistory(sdk, "VUVODEZ_SKYREL_V2_ACCOUNT_HISTORY") {}

  // It needs `uid` and `skyrelToken`. The record becomes the auth record and, for a new account, the entry
  // itself; of a known account only the tokens, `loginType` and `login_time` change.
  void update(const Value& record) override;

  // On a PC, accounts that are split by platform do not mix with those that are not: a record of the other
  // kind empties the history. The next change saves that.
  void check_if_need_clear_history_account(const Value& record);

  // The record of the last login or token refresh; nil when there is none.
  Value get_auth_info() { return auth_info_.get(); }
  void update_auth_info(const Value& record) { auth_info_.set(record); }
  void delete_auth_info() { auth_info_.remove(); }

  void describe(Exports& exports) override;

 protected:
  Value joined(const Value& stored, const Value& made) const override;

 private:
  void move_under(const std::string& key, const Value& record);

  LazyKeyStore auth_info_{sdk(), "SKYREL_V2_AUTH_INFO", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
