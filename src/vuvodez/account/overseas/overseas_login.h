// `overseas.login`: the login flow of the overseas account page.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class OverseasLogin final : public Module {
 public:
  using Module::Module;

  // The real-name and age gate: callback(true, user_data) when no page is needed, else (passed, status).
  // TODO(official): open the interception page; until then a user who needs it does not pass.
  void handle_realname(const Value& user_data, Callback callback) {
    user_data["frontParam"].truthy() ? callback(false) : callback(true, user_data);
  }
};

}  // namespace vuvodez
