/*
 * Carries out the web view's operations by sending each one to the Android host as a named command
 * with a table of parameters. Most go through `invoke`, the questions that need an answer at once
 * go through `sync_command`, and a capture answers through its callback. No state of the page is
 * kept here, so is_opened asks the host on every call.
 */
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/web_view.h"

namespace vuvodez {
namespace {

class AndroidWebView final : public WebView {
 public:
  using WebView::WebView;

  bool is_opened() override { return calls().sync_command("WEBVIEW_IS_OPENED")["isOpened"].is_true(); }
  Value present(const Value& url, const Value& injection, const Value& option) override {
    return calls().invoke("WEBVIEW_OPEN", map({{"url", url}, {"injection", injection}, {"option", option}}));
  }
  Value call_js(const Value& script, const Value& ext) override {
    return calls().invoke("WEBVIEW_CALL_JS", map({{"script", script}, {"ext", ext}}));
  }
  Value callback_js(const Value& cb_id, const Value& message, const Value& ext) override {
    return calls().invoke("WEBVIEW_CALLBACK_JS", map({{"cb_id", cb_id}, {"message", message}, {"ext", ext}}));
  }
  Value prepare(const Value& params) override { return operate_on("prepare", params); }
  void capture(Callback callback) override { calls().async_command("WEBVIEW_CAPTURE", map(), callback); }

 private:
  Value close_page() override { return calls().invoke("WEBVIEW_CLOSE"); }
  // Shares the WEBVIEW_OPERATOR command with operate, but sends only a type and reads the answer:
  // anything other than a true "value" gives false.
  Value navigate(std::string_view type) override {
    return calls().sync_command("WEBVIEW_OPERATOR", map({{"type", type}}))["value"].is_true();
  }
  Value operate(const Value& request) override { return calls().invoke("WEBVIEW_OPERATOR", request); }

  HostCalls& calls() { return use<HostCalls>(); }
};

}  // namespace

std::unique_ptr<WebView> make_android_web_view(Sdk& sdk) { return std::make_unique<AndroidWebView>(sdk); }

}  // namespace vuvodez
