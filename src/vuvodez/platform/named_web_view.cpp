#include "vuvodez/platform/named_web_view.h"

#include "vuvodez/platform/host_calls.h"

namespace vuvodez {

bool NamedWebView::is_opened() { return use<HostCalls>().sync_call("webview_is_opened").truthy(); }

Value NamedWebView::present(const Value& url, const Value& injection, const Value& option) {
  return use<HostCalls>().sync_call("webview_open", url, JsonRecord{injection}, JsonRecord{option});
}

Value NamedWebView::call_js(const Value& script, const Value& ext) {
  use<HostCalls>().sync_call("webview_call_js", script);
  return {};
}

Value NamedWebView::callback_js(const Value& cb_id, const Value& message, const Value& ext) {
  use<HostCalls>().sync_call("webview_callback_js", cb_id, message);
  return {};
}

Value NamedWebView::close_page() { return use<HostCalls>().sync_call("webview_close"); }

Value NamedWebView::operate(const Value& request) {
  return use<HostCalls>().sync_call("webview_operator", JsonRecord{request});
}

}  // namespace vuvodez
