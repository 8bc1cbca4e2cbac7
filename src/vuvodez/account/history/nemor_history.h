// `nemor.nemor_history`: the anonymous accounts {uid, login_time}, by uid, and the record of the last login.
#pragma once

#include "vuvodez/account/history/account_history.h"

namespace vuvodez {

class NemorHistory final : public AccountHistory {
 public:
  explicit NemorHistory(Sdk& sdk) : AccountHistory(sdk, "VUVODEZ_NEMOR_ACCOUNT_HISTORY") {}

  // It needs `uid`. The whole record becomes the last login record.
  void update(const Value& record) override;

  // Newest first.
  Value get_list() override;

  // Nil when there is none.
  Value get_last_login_info() { return last_login_.get(); }
  void delete_last_login_info() { last_login_.remove(); }

  void describe(Exports& exports) override;

 private:
  LazyKeyStore last_login_{sdk(), "VUVODEZ_NEMOR_LAST_LOGIN_INFO", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
