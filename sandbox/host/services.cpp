#include "sandbox/host/crypto_service.h"
#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

void install_services(SandboxHost& host) {
  // One line a service.
  host.service<CryptoService>();
}

}  // namespace vuvodez::sandbox
