#include "vuvodez/res/local_copy_support.h"

#include <string_view>

#include "vuvodez/core/text.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {

namespace {

constexpr int kMinAndroidApi = 23;
constexpr std::string_view kMinIosVersion = "10.0";

}  // namespace

bool supports_local_copies(Sdk& sdk) {
  if (!sdk.use<FileSystem>().is_support_handling_file_cache()) return false;
  const Value info = sdk.use<PackageInfo>().get_pkg_info();
  const std::string os = info["os"].text_or("");
  const Value os_version = info["versions"]["os_version"];
  if (os == "windows") return false;
  if (os == "android") return to_number(os_version).integer_or(0) >= kMinAndroidApi;
  if (os == "ios") {
    const std::string version = os_version.is_text() || os_version.is_number() ? to_text(os_version) : "";
    return compare_versions(version, kMinIosVersion) >= 0;
  }
  return true;
}

}  // namespace vuvodez
