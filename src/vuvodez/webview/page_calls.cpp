#include "vuvodez/webview/page_calls.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/webview/page_bridge.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {
namespace {

constexpr std::string_view kCloseEventData = "closeEventData";

struct PageCall {
  std::string_view module;
  std::string_view function;
};

// What the pages of the SDK call, and nothing else: no file, updater, configuration setter or host list.
constexpr std::array kPageCalls = std::to_array<PageCall>({
    // The page's own web view: its capture and its closing.
    {"vuvodez", "capture_webview"},
    {"vuvodez_web", "capture_webview"},
    {"vuvodez", "WebView.capture"},
    {"vuvodez", "WebView.close"},
    // Sharing, as the "social" channel offers it.
    {"social.vuvodez_social", "share"},
    {"social.vuvodez_social", "is_support"},
    {"social.vuvodez_social", "is_support_v2"},
    {"vuvodez_social", "share"},
    {"vuvodez_social", "is_support"},
    {"vuvodez_social", "is_support_v2"},
    // The overseas account page: the sign-in types it shows, one login of a chosen type, its conflicts and
    // challenges, and its outcome.
    {"overseas.login", "available_login_list"},
    {"overseas.login", "login"},
    {"overseas.login", "create_new_guest"},
    {"overseas.login", "ignore_bind_ulto"},
    {"overseas.login", "bind_ulto"},
    {"overseas.login", "login_with_challenge_info"},
    {"overseas.login", "notify_login"},
    {"overseas.login", "get_ulto_token"},
    // The account pages' view of the session: its tokens, a further sign-in bound to it, and logout.
    {"overseas.user", "user_info"},
    {"overseas.user", "bind"},
    {"overseas.user", "logout"},
    // The anonymous-account page.
    {"vendors.nemor", "h5_get_login_history"},
    {"vendors.nemor", "h5_exec_login"},
    {"vendors.nemor", "h5_delete_history"},
    // The account centre's login page; its debugging operations open any address and add hosts, so no.
    {"vendors.skyrel_v2", "h5_callback_login_finish"},
    {"vendors.skyrel_v2", "login"},
    {"vendors.skyrel_v2", "get_login_items"},
    {"vendors.skyrel_v2", "get_login_history"},
    {"vendors.skyrel_v2", "delete_history"},
    {"vendors.skyrel_v2", "get_config_from_center"},
    // The scan page of scan builds reports its login.
    {"vendors.mivo_scan", "h5_callback_login_finish"},
    // QR codes: the PC page shows and polls its code; account pages scan and grant; the grant page reports.
    {"qrcode.vuvodez_qrcode", "get_qrcode"},
    {"qrcode.vuvodez_qrcode", "query_status"},
    {"qrcode.vuvodez_qrcode", "cancel_query_status"},
    {"qrcode.vuvodez_qrcode", "h5_qrcode_scan"},
    {"vuvodez_qrcode", "get_qrcode"},
    {"vuvodez_qrcode", "query_status"},
    {"vuvodez_qrcode", "cancel_query_status"},
    {"vuvodez_qrcode", "h5_qrcode_scan"},
    {"qrcode.vuvodez_h5_scan_login", "h5_callback_grant_finish"},
    // The pre-download activity page.
    {"predownload.vuvodez_predownload", "start_game_from_webview"},
    {"predownload.vuvodez_predownload", "is_confirmed_to_finish"},
    {"predownload.vuvodez_predownload", "is_finish_predownload"},
    {"predownload.vuvodez_predownload", "get_res_state"},
});

}  // namespace

bool page_may_call(std::string_view module, std::string_view function) {
  if (has_module_root(module)) module.remove_prefix(kModuleRoot.size() + 1);
  return std::any_of(kPageCalls.begin(), kPageCalls.end(), [&](const PageCall& call) {
    return call.module == module && call.function == function;
  });
}

OwnPages::OwnPages(Sdk& sdk) : sdk_(sdk) {}

Callback OwnPages::opening(const Value& options, Callback on_close, Callback on_dropped) {
  if (!options[kCloseEventData].has_text())
    options.set(kCloseEventData, sdk_.use<Web>().next_close_event_id());
  // Dropped unshown, the page ends with the last copy of its close callback.
  class Held {
   public:
    Held(Sdk& sdk, std::weak_ptr<std::vector<std::string>> open, std::string name, Callback on_dropped)
        : sdk_(sdk), open_(std::move(open)), name_(std::move(name)), on_dropped_(std::move(on_dropped)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      // Only while the module that opened the page lives, and has no other page open that speaks for it
      // (the queue drops a page that repeats the one showing): at the end of the SDK nothing waits any more.
      const auto names = open_.lock();
      if (names && forget(*names) && names->empty() && on_dropped_)
        sdk_.use<HostCalls>().at_next_tick(std::move(on_dropped_));
    }
    const std::string& name() const { return name_; }
    void forget() const {
      if (const auto names = open_.lock()) forget(*names);
    }

   private:
    // Whether the page was still counted as open.
    bool forget(std::vector<std::string>& names) const {
      const auto found = std::find(names.begin(), names.end(), name_);
      if (found == names.end()) return false;
      names.erase(found);
      return true;
    }

    Sdk& sdk_;
    std::weak_ptr<std::vector<std::string>> open_;
    std::string name_;
    Callback on_dropped_;
  };
  const auto held =
      std::make_shared<Held>(sdk_, open_, options[kCloseEventData].text(), std::move(on_dropped));
  open_->push_back(held->name());
  return [held, on_close = std::move(on_close)](Args arguments) {
    held->forget();
    return on_close.apply(arguments);
  };
}

bool OwnPages::admit(const Callback& cb) const {
  const Value& page = sdk_.use<PageBridge>().calling_page();
  const bool is_own =
      page.is_nil() ? !open_->empty()
                    : page.has_text() && std::find(open_->begin(), open_->end(), page.view()) != open_->end();
  if (is_own) return true;
  bridge_response::fail_callback(cb, kPageCallRefused, kPageCallRefusedMessage);
  return false;
}

}  // namespace vuvodez
