#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/named_web_view.h"

namespace vuvodez {
namespace {

class IosWebView final : public NamedWebView {
 public:
  using NamedWebView::NamedWebView;

  void capture(Callback callback) override {
    use<HostCalls>().async_call("webview_capture", decoding(callback));
  }

 private:
  Value navigate(std::string_view type) override { return operate(map({{"type", type}})).or_else(false); }
};

}  // namespace

std::unique_ptr<WebView> make_ios_web_view(Sdk& sdk) { return std::make_unique<IosWebView>(sdk); }

}  // namespace vuvodez
