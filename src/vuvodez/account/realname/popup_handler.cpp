/*
 * Server records and direct requests from other modules all end in one function that shows a web
 * page and ties a popup to it. The paths before it choose the address, the startup data, the type
 * and whether the page may be closed. A window stands for one page and may serve several callers:
 * a request for the page already on show joins it instead of opening another. The windows are
 * owned by the callbacks given to the web view, and the handler keeps weak references just to find
 * them again. Messages and the close are passed to every popup of the window.
 */
#include "vuvodez/account/realname/popup_handler.h"

#include <utility>

#include "vuvodez/account/history/skyrel_config.h"
#include "vuvodez/account/realname/page_addresses.h"
#include "vuvodez/account/realname/popup.h"
#include "vuvodez/account/user_center/account_gateway.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web_config.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

namespace NOTIFY_TYPE {
constexpr std::string_view TIPS = "tips", WEB = "h5";
}

constexpr int kCannotBeClosed = 2;  // A popup's `pageClose`.
constexpr int kInvalidConfig = -1;
// The notify_type here is the same text by which Popup::on_message() recognises a real-name
// status.
constexpr std::string_view kRealnameQuery = "?can_close=true&notify_type=msg_realname";

// Nil when the record lists none. The server sends one at a time.
Value first_popup(const Value& record) { return record["popupConfigList"].get(1); }

// A player who closed a closable page unverified may stay too; any other result counts against
// staying.
bool lets_the_player_stay(const Value& result) {
  return result == REALNAME_RESULT::STATUS_COMPLETE_WITH_REALNAME_SUCC ||
         result == REALNAME_RESULT::STATUS_COMPLETE_WITH_REALNAME_FAILED;
}

void describe_tables(Exports& exports) {
  using namespace POPUP_TYPE;
  using namespace USERCENTER_REALNAME_STATUS;
  using namespace NOTIFY_TYPE;
  using namespace REALNAME_PAGE_TYPE;
  using namespace SCENE_TYPE;
  exports.constant("POPUP_TYPE", map({VUVODEZ_NAMED(TYPE_REALNAME), VUVODEZ_NAMED(TYPE_ANTI_ADDICTION),
                                      VUVODEZ_NAMED(TYPE_OPERATION), VUVODEZ_NAMED(TYPE_OVERSEAS_REALNAME),
                                      VUVODEZ_NAMED(TYPE_DEFAULT)}));
  exports.constant("USERCENTER_REALNAME_STATUS",
                   map({VUVODEZ_NAMED(STATUS_SUCCESS), VUVODEZ_NAMED(STATUS_LOGIN_STATUS_INVALID),
                        VUVODEZ_NAMED(STATUS_REALNAME_CLOSED_BY_USER)}));
  // These values are what show_popup_with_config() compares a config's `type` with.
  exports.constant("NOTIFY_TYPE", map({VUVODEZ_NAMED(TIPS), VUVODEZ_NAMED(WEB)}));
  exports.constant("REALNAME_PAGE_TYPE", map({VUVODEZ_NAMED(BIND_URL), VUVODEZ_NAMED(REALNAME_URL)}));
  exports.constant("SCENE_TYPE",
                   map({VUVODEZ_NAMED(SCENE_AFTER_LOGIN), VUVODEZ_NAMED(SCENE_BEFORE_CREATE_ORDER),
                        VUVODEZ_NAMED(SCENE_IN_GAME)}));
  exports.constant("ERR_CODE_NEED_REALNAME_OR_ANTI_ADDICTION", ERR_CODE_NEED_REALNAME_OR_ANTI_ADDICTION);
}

}  // namespace

// One page of the web queue, with the popups that it stands for.
struct PopupHandler::Window {
  // Kept as given, because showing_window() compares it with the address of a new request.
  std::string url;
  // The same value that was handed to the web view; it ties this window to the queue's current
  // entry.
  Value options;
  // In the order in which the callers asked, which is also the order in which they are answered.
  std::vector<std::shared_ptr<Popup>> popups = {};
};

// True means that a page was requested and `cb` will bring its result; false means that `cb` was
// not used and the caller must deal with the rejection itself.
bool PopupHandler::handle_login_reject_error(int64_t status, const Value& /*token*/, const Value& attach_info,
                                             Callback cb) {
  use<Log>().debug(kPopupTag, "handle_login_reject_error, status: ", status);
  // Done before any test, so the guest id is taken over even when no popup follows.
  if (attach_info.truthy()) use<AccountGateway>().set_si(attach_info["guestId"]);
  const Value popup = first_popup(attach_info);
  if (popup.is_nil()) return false;
  // A popup may come with a successful login as well as with the rejection code; under any other
  // status it is ignored.
  if (status != ERR_CODE_NEED_REALNAME_OR_ANTI_ADDICTION && status != gateway_status::kOk) return false;
  show_with_popup_info(popup, std::move(cb));
  return true;
}

