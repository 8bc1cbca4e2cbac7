// `account.official_history`: the accounts of the official login, by uid. An entry is {uid, login_type,
// ptoken, login_time}, the last as the decimal text of the server's seconds.
#pragma once

#include "vuvodez/account/history/account_history.h"

namespace vuvodez {

class OfficialHistory final : public AccountHistory {
 public:
  explicit OfficialHistory(Sdk& sdk) : AccountHistory(sdk, "VUVODEZ_OFFICIAL_ACCOUNT_HISTORY") {}

  // Takes the gateway's user record; it needs `uid` and `ptoken`. A ticket login keeps the entry's type.
  void update(const Value& user) override;

  // The live entry of the latest login; nil for an empty history.
  Value get_last_login_account();

  void describe(Exports& exports) override;

 protected:
  Value joined(const Value& stored, const Value& made) const override;
};

}  // namespace vuvodez
