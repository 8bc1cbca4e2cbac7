// `qrcode.vuvodez_scan_pkg`: the address of the login page of a scan package.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ScanPackagePage final : public Module {
 public:
  using Module::Module;

  // Overrides the SDK's environment. Every one but "release" has the test address.
  void set_env(std::optional<std::string> env) { env_ = std::move(env); }
  // The only key is "SCAN"; any other gives the base alone.
  std::string get_url(std::string_view key) const;

  void describe(Exports& exports) override;

 private:
  std::string release_base() const;
  std::string debug_base() const;

  std::optional<std::string> env_;
};

}  // namespace vuvodez
