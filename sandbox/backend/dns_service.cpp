#include "sandbox/backend/dns_service.h"

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void DnsService::install() {
  backend_.route("/d", [this](const Request& request) {
    const auto found = addresses.find(request.query()["dn"].text());
    return Response::text(found == addresses.end() ? "127.0.0.1" : join(found->second, ";"));
  });
}

}  // namespace vuvodez::sandbox
