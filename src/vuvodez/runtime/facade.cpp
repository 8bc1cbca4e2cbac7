#include "vuvodez/runtime/facade.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/media.h"
#include "vuvodez/platform/sensor.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kAccountChannel = "accountCh";

}  // namespace

void Facade::load() {
  load_binding();
  use<Log>().mark_plain_lines();
  use<Config>().set_config("bin_version", host().has("bin_version") ? bin_version() : 1);
  follow_account_channel();
  use<ServerTime>();
  // These listen from the start: for the first change of language, and for the first login.
  use<Lang>();
  use<Stat>();
}

void Facade::load_binding() {
  use<HostCalls>();
  use<HttpTransport>();
  use<FileSystem>();
  use<WebView>();
  use<AppEvents>();
  use<Media>();
  use<Sensor>();
  use<Sysinfo>();
}

void Facade::follow_account_channel() {
  for (const std::string_view login : {topic::quarvel::ACQUIRE, topic::quarvel::SCAN_LOGIN}) {
    use<Topics>().subscribe(login, [this, login](const Value& user) {
      const Value pkg_info = use<PackageInfo>().get_pkg_info();
      pkg_info.set(kAccountChannel,
                   use<Config>().is_multi_region() ? kOverseasChannel : user["platform"].or_else(""));
      use<Log>().log(login, " success---");
      use<Log>().log(pkg_info);
    });
  }
  use<Topics>().subscribe(topic::quarvel::LOGOUT,
                          [this] { use<PackageInfo>().get_pkg_info().set(kAccountChannel, ""); });
}

Value Facade::bin_version() const {
  return host().has("bin_version") ? host().call("bin_version").first() : "1.0.0";
}

std::string Facade::language_and_script() const { return vuvodez::language_and_script(sdk()); }

std::string language_and_script(Sdk& sdk) {
  Sysinfo& device = sdk.use<Sysinfo>();
  const std::string language = device.language().text();
  std::string script = device.language_script().text();
  if (script.empty()) script = sdk.use<Lang>().get_script();
  return to_lower(script.empty() ? language : language + "-" + script);
}

void Facade::describe(Exports& exports) {
  Exports sysinfo = exports.group("Sysinfo");
  sysinfo.function("os", [this] { return host().call("os").first(); });
  sysinfo.function("bin_version", &Facade::bin_version);
  sysinfo.function("language_and_script", &Facade::language_and_script);
}

}  // namespace vuvodez
