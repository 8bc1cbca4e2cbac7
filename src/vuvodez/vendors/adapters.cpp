#include "vuvodez/vendors/adapters.h"

#include "vuvodez/log/jf/jf.h"
#include "vuvodez/log/sentry/sentry_log_upload.h"
#include "vuvodez/vendors/login/guest.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {
namespace {

template <class T>
AdapterEntry adapter(std::string_view module) {
  return {module, [](Sdk& sdk) -> Vendor& { return sdk.use<T>(); }};
}

}  // namespace

std::vector<AdapterEntry> list_adapters() {
  return {
      // Statistics and logs.
      adapter<Jf>("vendors.jf"), adapter<SentryLogUpload>("sentry.vuvodez_sentry_log_upload"),

      // The official umbrella and its own logins.
      adapter<GuestVendor>("vendors.ulto_account"),

      // Stores, outside sign-ins and sharing.

      // Home market.

      // Advertising, attribution and services.

      // Push.
  };
}

}  // namespace vuvodez
