// The host's web view, whose events become the topics below. A PC shows a page either inside the game or in
// the system's browser.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace topic {
// A page's message {args, cbid}; one whose `args.type` is "oauthUri" goes to LOGIN_DONE instead.
inline constexpr std::string_view WEBVIEW_JSARGS = "webview_jsargs";
inline constexpr std::string_view LOGIN_DONE = "logindone";
// {args: the page's `closeEventData`}
inline constexpr std::string_view WEBVIEW_CLOSE = "webview_close";
// {url}
inline constexpr std::string_view WEBVIEW_URL_REDIRECT = "webview_url_redirect";
// {url, type, data}; type 1 means that the page has loaded.
inline constexpr std::string_view WEBVIEW_LIFE_CYCLE = "webview_life_cycle";
// Android: {hideArgs}
inline constexpr std::string_view WEBVIEW_HIDE = "webview_hide";
}  // namespace topic

class WebView : public Module {
 public:
  // The `webview_type` that sends a page to the system's browser on a PC.
  static constexpr std::string_view kSystemBrowser = "os_browser";

  explicit WebView(Sdk& sdk);
  static std::unique_ptr<WebView> create(Sdk& sdk);
  void load() override;

  // open(url, injection, option, on_js_callback, on_close_callback) puts the page into the WebQueue, unless
  // it is for the system's browser.
  Hookable<Value(Value, Value, Value, Callback, Callback)> open;
  Hookable<Value()> close;
  virtual bool is_opened() = 0;
  // The bare host call that shows a prepared page at once.
  virtual Value present(const Value& url, const Value& injection, const Value& option) = 0;

  // Runs a script in the page, and answers a page's call with a JSON text. Only Android passes `ext` on.
  virtual Value call_js(const Value& script, const Value& ext = {}) = 0;
  virtual Value callback_js(const Value& cb_id, const Value& message, const Value& ext = {}) = 0;

  // For cached views; `params` names one by its `webview_id`. Only Android can prepare one.
  Value show(const Value& params);
  Value hide(const Value& params);
  Value remove_hide_cache(const Value& params);
  virtual Value prepare(const Value& params) { return false; }

  // Navigation and toolbars do nothing on a PC, and capture answers {code = -1, body = {err_msg}}.
  Value go_back() { return navigate("go_back"); }
  Value go_forward() { return navigate("go_forward"); }
  void reload() { navigate("reload"); }
  void update_toolbar(const Value& toolbar_config);
  void update_toolbar_item(const Value& params);
  // callback({code: 0, body: {img_uri}}) or callback({code, body: {err_msg}})
  virtual void capture(Callback callback);

  // Whether pages open inside the game. Only a PC can say no, or be told not to (by default: true).
  virtual bool support_webview() { return true; }
  virtual bool disable_embed_webview(std::optional<bool> disable = {}) { return false; }

  void describe(Exports& exports) override;
  // The last two, which are members of the facade itself.
  void describe_for_facade(Exports& exports);

 protected:
  virtual Value open_page(Value url, Value injection, Value option, Callback on_js, Callback on_close);
  virtual Value close_page() = 0;
  virtual Value navigate(std::string_view type) { return {}; }
  // Sends an operator request {type, data}.
  virtual Value operate(const Value& request) = 0;
  Value operate_on(std::string_view type, const Value& params);

 private:
  void on_event(const Value& code, std::string_view text);
};

}  // namespace vuvodez
