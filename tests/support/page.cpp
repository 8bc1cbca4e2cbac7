/*
 * Sends messages to a sandbox web page and reads back the answers by callback id. Module calls are
 * wrapped into a "lua_call" record and leave through `post`, like any other message. Answers holds
 * a reference to the page and filters its record anew at each read, so it must not outlive the
 * page.
 */
#include "tests/support/page.h"

#include "vuvodez/platform/web_view.h"

namespace vuvodez::test {

Value Page::Answers::all() const {
  Value messages = list();
  for (const WebPage::Answer& answer : page_.answers()) {
    if (answer.cbid == cbid_) messages.push(answer.message);
  }
  return messages;
}

// With no answers the index falls outside the list, which is what gives nil.
Value Page::Answers::last() const { return all().at(count() - 1); }

Page::Answers Page::post(const Value& args) {
  const std::string cbid = page_.new_callback_id();
  // Text is parsed on this side, so a slip in it fails the test by `parse`.
  page_.post(args.is_text() ? parse(args.text()) : args, cbid);
  world_.settle();
  return {page_, cbid};
}

Page::Answers Page::call(std::string_view module, std::string_view function, Args arguments) {
  return send_call(module, function, arguments, /*is_sync=*/false);
}

Page::Answers Page::sync_call(std::string_view module, std::string_view function, Args arguments) {
  return send_call(module, function, arguments, /*is_sync=*/true);
}

void Page::close() {
  page_.close();
  world_.settle();
}

void Page::press_back_key() {
  page_.press_back_key();
  world_.settle();
}

Page::Answers Page::send_call(std::string_view module, std::string_view function, Args arguments,
                              bool is_sync) {
  return post(
      map({{"chl", "lua_call"},
           {"syncCall", is_sync},
           {"params", map({{"module", module}, {"func", function}, {"params", arguments.to_list()}})}}));
}

Page open_in_browser(Fixture& fixture, std::string_view url) {
  fixture.use<WebView>().open(url, map(), map({{"webview_type", "os_browser"}}), {}, {});
  fixture.settle();
  // The settle before this lets the page open; it is then the last in the list.
  return Page(fixture.world(), fixture.host().service<WebViewService>().pages().back());
}

std::vector<std::string> opened_urls(Fixture& fixture) {
  std::vector<std::string> urls;
  for (const WebPage& page : fixture.host().service<WebViewService>().pages()) urls.push_back(page.url());
  return urls;
}

}  // namespace vuvodez::test
