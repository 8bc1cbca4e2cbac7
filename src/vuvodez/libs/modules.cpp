#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/file_download.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/http_dns.h"
#include "vuvodez/libs/http_tracing.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/libs/reply_decoder.h"
#include "vuvodez/libs/security_adapter.h"
#include "vuvodez/libs/signature.h"
#include "vuvodez/libs/zip.h"

namespace vuvodez {

void list_libs_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<HttpClient>("vuvodez", "HTTP");
  catalog.add<HttpDns>("vuvodez", "HttpDns");
  catalog.add<HttpTracing>("vuvodez");
  catalog.add<SecurityAdapter>("vuvodez_http_adapter");
  catalog.add<ReplyDecoder>("vuvodez_http_adapter");
  catalog.add<FileDownload>("vuvodez_file");
  catalog.add<Md5>("libs.md5");
  catalog.alias("md5", "libs.md5");
  catalog.add<Signature>("libs.signature");
  catalog.alias("signature", "libs.signature");
  catalog.add("libs.base_api", [](Sdk&, Exports& exports) { describe_content_types(exports); });
  catalog.alias("base_api", "libs.base_api");
  catalog.add<File>("libs.file");
  catalog.alias("file", "libs.file");
  catalog.add("vuvodez", [](Sdk& sdk, Exports& exports) { sdk.use<File>().describe_for_facade(exports); });
  catalog.add<Path>("libs.path");
  catalog.alias("path", "libs.path");
  catalog.add<Path>("vuvodez", "Path");
  catalog.add<Zip>("libs.zip");
  catalog.alias("zip", "libs.zip");
}

}  // namespace vuvodez
