/*
 * Simulates web pages by recording what the game does to them and posting the events that a real
 * page or player would cause. install exposes the same few operations under Android command names
 * or as named functions, and they act on WebPage objects kept in the order of opening. Events
 * travel back to the game through WebPage::report, while scripts and answers are stored on the
 * page for a test to inspect. Closed pages stay in the list, since an answer may still be
 * addressed to one.
 */
#include "sandbox/host/web_view_service.h"

#include <algorithm>

#include "sandbox/host/json_argument.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kMessageEvent = 0, kCloseEvent = 1, kRedirectEvent = 2, kLifeCycleEvent = 3, kHideEvent = 4;
constexpr int kPageFinished = 1;

// A key is a suffix that begins with a dot, an exact host, or the path of a local file.
bool is_listed_under(std::string_view url, std::string_view key) {
  // The query and fragment go first, so that a "://" or "@" inside them cannot be taken for part
  // of the address.
  url = url.substr(0, url.find_first_of("?#"));
  if (url.starts_with("file://")) url.remove_prefix(std::string_view("file://").size());
  const size_t scheme_end = url.find("://");
  // With no scheme left, the whole remaining path must equal the key.
  if (scheme_end == std::string_view::npos) return url == key;

  std::string_view authority = url.substr(scheme_end + 3);
  // A backslash ends the authority as well, because browsers read it as a slash in web addresses.
  authority = authority.substr(0, authority.find_first_of("/\\"));
  // Drops any user name. Without an "@", rfind gives npos, and npos + 1 wraps to 0, so nothing is
  // removed.
  authority.remove_prefix(authority.rfind('@') + 1);
  const std::string host = to_lower(authority.substr(0, authority.find(':')));
  // The added dot lets the key ".shop.test" match both "shop.test" and "a.shop.test" but not
  // "myshop.test". An exact key may also carry the port, as in "shop.test:8443". Only the host is
  // lowered, so keys must be in lower case to match it.
  return key.starts_with('.') ? ("." + host).ends_with(key) : host == key || authority == key;
}

}  // namespace

WebPage::WebPage(SandboxHost& host, std::string url, Value injection, Value option)
    : host_(host), url_(std::move(url)), injection_(std::move(injection)), option_(std::move(option)) {}

bool WebPage::in_system_browser() const {
  return host_.os() == Os::kWindows && option_["webview_type"] == "os_browser";
}

// The longest key is the most specific.
Value WebPage::injection_entry() const {
  Value best_key;
  for (const auto& [key, entry] : injection_.entries()) {
    if (key.text().size() > best_key.text().size() && is_listed_under(url_, key.text())) best_key = key;
  }
  return injection_[best_key.text()];
}

Value WebPage::startup_data() const { return injection_entry()["startupData"]; }

bool WebPage::post(const Value& args, const Value& cbid) {
  if (state_ == State::kClosed || injection_entry().is_nil()) return false;
  // Remembered so that answer can find this page again by the id; a message without an id expects
  // no answer of its own.
  if (!cbid.is_nil()) posted_ids_.push_back(cbid);
  report(kMessageEvent, map({{"args", args}, {"cbid", cbid}, {"closeEventData", option_["closeEventData"]}}));
  return true;
}

// The counter belongs to the service and survives a restart, so ids do not repeat between pages.
// The first is cb_1.
std::string WebPage::new_callback_id() {
  return concat("cb_", ++host_.service<WebViewService>().callback_ids_);
}

// The address changes before the event goes out, and later posts are judged by the new one.
void WebPage::redirect(std::string url) {
  url_ = std::move(url);
  report(kRedirectEvent, map({{"url", url_}}));
}

void WebPage::finish_loading() {
  report(kLifeCycleEvent, map({{"url", url_}, {"type", kPageFinished}, {"data", map()}}));
}

void WebPage::close() {
  // The exchange makes a second close do nothing, so a page reports its closing at most once. The
  // state changes even when the event is withheld.
  if (std::exchange(state_, State::kClosed) == State::kClosed) return;
  if (host_.service<WebViewService>().withholds_close_events()) return;
  report(kCloseEvent, map({{"args", option_["closeEventData"]}}));
}

void WebPage::press_back_key() {
  if (option_["disable_backkey_press"].truthy()) return;
  option_["backkey_action"] == "hide" ? hide("backkey") : close();
}

void WebPage::hide(const Value& reason) {
  // Hiding a hidden page must not report again, and a closed page must not come back as hidden.
  if (state_ != State::kShowing) return;
  state_ = State::kHidden;
  if (host_.os() == Os::kAndroid) report(kHideEvent, map({{"hideArgs", reason}}));
}

void WebPage::report(int code, const Value& payload) {
  host_.post("WEBVIEW_EVENT", {code, json::encode(payload), ""});
}

void WebViewService::install() { host_.os() == Os::kAndroid ? install_android() : install_named_functions(); }

void WebViewService::install_android() {
  host_.invoke_command("WEBVIEW_OPEN", [this](const Command& command) {
    return open(command.text("url"), command.table("injection"), command.table("option"));
  });
  host_.invoke_command("WEBVIEW_CLOSE", [this](const Command&) { return close(); });
  host_.sync_command("WEBVIEW_IS_OPENED", [this](const Command&) {
    return map({{"isOpened", is_opened()}});
  });
  // The operator is registered in both forms: the invoked one returns the bare result, the
  // synchronous one wraps it in a record under "value".
  host_.invoke_command("WEBVIEW_OPERATOR",
                       [this](const Command& command) { return operate(command.params); });
  host_.sync_command("WEBVIEW_OPERATOR", [this](const Command& command) {
    return map({{"value", operate(command.params)}});
  });
  host_.invoke_command("WEBVIEW_CALL_JS",
                       [this](const Command& command) { return run_script(command.text("script")); });
  host_.invoke_command("WEBVIEW_CALLBACK_JS", [this](const Command& command) {
    return answer(command.params["cb_id"], command.params["message"], command.params["ext"]);
  });
  host_.async_command("WEBVIEW_CAPTURE", [this](const Command&, Reply reply) { reply.json(capture()); });
}

