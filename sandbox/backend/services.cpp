#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

void install_services(Backend& backend) {
  // One line a service.
}

}  // namespace vuvodez::sandbox
