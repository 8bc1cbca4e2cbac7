#include "sandbox/host/analytics_sdk.h"
#include "sandbox/host/crypto_service.h"
#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

void install_services(SandboxHost& host) {
  // One line a service.
  host.service<CryptoService>();
  host.service<AnalyticsSdk>();
}

}  // namespace vuvodez::sandbox
