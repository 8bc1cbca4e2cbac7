#include "vuvodez/webview/web.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/signature.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#web";
constexpr std::string_view kCloseEventData = "closeEventData";
constexpr int kCloseEventIds = 10'000'000;

void set_default(const Value& options, std::string_view key, const Value& value) {
  if (!options.has(key)) options.set(key, value);
}

// The record under the key, made when there is none.
Value record_at(const Value& parent, const Value& key) {
  if (!parent.get(key).is_table()) parent.put(key, map());
  return parent.get(key);
}

// A copy for the log. The log itself masks the token fields of the session records.
Value without_tokens(const Value& injection) {
  Value copy = deep_copy(injection);
  for (const Value& entry : copy.items()) {
    entry["startupData"].erase("tokens");
    entry["startupData"].erase("last_tokens");
  }
  return copy;
}

}  // namespace

void Web::do_open_webview(Value url, Value hosts, Value params, Value screen_orientation,
                          Callback on_js_callback, Callback on_close_callback) {
  open_webview_with_options(url, hosts, params, map({{"screen_orientation", screen_orientation}}),
                            std::move(on_js_callback), std::move(on_close_callback));
}

bool is_message_of(const Value& message, const Value& options) {
  const Value sender = message[kCloseEventData];
  return sender.has_text() && sender == options[kCloseEventData];
}

void Web::open_webview_with_options(const Value& url, const Value& hosts, const Value& params,
                                    const Value& given_options, Callback on_js_callback,
                                    Callback on_close_callback) {
  if (!url.has_text()) return use<Log>().warn(kTag, "open_webview failed, url is null");

  const Value startup_data = get_startup_data(map({{"init_params", params.or_else(map())}}));
  const Value all_hosts = use<WebConfig>().merge_hosts(hosts);
  const Value options = get_fill_default_options(given_options);
  use<Log>().debug(kTag, "open_webview, hosts: ", all_hosts, ", options: ", options);

  const Value injection = map();
  for (const Value& host : all_hosts.items()) {
    // As a suffix, an empty host would match every page.
    if (!host.has_text()) continue;
    injection.set(host.text(), map({{"startupData", startup_data}, {"transparent", options["transparent"]}}));
  }
  use<WebView>().open(url, injection, options, std::move(on_js_callback), std::move(on_close_callback));
}

Value Web::get_fill_default_options(const Value& given_options) {
  Value options = table_or_empty(given_options);
  set_default(options, "compactMode", true);
  if (options["compactMode"].truthy()) set_default(options, "transparent", true);
  set_default(options, "use_fragment", true);
  if (!options.has(kCloseEventData)) options.set(kCloseEventData, next_close_event_id());
  set_default(options, "use_cutout", false);
  return options;
}

Value Web::get_startup_data(const Value& given_data) {
  Value data = table_or_empty(given_data);
  data.set("pkg_info", use<PackageInfo>().get_pkg_info());
  data.set("tokens", current_tokens());
  return data;
}

void Web::fill_injection_with_common_params(const Value& injection, const Value& options) {
  require(injection.is_table(), "injection should be table");
  for (const Value& host : use<WebConfig>().white_hosts().items()) record_at(injection, host);

  const Value params = common_params(options);
  const Value tokens = current_tokens();
  for (const Value::Entry& entry : injection.entries()) {
    const Value startup_data = record_at(record_at(injection, entry.key), "startupData");
    startup_data.set("common_params", params);
    startup_data.set("tokens", tokens);
  }
  use<Log>().debug(kTag, "injection: ", [&] { return without_tokens(injection); });
}

void Web::webview_callback_helper(const Value& url, const Value& given_options, Callback on_js_callback,
                                  Callback on_close_callback) {
  const Value options = table_or_empty(given_options);
  const std::string id = next_close_event_id();
  if (options[kCloseEventData].or_else("") == "") options.set(kCloseEventData, id);

  pages_.push_back({options[kCloseEventData], std::move(on_js_callback), std::move(on_close_callback)});
  use<Topics>().subscribe(topic::WEBVIEW_CLOSE, close_listener_);
  use<Topics>().subscribe(topic::WEBVIEW_JSARGS, relay_);
}

void Web::handle_hide_event() {
  if (OpenPage* page = front_page()) page->is_hidden = true;
}

