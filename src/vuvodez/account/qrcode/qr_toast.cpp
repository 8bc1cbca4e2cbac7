#include "vuvodez/account/qrcode/qr_toast.h"

#include "vuvodez/platform/dialogs.h"
#include "vuvodez/runtime/lang/ui_strings.h"

namespace vuvodez {

void show_qr_toast(Sdk& sdk, std::string_view key, std::string_view fallback) {
  sdk.use<Toast>().show(sdk.use<UiStrings>().getString(key, fallback), map({{"use_native", true}}));
}

}  // namespace vuvodez
