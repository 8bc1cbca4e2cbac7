#include "vuvodez/platform/web_view.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

enum WebViewEvent {
  WEBVIEW_JSARGS_EVENT = 0,
  WEBVIEW_CLOSE_EVENT = 1,
  WEBVIEW_URL_REDIRECT = 2,
  WEBVIEW_LIFE_CYCLE_EVENT = 3,
  WBEVIEW_HIDE_EVENT = 4,
};

constexpr int kCaptureNotSupported = -1;

}  // namespace

WebView::WebView(Sdk& sdk)
    : Module(sdk), open(this, &WebView::open_page), close(this, &WebView::close_page) {}

std::unique_ptr<WebView> WebView::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return make_android_web_view(sdk);
  return sdk.os() == Os::kIos ? make_ios_web_view(sdk) : make_windows_web_view(sdk);
}

void WebView::load() {
  sdk().register_cb("WEBVIEW_EVENT",
                    [this](const Value& code, std::string_view text) { on_event(code, text); });
}

void WebView::on_event(const Value& code, std::string_view text) {
  if (on_android()) use<Log>().plain("WEBVIEW_EVENT callback");
  const Value payload = json::decode(text);
  Topics& topics = use<Topics>();
  switch (code.integer_or(-1)) {
    case WEBVIEW_JSARGS_EVENT:
      if (!payload["args"].truthy()) return;
      return topics.publish(payload["args"]["type"] == "oauthUri" ? topic::LOGIN_DONE : topic::WEBVIEW_JSARGS,
                            payload);
    case WEBVIEW_CLOSE_EVENT:
      return topics.publish(topic::WEBVIEW_CLOSE, payload);
    case WEBVIEW_URL_REDIRECT:
      return topics.publish(topic::WEBVIEW_URL_REDIRECT, payload);
    case WEBVIEW_LIFE_CYCLE_EVENT:
      return topics.publish(topic::WEBVIEW_LIFE_CYCLE, payload);
    case WBEVIEW_HIDE_EVENT:
      if (on_android()) topics.publish(topic::WEBVIEW_HIDE, payload);
  }
}

Value WebView::open_page(Value url, Value injection, Value option, Callback on_js, Callback on_close) {
  use<WebQueue>().add_webview(url.text(), injection, option, std::move(on_js), std::move(on_close));
  return {};
}

Value WebView::show(const Value& params) { return operate_on("show", params); }

Value WebView::hide(const Value& params) { return operate_on("hide", params); }

Value WebView::remove_hide_cache(const Value& params) { return operate_on("remove_hide_cache", params); }

Value WebView::operate_on(std::string_view type, const Value& params) {
  return operate(map({{"type", type}, {"data", params.or_else(map())}}));
}

void WebView::capture(Callback callback) {
  const Value failure = map({{"err_msg", "capture is not supported on this OS"}});
  use<HostCalls>().answer_later(std::move(callback),
                                {map({{"code", kCaptureNotSupported}, {"body", failure}})});
}

void WebView::update_toolbar(const Value& toolbar_config) {
  if (!on_windows()) use<WebQueue>().update_toolbar(toolbar_config);
}

void WebView::update_toolbar_item(const Value& params) {
  if (!on_windows()) use<WebQueue>().update_toolbar_item(params);
}

void WebView::describe(Exports& exports) {
  exports.function("open", open);
  exports.function("close", close);
  exports.function("is_opened", &WebView::is_opened);
  exports.function("call_js", &WebView::call_js);
  exports.function("callback_js", &WebView::callback_js);
  exports.function("show", &WebView::show);
  exports.function("hide", &WebView::hide);
  exports.function("remove_hide_cache", &WebView::remove_hide_cache);
  exports.function("prepare", &WebView::prepare);
  exports.function("go_back", &WebView::go_back);
  exports.function("go_forward", &WebView::go_forward);
  exports.function("reload", &WebView::reload);
  exports.function("update_toolbar", &WebView::update_toolbar);
  exports.function("update_toolbar_item", &WebView::update_toolbar_item);
  exports.function("capture", &WebView::capture);
}

void WebView::describe_for_facade(Exports& exports) {
  exports.function("support_webview", [this] { return support_webview(); });
  exports.function("disable_embed_webview",
                   [this](std::optional<bool> disable) { return disable_embed_webview(disable); });
}

}  // namespace vuvodez