void Web::forget_hidden_page(const Value& close_event_data) {
  for (OpenPage& page : pages_) {
    if (page.is_hidden && page.close_event_data == close_event_data) page.on_message = {};
  }
}

void Web::capture_webview(Callback callback) { use<WebView>().capture(std::move(callback)); }

std::string Web::next_close_event_id() {
  close_event_count_ = (close_event_count_ + 1) % kCloseEventIds;
  return concat("web_close_event_id_", close_event_count_);
}

Value Web::current_tokens() const {
  const Value session = use<Gateway>().user_info();
  const Value player_token = use<Profile>().get_player_token();
  return map({{"mivo_token", session["token"].or_else("")},
              {"ptoken", session["ptoken"].or_else("")},
              {"player_token", player_token.or_else("")},
              {"player_token_secret", use<Signature>().get_secret(player_token).value_or("")},
              {"signature_versions", use<Signature>().get_server_signature_versions(player_token)}});
}

Value Web::common_params(const Value& options) const {
  return map({{"pkg_info", table_or_empty(use<PackageInfo>().get_pkg_info())},
              {"user_info", table_or_empty(use<Gateway>().user_info())},
              {"player_info", table_or_empty(use<Gateway>().player_info())},
              {"usercenter_user_info", use<UserCenter>().user_info()},
              {"support_luacall", options["support_luacall"].is_true()}});
}

// The latest page that is open and not hidden; null when there is none.
Web::OpenPage* Web::front_page() {
  const auto page =
      std::find_if(pages_.rbegin(), pages_.rend(), [](const OpenPage& p) { return !p.is_hidden; });
  return page == pages_.rend() ? nullptr : &*page;
}

void Web::relay_message(const Value& message) {
  // The receivers are settled first, since any of them may open a page.
  std::vector<Callback> receivers;
  const Value sender = message[kCloseEventData];
  const OpenPage* front = front_page();
  for (const OpenPage& page : pages_) {
    // A page named by the host is heard by its own caller alone, so that no page speaks for another: a
    // hidden forum page cannot sign the agreement page's consent. An older host names no page.
    const bool hears =
        sender.is_nil() ? page.is_hidden || &page == front : deep_equal(page.close_event_data, sender);
    if (hears) receivers.push_back(page.on_message);
  }
  if (receivers.empty()) return use<Log>().warn(kTag, "a page message arrived while no page is open");

  // The answering function is for these receivers alone: the topic's record stays plain data.
  const Value value = shallow_copy(message);
  if (const Value cbid = message["cbid"]; cbid.truthy()) {
    value.set("callback", Callback([this, cbid](const Value& answer, const Value& ext) {
                use<WebView>().callback_js(cbid, answer, ext);
              }));
  }
  for (const Callback& receiver : receivers) call_protected(receiver, value);
}

void Web::route_close(const Value& event) {
  const auto first_closed = std::stable_partition(pages_.begin(), pages_.end(), [&](const OpenPage& page) {
    return !deep_equal(page.close_event_data, event["args"]);
  });
  const std::vector<OpenPage> closed(first_closed, pages_.end());
  pages_.erase(first_closed, pages_.end());

  for (const OpenPage& page : closed) {
    if (!page.on_close) use<Log>().warn(kTag, "the closed page has no close callback");
    call_protected(page.on_close, event);
  }
  if (!pages_.empty()) return;
  use<Topics>().unsubscribe(topic::WEBVIEW_CLOSE, close_listener_);
  use<Topics>().unsubscribe(topic::WEBVIEW_JSARGS, relay_);
}

// One caller's failure must not cost another its message.
void Web::call_protected(const Callback& callback, const Value& value) const {
  try {
    callback(value);
  } catch (const std::exception& error) {
    use<Log>().plain(kTag, " page callback failed: ", error.what());
  }
}

void Web::describe(Exports& exports) {
  exports.function("open_webview", open_webview);
  exports.function("open_webview_with_options", &Web::open_webview_with_options);
  exports.function("get_fill_default_options", &Web::get_fill_default_options);
  exports.function("get_startup_data", &Web::get_startup_data);
  exports.function("fill_injection_with_common_params", &Web::fill_injection_with_common_params);
  exports.function("webview_callback_helper", &Web::webview_callback_helper);
  exports.function("handle_hide_event", &Web::handle_hide_event);
  exports.function("capture_webview", &Web::capture_webview);
  use<WebConfig>().describe_changes(exports);
}

}  // namespace vuvodez
