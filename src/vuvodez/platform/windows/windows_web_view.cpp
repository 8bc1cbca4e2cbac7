// A page opens inside the game when the native SDK can embed one and the game has not said no. Otherwise it
// goes to the system's browser, past the queue.
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/named_web_view.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/page_bridge.h"
#include "vuvodez/webview/web.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

// constexpr views over literals: kFirstEmbeddingVersion goes straight into the version comparison
// as text, so it must stay a dotted version.
constexpr std::string_view kTag = "base#win";
constexpr std::string_view kFirstEmbeddingVersion = "2.2.0";

class WindowsWebView final : public NamedWebView {
 public:
  using NamedWebView::NamedWebView;

  bool support_webview() override;
  bool disable_embed_webview(std::optional<bool> disable) override;

 private:
  Value open_page(Value url, Value injection, Value option, Callback on_js, Callback on_close) override;

  bool embedding_disabled_ = false;
};

// The game's refusal wins before the SDK version is even asked. The comparison is inclusive:
// "2.2.0" itself compares as 0 and embeds.
bool WindowsWebView::support_webview() {
  if (embedding_disabled_) return false;
  return compare_versions(use<Sdkinfo>().getSDKVersionName(kNativeSdkName).text(), kFirstEmbeddingVersion) >=
         0;
}

// A call without a value counts as true and switches embedding off; false switches it back on. The
// answer is the state now in force, not the previous one.
bool WindowsWebView::disable_embed_webview(std::optional<bool> disable) {
  use<Log>().debug(kTag, "disable_embed_webview");
  return embedding_disabled_ = disable.value_or(true);
}

Value WindowsWebView::open_page(Value url, Value injection, Value option, Callback on_js, Callback on_close) {
  option = table_or_empty(option);
  if (embedding_disabled_) option.set("webview_type", kSystemBrowser);
  // A caller can choose the system browser for one page through the option, even where embedding
  // works.
  if (support_webview() && option["webview_type"] != kSystemBrowser) {
    return WebView::open_page(url, injection, option, on_js, on_close);
  }

  injection = table_or_empty(injection);
  use<WebConfig>().add_own_domain(injection);
  use<Web>().fill_injection_with_common_params(injection, option);
  // The guard comes after both fillers, so it sees the injection with the domain and the common
  // parameters in it.
  use<WebConfig>().guard_injection(injection, url.text());
  use<PageBridge>().init();
  // present gets neither callback, so on_js and on_close have to be handed over here, before the
  // page is shown.
  use<Web>().webview_callback_helper(url, option, on_js, on_close);
  return present(url, injection, option);
}

}  // namespace

std::unique_ptr<WebView> make_windows_web_view(Sdk& sdk) { return std::make_unique<WindowsWebView>(sdk); }

}  // namespace vuvodez
