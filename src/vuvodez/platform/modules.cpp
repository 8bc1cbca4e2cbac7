#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/std_file.h"

namespace vuvodez {

void list_platform_modules(Catalog& catalog) {
  catalog.add<HostCalls>("vuvodez");
  catalog.add<Timer>("vuvodez", "Timer");
  catalog.add<KeyStore>("vuvodez", "KeyStore");
  catalog.add<SPRawKeyStore>("vuvodez", "SPRawKeyStore");
  catalog.add("vuvodez", [](Sdk& sdk, Exports& exports) {
    exports.group("UnRecoverKeyStore").include(unrecoverable_key_store(sdk));
  });
  // Modules, by dotted name.
  catalog.add<HttpTransport>("vuvodez", "HTTP");
  catalog.add<FileSystem>("vuvodez", "File");
  catalog.add<StdFile>("stdfile");
}

}  // namespace vuvodez