void WebViewService::install_named_functions() {
  host_.sync_function("webview_open",
                      [this](const std::string& url, std::string_view injection, std::string_view option) {
                        return open(url, record_argument(injection), record_argument(option));
                      });
  host_.sync_function("webview_close", [this] { return close(); });
  host_.sync_function("webview_is_opened", [this] { return is_opened(); });
  host_.sync_function("webview_operator",
                      [this](std::string_view request) { return operate(record_argument(request)); });
  // The result is dropped here, unlike in the Android command, which returns whether a page took
  // the script.
  host_.sync_function("webview_call_js", [this](const std::string& script) { run_script(script); });
  host_.sync_function("webview_callback_js",
                      [this](const Value& cbid, const Value& message) { answer(cbid, message, {}); });
  if (host_.os() == Os::kIos) {
    host_.async_function("webview_capture", [this](Reply reply) { reply.values({json::encode(capture())}); });
  }
}

void WebViewService::on_restart() {
  // Set directly rather than through close, so no close events reach the restarted game.
  for (WebPage& page : pages_) page.state_ = WebPage::State::kClosed;
}

// Searches from the newest page back.
WebPage* WebViewService::last_page(const std::function<bool(const WebPage&)>& wanted) {
  const auto found = std::find_if(pages_.rbegin(), pages_.rend(), wanted);
  return found == pages_.rend() ? nullptr : &*found;
}

WebPage* WebViewService::showing() {
  const auto shows = [](const WebPage& page) { return page.state() == WebPage::State::kShowing; };
  // A page inside the game wins even over a browser page opened later: with A embedded and then B
  // in the browser, this gives A, and B once A has closed.
  WebPage* embedded =
      last_page([&](const WebPage& page) { return shows(page) && !page.in_system_browser(); });
  return embedded ? embedded : last_page(shows);
}

WebPage& WebViewService::page() {
  WebPage* page = showing();
  require(page != nullptr, "no page is showing");
  return *page;
}

bool WebViewService::open(std::string url, Value injection, Value option) {
  WebPage& page = pages_.emplace_back(host_, std::move(url), std::move(injection), std::move(option));
  // The reference stays good because a deque does not move its elements when it grows at the end.
  // The script is copied, so a later on_open does not change what this page runs.
  if (on_open_) host_.after(0s, [script = on_open_, &page] { script(page); });
  return true;
}

bool WebViewService::close() {
  WebPage* page = showing();
  if (page) page->close();
  return page != nullptr;
}

bool WebViewService::is_opened() {
  const WebPage* page = showing();
  // A system browser page does not count as opened, although close and run_script do reach it.
  return page && !page->in_system_browser();
}

bool WebViewService::operate(const Value& request) {
  const std::string type = request["type"].text();
  if (type == "show" || type == "hide" || type == "remove_hide_cache") {
    require(request["data"].is_table(), "the operator's data must be a record");
    return operate_on_cached(type, request["data"]["webview_id"]);
  }
  // Accepted without any effect, as nothing is loaded ahead.
  if (type == "prepare") return true;
  require(type == "go_back" || type == "go_forward" || type == "reload" || type == "update_toolbar",
          "unknown web-view operator " + type);
  // Navigation leaves the page as it is; the result just tells whether an embedded page was there
  // to take it.
  return is_opened();
}

bool WebViewService::operate_on_cached(std::string_view type, const Value& id) {
  // Without an id, the newest page that is not closed is meant, whether it shows or is hidden.
  WebPage* page = last_page([&](const WebPage& candidate) {
    return candidate.state() != WebPage::State::kClosed &&
           (id.is_nil() || candidate.option()["webview_id"] == id);
  });
  if (!page) return false;
  if (type == "show") {
    page->state_ = WebPage::State::kShowing;
  } else if (type == "hide") {
    page->hide({});
  } else if (page->state() == WebPage::State::kHidden) {
    page->close();
  }
  return true;
}

bool WebViewService::run_script(const std::string& script) {
  WebPage* page = showing();
  if (page) page->scripts_.push_back(script);
  return page != nullptr;
}

// To the page that asked under that id, even if it has closed since; else to the one that shows.
bool WebViewService::answer(const Value& cbid, const Value& message, const Value& ext) {
  // Ids are not removed once answered, so a repeated answer goes to the same page.
  WebPage* page = last_page([&](const WebPage& candidate) {
    return std::count(candidate.posted_ids_.begin(), candidate.posted_ids_.end(), cbid) > 0;
  });
  if (!page) page = showing();
  // Text that does not decode as JSON is kept as it came.
  if (page) page->answers_.push_back({cbid, json::decode_if_text(message).or_if_nil(message), ext});
  return page != nullptr;
}

Value WebViewService::capture() {
  if (!is_opened()) return map({{"code", -1}, {"body", map({{"err_msg", "no web view is open"}})}});
  // Only a path is named; no picture is written here.
  return map({{"code", 0},
              {"body", map({{"img_uri", concat("file://", host_.options().data_dir, "/capture.png")}})}});
}

}  // namespace vuvodez::sandbox
