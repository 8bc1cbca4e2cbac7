#include "vuvodez/log/version_check.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#ver_check";
constexpr std::string_view kIosBaseSdkName = "VUVODEZ_BASE";

template <class T>
int order_of(const T& a, const T& b) {
  if (a == b) return 0;
  return b < a ? 1 : -1;
}

// Gives the comparison, and notes a version that is too old in the outcome.
int judge(const std::string& name, const std::string& installed, const std::string& minimum,
          VersionCheckResult& outcome) {
  const int comparison = compare_versions(installed, minimum);
  if (comparison < 0) outcome = {false, name, minimum, installed};
  return comparison;
}

}  // namespace

int compare_versions(std::string_view version1, std::string_view version2) {
  if (version1.empty() || version2.empty()) return order_of(!version1.empty(), !version2.empty());
  const std::vector<std::string> a = split_string(version1, ".");
  const std::vector<std::string> b = split_string(version2, ".");
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i].size() != b[i].size()) return order_of(a[i].size(), b[i].size());
    if (a[i] != b[i]) return order_of(a[i], b[i]);
  }
  return order_of(a.size(), b.size());
}

Value VersionCheckResult::to_value() const {
  if (result) return map({{"result", true}});
  return map({{"result", false},
              {"sdk_name", sdk_name},
              {"sdk_min_version", sdk_min_version},
              {"current_sdk_version", current_sdk_version}});
}

Value VersionCheck::collect_sdk_min_versions(const Value& vendors) const {
  const Value table = minimum_versions(os());
  Value minimums = map({{kNativeSdkName, table[kNativeSdkName]}});
  if (on_ios()) minimums.set(kIosBaseSdkName, table[kIosBaseSdkName]);
  for (const Value::Entry& vendor : vendors.entries()) minimums.put(vendor.key, table.get(vendor.key));
  return minimums;
}

VersionCheckResult VersionCheck::check_sdk_version(const Value& vendors) {
  Log& log = use<Log>();
  const Value minimums = collect_sdk_min_versions(vendors);
  log.log(minimums);

  VersionCheckResult outcome;
  std::vector<std::string> entries{concat("lua_ver:", CODE_VERSION)};
  for (const auto& [name, minimum] : minimums.sorted_entries()) {
    if (minimum.is_table()) {
      check_plugins(minimum, outcome);
    } else {
      entries.push_back(check_sdk(name.text(), minimum.text(), outcome));
    }
    if (!outcome.result) break;
  }
  entries.push_back(concat("check_result:", outcome.result));

  if (outcome.result) {
    log.plain("version>> version check success!");
  } else {
    log.plain(
        "version>> check error! current version is smaller than min version, sdk_name:", outcome.sdk_name,
        ", sdk_min_ver:", outcome.sdk_min_version, ", cur_sdk_ver:", outcome.current_sdk_version);
  }
  std::sort(entries.begin(), entries.end());
  const std::string summary = join(entries, ",");
  use<Stat>().stat_action("version.check", kTag, outcome.result, map({{"comp_ver_stat_result", summary}}));
  log.debug(kTag, "comp_ver_stat_str:", summary);
  return outcome;
}

// Gives the SDK's entry for the statistics.
std::string VersionCheck::check_sdk(const std::string& name, const std::string& minimum,
                                    VersionCheckResult& outcome) {
  const Value installed = installed_version(name, minimum);
  std::optional<int> comparison;
  if (installed.has_text()) {
    comparison = judge(name, installed.text(), minimum, outcome);
  } else {
    use<Log>().warn(kTag, "current native sdk version is nil, sdk_name:", name);
  }
  return concat(name, "-min_ver:", minimum, "-curr_ver:", installed, "-result:", comparison);
}

void VersionCheck::check_plugins(const Value& minimums, VersionCheckResult& outcome) {
  for (const auto& [name, minimum] : minimums.sorted_entries()) {
    const Value installed = installed_version(name.text(), minimum.text());
    if (!installed.has_text()) {
      use<Log>().plain("version>> warnning game not integrate sdk_name:", name);
    } else if (judge(name.text(), installed.text(), minimum.text(), outcome) < 0) {
      return;
    }
  }
}

Value VersionCheck::installed_version(const std::string& name, const std::string& minimum) {
  Value installed = use<PackageMeta>().get_sdk_version_name(name);
  use<Log>().plain("version>> sdk detail, sdk_name:", name, ", min_ver:", minimum,
                   ", sdk_ver:", installed.text());
  return installed;
}

void VersionCheck::describe(Exports& exports) {
  exports.function("compare_versions", [](std::optional<std::string> a, std::optional<std::string> b) {
    return compare_versions(a.value_or(""), b.value_or(""));
  });
  exports.function("check_sdk_version", &VersionCheck::check_sdk_version);
  exports.function("collect_sdk_min_versions", &VersionCheck::collect_sdk_min_versions);
}

}  // namespace vuvodez