void PopupHandler::show_popup_with_config(const Value& config, Callback cb) {
  // Holds `cb` by reference, which is enough because it is called before this function returns.
  // The page's callback further down outlives the call and therefore takes a copy.
  const auto refuse = [&cb](std::string_view message) { cb(false, kInvalidConfig, message); };
  if (!config.truthy()) return refuse("config is nil");
  if (config["type"] == NOTIFY_TYPE::TIPS) {
    // Nil and the empty text are refused alike.
    if (config["notifyMsg"].or_else("") == "") return refuse("config.notifyMsg is invalid, empty or nil");
    // Tips are only checked here, not shown; the caller learns that the config is usable.
    cb(true);
    return;
  }
  if (config["type"] != NOTIFY_TYPE::WEB) return refuse(R"(config.type must be "tips" or "h5")");

  const Value popup = first_popup(config);
  if (popup.is_nil()) return refuse("config.popupConfigList is empty, no need to show h5");
  // The page speaks for the session that it was shown to; once that has ended, it logs no later one out.
  const SessionScope::Mark mark = use<SessionScope>().mark();
  show_with_popup_info(popup, [this, cb, mark](const Value& result) {
    // The logout comes before the answer, so the caller finds the session already ended. The
    // caller hears true whatever the player did: after a forced page is closed, the result
    // STATUS_UNCOMPLETE logs out and still ends in cb(true).
    if (!lets_the_player_stay(result) && use<SessionScope>().lasts(mark)) use<Gateway>().logout();
    cb(true);
  });
}

void PopupHandler::handle_realname_pages(const Value& page_type, const Value& scene, bool can_close,
                                         Callback cb) {
  const std::string url = use<PageAddresses>().append_sdk_query_params(
      fixed_address(page_type), page_type == REALNAME_PAGE_TYPE::REALNAME_URL, map({{"scene_type", scene}}));
  show_webview(POPUP_TYPE::TYPE_DEFAULT, url, map(), can_close, std::move(cb));
}

// A type that is not a text, or is neither of the two known ones, goes to fail() before a page is
// requested. iOS has addresses of its own for both pages.
std::string PopupHandler::fixed_address(const Value& page_type) const {
  if (!page_type.is_text()) fail(concat("page_type should not recognized:", page_type));
  if (page_type == REALNAME_PAGE_TYPE::REALNAME_URL) {
    return concat(on_ios() ? settings().realname_ios_url : settings().realname_url, kRealnameQuery);
  }
  if (page_type != REALNAME_PAGE_TYPE::BIND_URL) fail(concat("url not found with page_type:", page_type));
  return concat(on_ios() ? settings().phone_binding_ios_url : settings().phone_binding_url,
                "?theme_type=light");
}

void PopupHandler::handle_overseas_realname_page(std::string_view url, const Value& scene, bool can_close,
                                                 const Value& params, Callback cb) {
  // The address goes out as the caller gave it, without SDK parameters; the scene travels in the
  // startup data instead.
  open_page(POPUP_TYPE::TYPE_OVERSEAS_REALNAME, url, scene, can_close, params, std::move(cb));
}

void PopupHandler::open_page(int64_t type, std::string_view url, const Value& scene, bool can_close,
                             const Value& params, Callback cb) {
  const Value startup_data = table_or_empty(params);
  // Set after the caller's parameters are taken, so it replaces a scene_type among them.
  startup_data.set("scene_type", scene);
  show_webview(type, url, startup_data, can_close, std::move(cb));
}

void PopupHandler::show_realname_test_pages(std::optional<std::string_view> test_url) {
  const PageAddresses& addresses = use<PageAddresses>();
  // Used when no test address is given. Both kinds of address get the full verification parameters
  // below.
  const std::string own_url = concat(settings().realname_test_url, kRealnameQuery, "&sdk_type=2");
  show_webview(POPUP_TYPE::TYPE_DEFAULT, addresses.append_sdk_query_params(test_url.value_or(own_url), true),
               map({{"client_info", addresses.get_cas_client_info()}}), true, {});
}

void PopupHandler::show_with_popup_info(const Value& popup, Callback cb) {
  const PageAddresses& addresses = use<PageAddresses>();
  const Value own_url = popup["configUrl"];
  // Without an address of its own the popup keeps an empty one, which show_webview() answers as a
  // close.
  const std::string url = own_url.has_text() ? addresses.append_sdk_query_params(own_url.text(), true) : "";
  const Value startup_data = map();
  use<SkyrelConfig>().fill_start_up_data(startup_data);
  // Set after the shared startup data is filled in, so this value stands if both use the name.
  startup_data.set("client_info", addresses.get_cas_client_info());
  show_webview(popup["type"].integer_or(POPUP_TYPE::TYPE_DEFAULT), url, startup_data,
               popup["pageClose"] != kCannotBeClosed, std::move(cb));
}

