#include "sandbox/backend/analytics_services.h"
#include "sandbox/backend/backend.h"
#include "sandbox/backend/security_service.h"

namespace vuvodez::sandbox {

void install_services(Backend& backend) {
  // One line a service.
  backend.service<AnalyticsCollector>();
  backend.service<CrashCollector>();
  backend.service<MediaLogService>();
  backend.service<SecurityService>();
}

}  // namespace vuvodez::sandbox
