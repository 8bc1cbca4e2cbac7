// `overseas.user`: the session as the account pages see it. Answers are `bridge_response` records.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class OverseasUser final : public Module {
 public:
  using Module::Module;

  // Body {mivo_token, ptoken, usercenter_token}, or CODE_NO_LOGIN without a session. A callback of another
  // kind is an Error here and below: nobody could hear the answer.
  void user_info(Callback callback);
  // Binds a further sign-in of that type to the account. Unanswered when the vendor cannot bind.
  void bind(const Value& type, Callback callback);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
