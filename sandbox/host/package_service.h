// The files that the app was packaged with: those of the package folder, and those that are put in memory
// over them. It defines the readers `lread` and, on iOS, `read_file`, and lists and releases packaged files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class PackageService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Names are relative to the package's root and use "/".
  void put(std::string_view name, std::string bytes);
  void remove(std::string_view name);
  std::optional<std::string> read(std::string_view name) const;

 private:
  // What `lread` finds: Android and Windows also read the app's files, a relative name when the package lacks
  // it.
  std::optional<std::string> lread(std::string_view path) const;
  Value listing(std::string_view directory, bool recursive) const;
  std::optional<std::string> in_package(std::string_view name) const;
  Value release(std::string_view name, std::string_view destination) const;

  // An entry without bytes hides the folder's file.
  std::map<std::string, std::optional<std::string>, std::less<>> files_;
};

}  // namespace vuvodez::sandbox
