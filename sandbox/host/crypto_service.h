// The host's cryptographic primitives, "crypt.<name>". Their calls are not recorded: they carry keys and
// whole files.
#pragma once

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class CryptoService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
};

}  // namespace vuvodez::sandbox
