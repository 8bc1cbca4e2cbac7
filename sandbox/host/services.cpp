#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

void install_services(SandboxHost& host) {
  // One line a service.
}

}  // namespace vuvodez::sandbox
