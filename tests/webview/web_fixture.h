// A configured game with a web view to look at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/game.h"
#include "tests/support/page.h"

namespace vuvodez::test {

using Urls = std::vector<std::string>;

// On the SDK's own domain, and so always listed.
inline std::string listed(std::string_view name) { return "https://m.example.com/" + std::string(name); }

class WebTest : public GameTest {
 protected:
  void SetUp() override { game().configure(); }

  WebViewService& web_view() { return host().service<WebViewService>(); }

  // The data of each operator request of that type.
  std::vector<Value> operator_requests(std::string_view type) {
    std::vector<Value> requests;
    const bool is_android = os() == Os::kAndroid;
    for (const Values& call : host().calls(is_android ? "WEBVIEW_OPERATOR" : "webview_operator")) {
      const Value request = is_android ? call[0] : parse(call[0].text());
      if (request["type"] == type) requests.push_back(request["data"]);
    }
    return requests;
  }
};

}  // namespace vuvodez::test