void PopupHandler::show_webview(int64_t type, std::string_view url, const Value& startup_data, bool can_close,
                                Callback cb) {
  const auto popup = std::make_shared<Popup>(sdk(), type, can_close, std::move(cb));
  if (url.empty()) {
    use<Log>().warn(kPopupTag, "the page has no address");
    // No page will ever report back, so the caller is answered now: a closable popup yields
    // STATUS_COMPLETE_WITH_REALNAME_FAILED, a locked one STATUS_UNCOMPLETE, unless it is the
    // overseas type.
    return popup->on_closed();
  }
  // The queue ignores an address that is already showing, so that page must answer this caller too.
  std::shared_ptr<Window> window = showing_window(url);
  if (!window) window = open_window(type, url, startup_data);
  // Joining the list is what connects this caller to the page, whether the window is new or was
  // already showing.
  window->popups.push_back(popup);
  // Counted for each caller, so two callers who share one page count as two showings.
  popup->on_opened();
}

std::shared_ptr<PopupHandler::Window> PopupHandler::showing_window(std::string_view url) {
  // Windows whose callbacks the web view has released are dropped first. The loop below relies on
  // this, as it uses the result of lock() without a test.
  std::erase_if(windows_, [](const std::weak_ptr<Window>& window) { return window.expired(); });
  const std::shared_ptr<const WebViewEntry> page = use<WebQueue>().current_show_webview();
  // A page that is still waiting in the queue is not a match, and such a request opens a window of
  // its own.
  if (!page || page->status != WebViewStatus::SHOWING) return nullptr;
  for (const std::weak_ptr<Window>& known : windows_) {
    std::shared_ptr<Window> window = known.lock();
    // Both must agree: the options show that the queue's entry came from this window, the address
    // that the new request wants the same page.
    if (window->options == page->option && window->url == url) return window;
  }
  return nullptr;
}

// The queue's callbacks hear a page only from the time it is shown.
std::shared_ptr<PopupHandler::Window> PopupHandler::open_window(int64_t type, std::string_view url,
                                                                const Value& startup_data) {
  // A copy, so the hosts added below do not pile up in the settings with every page opened.
  std::vector<std::string> hosts = settings().realname_hosts;
  for (const std::string& host : texts_of(use<SkyrelConfig>().get_white_hosts())) hosts.push_back(host);
  const Value launch_mode = use<Config>().get_config("realname_launch_mode");
  const Value options = map({{"compactMode", true},
                             {"use_cutout", true},
                             {"closeEventData", get_close_event_data(type)},
                             {"use_fragment", launch_mode.is_nil() || launch_mode == 0}});

  const auto window = std::make_shared<Window>(Window{std::string(url), options});
  // Only a weak reference is stored here. The two callbacks below own the window, so it lasts as
  // long as either of them is kept.
  windows_.push_back(window);
  // Both walk a copy: a caller may ask for this page again from its callback.
  auto on_message = [window](const Value& message) {
    for (const std::shared_ptr<Popup>& popup : std::vector(window->popups)) popup->on_message(message);
  };
  auto on_close = [window] {
    for (const std::shared_ptr<Popup>& popup : std::vector(window->popups)) popup->on_closed();
  };
  // The hosts and the startup data reach the page through the injection, while the options go to
  // the queue as well and serve to recognise the window later.
  use<WebView>().open(url, transparent_injection(hosts, startup_data), options, on_message, on_close);
  return window;
}

std::string_view PopupHandler::get_popup_typename(const Value& type) {
  if (type == POPUP_TYPE::TYPE_REALNAME) return "realname";
  if (type == POPUP_TYPE::TYPE_ANTI_ADDICTION) return "anti_addiction";
  // The overseas and default types have no name of their own and come out as "unknown".
  return type == POPUP_TYPE::TYPE_OPERATION ? "operation" : "unknown";
}

std::string PopupHandler::get_close_event_data(const Value& type) {
  // An anti-addiction popup gives close_event_data_anti_addiction, an overseas one
  // close_event_data_unknown.
  return concat("close_event_data_", get_popup_typename(type));
}

void PopupHandler::describe(Exports& exports) {
  exports.function("handle_login_reject_error", &PopupHandler::handle_login_reject_error);
  exports.function("show_popup_with_config", &PopupHandler::show_popup_with_config);
  exports.function("handle_realname_pages", &PopupHandler::handle_realname_pages);
  exports.function("handle_overseas_realname_page", &PopupHandler::handle_overseas_realname_page);
  exports.function("open_page", &PopupHandler::open_page);
  exports.function("show_realname_test_pages", &PopupHandler::show_realname_test_pages);
  exports.function("show_with_popup_info", &PopupHandler::show_with_popup_info);
  exports.function("show_webview", &PopupHandler::show_webview);
  exports.function("get_popup_typename", &PopupHandler::get_popup_typename);
  exports.function("get_close_event_data", &PopupHandler::get_close_event_data);
  describe_tables(exports);
}

}  // namespace vuvodez
