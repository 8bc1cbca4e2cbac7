// Where the cloud pages packaged with the host app lie: under the app bundle on iOS, under the Android
// assets elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

struct LocalPage {
  std::string url;   // "file://" and the path.
  std::string path;  // The path alone.
};

// The page of that name (such as "modal.html") in the cloud pages' folder.
LocalPage cloud_local_page(Sdk& sdk, std::string_view name);

// How a cloud dialog page opens: over the whole screen with its cut-out, without a close button, and not
// closed by the back key.
Value cloud_page_options();

}  // namespace vuvodez
