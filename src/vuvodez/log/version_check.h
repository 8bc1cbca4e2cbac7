// Checks the native SDKs in the package against the lowest versions that this code works with.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// 1, 0 or -1 as the first dotted version is greater, equal or less; an empty one is less than any other.
// Parts are never read as numbers: the longer one is greater ("01" > "1"), then byte order decides, then the
// count of parts ("1.0" > "1"). For a numeric comparison see runtime/version_compare.h.
int compare_versions(std::string_view version1, std::string_view version2);

// The three texts are set when `result` is false.
struct VersionCheckResult {
  bool result = true;
  std::string sdk_name;
  std::string sdk_min_version;
  std::string current_sdk_version;

  Value to_value() const;
};

class VersionCheck final : public Module {
 public:
  using Module::Module;

  // Checks our own native SDK and those named by the keys of `vendors`, up to the first that is too old. One
  // that reports no version passes. Every run sends the action "version.check".
  VersionCheckResult check_sdk_version(const Value& vendors);

  // From SDK key to its minimum on this OS: a text, or a map of plug-in minimums.
  Value collect_sdk_min_versions(const Value& vendors) const;

  void describe(Exports& exports) override;

 private:
  std::string check_sdk(const std::string& name, const std::string& minimum, VersionCheckResult& outcome);
  void check_plugins(const Value& minimums, VersionCheckResult& outcome);
  Value installed_version(const std::string& name, const std::string& minimum);
};

}  // namespace vuvodez
