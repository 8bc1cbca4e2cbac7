// `overseas.user`: the session as the account pages see it. Answers are `bridge_response` records.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class OverseasUser final : public Module {
 public:
  using Module::Module;

  // Body {mivo_token, ptoken, usercenter_token}, or CODE_NO_LOGIN without a session.
  void user_info(const Value& callback);
  // Binds a further sign-in of that type to the account. Unanswered when the vendor cannot bind.
  void bind(const Value& type, const Value& callback);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
