// On iOS, the home-market label's channel takes money only from a verified account, where the server says so.
#pragma once

#include "vuvodez/core/sdk.h"

namespace vuvodez {

// cb(true), at once where the rule does not apply, or cb(false, {code, msg, platform}). A guest is sent to
// bind a phone and never passes, since binding makes it another account.
void check_payer(Sdk& sdk, const Callback& cb);

}  // namespace vuvodez
