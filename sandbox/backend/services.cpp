#include "sandbox/backend/backend.h"
#include "sandbox/backend/security_service.h"

namespace vuvodez::sandbox {

void install_services(Backend& backend) {
  // One line a service.
  backend.service<SecurityService>();
}

}  // namespace vuvodez::sandbox
