// The web-view functions that the iOS and Windows hosts name alike.
#pragma once

#include "vuvodez/platform/web_view.h"

namespace vuvodez {

class NamedWebView : public WebView {
 public:
  using WebView::WebView;

  bool is_opened() override;
  Value present(const Value& url, const Value& injection, const Value& option) override;
  Value call_js(const Value& script, const Value& ext) override;
  Value callback_js(const Value& cb_id, const Value& message, const Value& ext) override;

 protected:
  Value close_page() override;
  Value operate(const Value& request) override;
};

}  // namespace vuvodez
