// `vuvodez_web`: opens a page with start-up data, and routes its messages and its close event to the caller.
//
// An injection map is {host suffix or local path: {startupData, transparent}}. Only a page that matches a key
// gets that start-up data, which holds the session's tokens, and may use the page bridge. Host lists, option
// records and injection maps are completed in place.
//
// `on_js_callback` receives {args, cbid, closeEventData}, the last naming the page that sent it; a message
// with a `cbid` also has `callback`(message, ext), which answers the page. `on_close_callback` receives the
// host's event, whose `args` is the `closeEventData` option.
#pragma once

#include <string>
#include <vector>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// Whether a page message came from the page opened with these options. The host names the sender by the
// `closeEventData` of its options, which the page cannot set; a message that names no page is no page's.
bool is_message_of(const Value& message, const Value& options);

class Web final : public Module {
 public:
  using Module::Module;

  // (url, hosts, params, screen_orientation, on_js_callback, on_close_callback)
  Hookable<void(Value, Value, Value, Value, Callback, Callback)> open_webview{this, &Web::do_open_webview};
  // The page finds `params` as `init_params` if it is on one of the hosts or on the white list. Without a url
  // nothing opens and no callback runs.
  void open_webview_with_options(const Value& url, const Value& hosts, const Value& params,
                                 const Value& options, Callback on_js_callback = {},
                                 Callback on_close_callback = {});

  // Gives the record (a new one for none) with its absent options set to their defaults.
  Value get_fill_default_options(const Value& options);
  // Gives the record with `pkg_info` and the current `tokens` added.
  Value get_startup_data(const Value& data);
  // Adds the white-listed hosts, and gives every entry the current `common_params` and `tokens`.
  void fill_injection_with_common_params(const Value& injection, const Value& options);

  // Connects the callbacks to the page that is about to open, and gives its options a `closeEventData`. A
  // page message goes to the caller of the page that the host names as its sender; from an older host, which
  // names none, to the latest page that is still open and to every hidden one.
  void webview_callback_helper(const Value& url, const Value& options, Callback on_js_callback,
                               Callback on_close_callback);
  // The latest page was hidden: its caller goes on hearing page messages until it closes.
  void handle_hide_event();
  // The host was told to drop the hidden page, which it may do without a close event.
  void forget_hidden_page(const Value& close_event_data);

  // A `closeEventData` that no other page of the SDK's has, short of ten million pages.
  std::string next_close_event_id();

  // callback({code, body {img_uri} or {err_msg}}), code 0 on success.
  void capture_webview(Callback callback);

  void describe(Exports& exports) override;

 private:
  struct OpenPage {
    Value close_event_data;
    Callback on_message;
    Callback on_close;
    bool is_hidden = false;
  };

  void do_open_webview(Value url, Value hosts, Value params, Value screen_orientation,
                       Callback on_js_callback, Callback on_close_callback);
  Value current_tokens() const;
  Value common_params(const Value& options) const;
  OpenPage* front_page();
  void relay_message(const Value& message);
  void route_close(const Value& event);
  void call_protected(const Callback& callback, const Value& value) const;

  int close_event_count_ = 0;
  std::vector<OpenPage> pages_;  // In the order of opening.
  Callback relay_ = [this](const Value& message) { relay_message(message); };
  Callback close_listener_ = [this](const Value& event) { route_close(event); };
};

}  // namespace vuvodez
