// The toasts that tell the player why a scanned code was not accepted.
#pragma once

#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

// Shows the UI string of that key natively.
void show_qr_toast(Sdk& sdk, std::string_view key, std::string_view fallback);

}  // namespace vuvodez
