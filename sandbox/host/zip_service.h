// Archives through libzip: the zip and unzip calls of Android and iOS, and the PC's libzip binding.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class ZipService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // The bytes of an archive of these (name, content) entries, stored without compression unless deflated. A
  // name that ends in "/" is a directory.
  static std::string archive_of(const std::vector<std::pair<std::string, std::string>>& entries,
                                bool deflated = false);

 private:
  void install_binding();
};

}  // namespace vuvodez::sandbox
