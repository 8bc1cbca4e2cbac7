#include "vuvodez/runtime/versions.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

// An empty text is no minimum.
struct Minimums {
  std::string_view on(Os os) const { return os == Os::kAndroid ? android : os == Os::kIos ? ios : windows; }

  std::string_view plugin;
  std::string_view android;
  std::string_view ios;
  std::string_view windows;
};

constexpr Minimums kMinimums[] = {
    {"VUVODEZ", "2.0.25", "2.0.12", "2.1.2"},
    {"VUVODEZ_BASE", "", "2.0.5"},
    {"UNITYSDK", "1.0.1"},
    {"CRASH_SDK", "2.3.1.0.6", "2.0.0"},
    {"JF", "2.0.1.6", "2.0.4"},
    {"KESGAMES", "3.8.3.7.3", "2.0.7"},
    {"AGORA", "1.0.4", "2.0.4"},
    {"APPLOG", "1.0.0"},
    {"APPSFLYER", "4.8.19.3"},
    {"VUV", "1.3.1", "2.0.0"},
    {"GOOGLE", "2.0.6"},
    {"HELPSHIFT", "7.3.0.2"},
    {"ONE", "1.1.0.3", "2.0.0"},
    {"PUSH", "3.1.2.6", "2.0.3"},
    {"VEZIZ", "", "2.0.0"},
    {"FIREBASE", "1.0.1", "1.0.2"},
    {"FB", "4.0.8", "1.2.1"},
    {"OFFICIALPAY", "1.1.0.3", "1.0.2"},
    {"QOLMA", "6.9.6.3"},
    {"REYUN", "1.0.2", "1.0.0"},
};

}  // namespace

std::optional<std::string_view> minimum_version(Os os, std::string_view plugin) {
  for (const Minimums& minimums : kMinimums) {
    if (minimums.plugin == plugin && !minimums.on(os).empty()) return minimums.on(os);
  }
  return std::nullopt;
}

Value minimum_versions(Os os) {
  const Value table = map();
  for (const Minimums& minimums : kMinimums) table.set(minimums.plugin, minimum_version(os, minimums.plugin));
  return table;
}

void describe_versions(Sdk& sdk, Exports& exports) {
  exports.constant("CODE_VERSION", CODE_VERSION);
  exports.constant("ANDROID_MIN_VER", minimum_versions(Os::kAndroid));
  exports.constant("IOS_MIN_VER", minimum_versions(Os::kIos));
  exports.constant("WINDOWS_MIN_VER", minimum_versions(Os::kWindows));
}

}  // namespace vuvodez
