#include "sandbox/deployment.h"

namespace vuvodez::sandbox {

Settings sandbox_settings() {
  Settings settings;
  return settings;
}

}  // namespace vuvodez::sandbox
