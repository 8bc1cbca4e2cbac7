// Messages that a web page posts to the SDK, on a page of the SDK's own domain.
#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/web_view_service.h"
#include "vuvodez/core/json.h"
#include "vuvodez/webview/web.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  sandbox::Device& device = fuzz::device(input.os);
  auto& pages = device.host().service<sandbox::WebViewService>();
  if (!pages.showing()) {
    device.sdk().use<Web>().open_webview("https://m.example.com/page");
    fuzz::settle(device);
  }
  sandbox::WebPage* page = pages.showing();
  if (!page) return 0;
  const Value message = json::decode(input.rest);
  page->post(message.is_nil() ? Value(std::string(input.rest)) : message, page->new_callback_id());
  fuzz::settle(device);
  return 0;
}
