#include "vuvodez/runtime/support.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {

void Support::open(bool is_webview, std::optional<std::string> package) {
  std::string address = use<Config>().get_config("cs").text();
  if (!is_webview && package) address = url::url_query(address, map({{"package", package}}));
  use<Profile>().open_login_url(address, is_webview);
}

void Support::describe(Exports& exports) { exports.function("open", &Support::open); }

}  // namespace vuvodez
