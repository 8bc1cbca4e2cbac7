#include "vuvodez/account/qrcode/scan_package_page.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez {
namespace {

constexpr std::string_view kPagesPath = "/m#/";

Value url_paths() { return map({{"SCAN", "iosScan"}}); }

}  // namespace

std::string ScanPackagePage::get_url(std::string_view key) const {
  const bool is_release = env_.value_or(use<Init>().env()) == ENV::RELEASE;
  return (is_release ? release_base() : debug_base()) + url_paths()[key].text();
}

std::string ScanPackagePage::release_base() const {
  return concat("https://", settings().scan_page_host, kPagesPath);
}

std::string ScanPackagePage::debug_base() const {
  return concat("https://", settings().scan_page_debug_host, kPagesPath);
}

void ScanPackagePage::describe(Exports& exports) {
  exports.function("set_env", &ScanPackagePage::set_env);
  exports.function("get_url", &ScanPackagePage::get_url);
  exports.constant("ENV", map({{"DEBUG", ENV::DEBUG}, {"RELEASE", ENV::RELEASE}}));
  exports.constant("URL_BASE", map({{"URL", release_base()}}));
  exports.constant("URL_BASE_DEBUG", map({{"URL", debug_base()}}));
  exports.constant("URL_PATH", url_paths());
}

}  // namespace vuvodez
