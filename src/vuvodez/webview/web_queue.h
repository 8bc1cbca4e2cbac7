// `vuvodez_webview_manager`: shows the SDK's pages one at a time.
//
// A page is prepared (offline copy aside) only when its turn comes, so it gets the session as it is then. The
// next page opens one second after the host reports the close. A page that is replaced, cancelled, cleared
// or dropped by a full queue is never shown and runs no callback.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

enum class WebViewStatus { IN_LINE = 1, SHOWING = 2, CLOSED = 3 };

// One requested page. The injection map and the options are the caller's own records (see web.h).
struct WebViewEntry {
  Value to_value() const;

  std::string url;
  // The address that the page stands for: that of the page whose offline copy `url` is, else `url`.
  std::string address;
  Value injection;
  Value option;
  Callback on_js_callback;
  Callback on_close_callback;
  Value tag;
  bool is_cancel = false;
  std::optional<WebViewStatus> status;
};

class WebQueue final : public Module {
 public:
  explicit WebQueue(Sdk& sdk);
  ~WebQueue() override;
  void load() override;

  // Queues a page. One with a tag takes the place of a waiting page of that tag and closes a showing one; one
  // without is ignored while the same address shows. With the options `nonmodal_window` and `webview_id` it
  // is shown at once, beside whatever is open.
  void add_webview(std::string_view url, const Value& injection = {}, const Value& option = {},
                   Callback on_js_callback = {}, Callback on_close_callback = {}, const Value& tag = {});
  // Whether `add_webview` without a tag would ignore the address, since that page shows already.
  bool ignores(std::string_view url);
  // Empties the queue and closes the current page, so that this one comes next.
  void add_webview_priority(std::string_view url, const Value& injection = {}, const Value& option = {},
                            Callback on_js_callback = {}, Callback on_close_callback = {},
                            const Value& tag = {});

  // Closes the current page if it has the tag, and cancels the waiting ones that have it.
  void close_view(const Value& tag);
  // Empties the queue and closes the current page.
  void hide_all_web();

  // The live entry of the page last handed to the host; null once that page is closed or hidden.
  std::shared_ptr<const WebViewEntry> current_show_webview() const { return current_; }

  // Sends a whole toolbar to the open page. Windows cannot.
  void update_toolbar(const Value& toolbar_config);
  // Applies {type, key, value} to the current page's toolbar, if it has one, and sends the result.
  void update_toolbar_item(const Value& params);

  void describe(Exports& exports) override;

 private:
  using Entry = std::shared_ptr<WebViewEntry>;
  struct Line;

  void use_offline_copy(WebViewEntry& entry);
  bool is_showing(std::string_view url) const;
  void close_current_with(const Value& tag);
  void advance();
  void advance_later_if_stuck();
  void show(const Entry& entry);
  void complete_options(const Value& options);
  bool supports_toolbar();
  void on_closed(const Entry& entry, const Value& event);
  void release(const Entry& entry);
  void on_hidden();

  std::unique_ptr<Line> line_;
  Entry current_;
};

}  // namespace vuvodez
