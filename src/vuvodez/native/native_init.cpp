#include "vuvodez/native/native_init.h"

#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

void NativeInit::load() {
  use<Facade>();
  use<VendorRegistry>();
  use<Zuvoze>();
  use<Init>();
  use<Gateway>();
}

}  // namespace vuvodez
