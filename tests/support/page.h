// Plays a web page, and the player who looks at it. Every action settles the world.
//
//   Page page(*this);  // The one that shows; an Error when none does.
//   EXPECT_EQ(page.startup_data()["tokens"]["mivo_token"], token);
//   EXPECT_EQ(show(page.call("vuvodez_quarvel", "async_user_info").last()), ...);
//   page.post(R"({"type":"done"})");
//   page.close();
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/web_view_service.h"
#include "tests/support/fixture.h"

namespace vuvodez::test {

class Page {
 public:
  // The answers to one message, as they are whenever it is read.
  class Answers {
   public:
    Answers(const WebPage& page, std::string cbid) : page_(page), cbid_(std::move(cbid)) {}
    // A list of the decoded answers.
    Value all() const;
    size_t count() const { return all().size(); }
    // Nil before the first.
    Value last() const;

   private:
    const WebPage& page_;
    std::string cbid_;
  };

  explicit Page(Fixture& fixture) : Page(fixture.world(), fixture.host().service<WebViewService>().page()) {}
  Page(World& world, WebPage& page) : world_(world), page_(page) {}

  // The host's own record: address, options, injection map, state and the scripts that were run.
  WebPage* operator->() const { return &page_; }
  // Nil for a page that is not listed.
  Value startup_data() const { return page_.startup_data(); }

  // Posts the `args` of a message, a record or its JSON text, under a new callback id.
  Answers post(const Value& args);
  // Calls a module function, which gets a callback after these arguments. Each call of that callback is one
  // answer: the list of its arguments, or a "v2" record whole.
  Answers call(std::string_view module, std::string_view function, Args arguments = {});
  // The same, with the list of the function's results as a further answer.
  Answers sync_call(std::string_view module, std::string_view function, Args arguments = {});

  void close();
  void press_back_key();

 private:
  Answers send_call(std::string_view module, std::string_view function, Args arguments, bool is_sync);

  World& world_;
  WebPage& page_;
};

// Opens `url` in the system's browser, as any page the player follows would be, and plays it.
Page open_in_browser(Fixture& fixture, std::string_view url);

// The addresses of the pages that have opened on the fixture's device, in order.
std::vector<std::string> opened_urls(Fixture& fixture);

}  // namespace vuvodez::test
