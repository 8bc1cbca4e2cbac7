/*
 * Shows pages one after another from a bounded line, with current_ recording the page last handed
 * to the host. A request waits in line_ until advance() passes it to show(), which completes its
 * injection and options and presents it. The host's close report comes back through on_closed()
 * and release(), which move the line on after a pause, while the hide topic does so at once
 * through on_hidden(). An independent window skips the line but still takes over current_.
 */
#include "vuvodez/webview/web_queue.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/res/offline_pages.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/ring_queue.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/page_bridge.h"
#include "vuvodez/webview/toolbar.h"
#include "vuvodez/webview/web.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#webview_manager";
constexpr size_t kCapacity = 10;
constexpr std::string_view kFirstAndroidToolbarVersion = "2.10.11";
// The host cannot open a page right after it has closed one.
constexpr Seconds kPauseAfterClose = 1s;
// For a close event that never comes.
constexpr Seconds kRecheckDelay = 2s;

// The address is stored twice. use_offline_copy() may later change url to a local file, while
// address keeps what was asked for, and guard_injection() judges the page by that.
std::shared_ptr<WebViewEntry> make_entry(std::string_view url, const Value& injection, const Value& option,
                                         Callback on_js_callback, Callback on_close_callback,
                                         const Value& tag) {
  return std::make_shared<WebViewEntry>(WebViewEntry{std::string(url), std::string(url), injection, option,
                                                     std::move(on_js_callback), std::move(on_close_callback),
                                                     tag});
}

// A falsy tag matches nothing, so two untagged pages do not replace or cancel each other although
// their tags are equal.
bool has_tag(const WebViewEntry& entry, const Value& tag) { return tag.truthy() && entry.tag == tag; }

bool is_independent_window(const Value& option) {
  return option["nonmodal_window"].truthy() && option["webview_id"].truthy();
}

// The injection entry that was meant for the address.
Value entry_to_lend(const Value& injection, std::string_view url) {
  Value first;
  for (const Value::Entry& entry : injection.entries()) {
    if (entry.key.is_text() && contains_text(url, entry.key.text())) return entry.value;
    if (first.is_nil()) first = entry.value;
  }
  return first.or_if_nil(map());
}

}  // namespace

struct WebQueue::Line : RingQueue<Entry> {
  Line() : RingQueue(kCapacity) {}
};

// The status is nil until add_webview() queues the entry or show() presents it.
Value WebViewEntry::to_value() const {
  return map({{"url", url},
              {"injection", injection},
              {"option", option},
              {"on_js_callback", on_js_callback},
              {"on_close_callback", on_close_callback},
              {"tag", tag},
              {"is_cancel", is_cancel},
              {"status", status ? Value(static_cast<int>(*status)) : Value()}});
}

WebQueue::WebQueue(Sdk& sdk) : Module(sdk), line_(std::make_unique<Line>()) {}

// Defaulted here because unique_ptr needs the complete Line to delete it, and the header merely
// declares that type.
WebQueue::~WebQueue() = default;

void WebQueue::load() {
  use<Topics>().subscribe(topic::WEBVIEW_HIDE, [this] { on_hidden(); });
}

void WebQueue::add_webview(std::string_view url, const Value& injection, const Value& option,
                           Callback on_js_callback, Callback on_close_callback, const Value& tag) {
  // use_offline_copy() writes into the injection map, so a missing one is replaced by an empty
  // table first.
  const Entry entry = make_entry(url, table_or_empty(injection), option, std::move(on_js_callback),
                                 std::move(on_close_callback), tag);
  // This must come before the check below: current_ holds the local address of a page shown from
  // its copy, and the original address would not match it.
  use_offline_copy(*entry);
  if (!tag.truthy() && is_showing(entry->url)) {
    return use<Log>().debug(kTag, "url has been shown previously, ignored");
  }
  // This runs before the window check, so an independent window with a tag also closes a current
  // page that has the same tag.
  close_current_with(tag);
  if (is_independent_window(option)) return show(entry);

  entry->status = WebViewStatus::IN_LINE;
  line_->replace(entry, [&](const Entry& waiting, const Entry&) { return has_tag(*waiting, tag); });
  // An open page advances the queue when it closes.
  if (use<WebView>().is_opened()) return;
  // A current entry with nothing open is either still opening or in its close callback. Advancing
  // now would overtake it, so a later check takes over.
  current_ ? advance_later_if_stuck() : advance();
}

void WebQueue::add_webview_priority(std::string_view url, const Value& injection, const Value& option,
                                    Callback on_js_callback, Callback on_close_callback, const Value& tag) {
  line_->clear();
  // The entry is in line before the close is asked for, so that whatever advances the line after
  // the close finds it there.
  line_->enqueue(
      make_entry(url, injection, option, std::move(on_js_callback), std::move(on_close_callback), tag));
  if (!current_) return advance();
  use<WebView>().close();
  advance_later_if_stuck();
}

void WebQueue::close_view(const Value& tag) {
  close_current_with(tag);
  line_->traverse(sdk(), [&](const Entry& waiting) {
    // Cancelled entries stay in line, and advance() drops them when their turn comes.
    if (has_tag(*waiting, tag)) waiting->is_cancel = true;
  });
}

void WebQueue::hide_all_web() {
  // Clearing comes first, so that the close finds no page to bring up next.
  line_->clear();
  if (current_) use<WebView>().close();
}

void WebQueue::update_toolbar(const Value& toolbar_config) {
  if (!toolbar_config.truthy() || on_windows()) return;
  const Value request = map({{"type", "update_toolbar"}, {"data", toolbar_config}});
  // Android takes the request as a table, the other systems as JSON text. A request that cannot be
  // encoded is not sent.
  if (on_android()) {
    use<HostCalls>().sync_command("WEBVIEW_OPERATOR", request);
  } else if (const std::optional<std::string> text = json::encode(request)) {
    use<HostCalls>().sync_call("webview_operator", *text);
  }
}

void WebQueue::update_toolbar_item(const Value& params) {
  if (!current_ || !params.truthy()) return;
  const Value toolbar = current_->option["toolbar"];
  if (!current_->option["enable_toolbar"].truthy() || !toolbar.truthy()) return;
  update_toolbar(use<Toolbar>().update_toolbar_with_type(toolbar, params));
}

void WebQueue::use_offline_copy(WebViewEntry& entry) {
  constexpr std::string_view kFileScheme = "file://";
  std::string local_url = use<OfflinePages>().get_url_from_cache(entry.url);
  if (local_url == entry.url) return;

  std::string path = url_clipping(local_url);
  if (path.starts_with(kFileScheme)) path.erase(0, kFileScheme.size());
  // The keys are matched against the original address, so this has to happen before url is
  // overwritten.
  entry.injection.set(path, entry_to_lend(entry.injection, entry.url));
  entry.url = std::move(local_url);
}

// Makes the same cache lookup as add_webview(), so that both compare the same form of the address.
bool WebQueue::ignores(std::string_view url) {
  return is_showing(use<OfflinePages>().get_url_from_cache(url));
}

bool WebQueue::is_showing(std::string_view url) const {
  // An entry that is closed stays current during its close callback. The status check lets that
  // callback ask for the same address again.
  return current_ && current_->status != WebViewStatus::CLOSED && current_->url == url;
}

void WebQueue::close_current_with(const Value& tag) {
  if (current_ && has_tag(*current_, tag)) use<WebView>().close();
}

// Does not check whether a page is open. The callers must have settled that before.
void WebQueue::advance() {
  while (const std::optional<Entry> head = line_->dequeue()) {
    if (!(*head)->is_cancel) return show(*head);
  }
  use<Log>().debug(kTag, "the queue is empty");
}

void WebQueue::advance_later_if_stuck() {
  // The timer holds the awaited entry, so a new entry cannot reuse its memory and pass for it. If
  // the page closes normally within the two seconds, current_ has changed and the check does
  // nothing.
  use<Timer>().once(kRecheckDelay, [this, awaited = current_] {
    if (current_ != awaited || use<WebView>().is_opened()) return;
    use<Log>().debug(kTag, "double check webview open , check queue-1");
    advance();
  });
}

// The order matters: the options are completed before the common parameters are filled in from
// them, and the guard runs last so that it also sees the entries added here.
void WebQueue::show(const Entry& entry) {
  current_ = entry;
  entry->status = WebViewStatus::SHOWING;

  const Value injection = table_or_empty(entry->injection);
  const Value options = table_or_empty(entry->option);
  use<WebConfig>().add_own_domain(injection);
  complete_options(options);
  use<Web>().fill_injection_with_common_params(injection, options);
  // Judges the address that the page stands for, so an offline copy gets no more than the original
  // page would.
  use<WebConfig>().guard_injection(injection, entry->address);

  use<PageBridge>().init();
  // The close handler holds the entry, which therefore outlives its time as current_ and can still
  // be compared in release().
  use<Web>().webview_callback_helper(entry->url, options, entry->on_js_callback,
                                     [this, entry](const Value& event) { on_closed(entry, event); });
  use<WebView>().present(entry->url, injection, options);
}

void WebQueue::complete_options(const Value& options) {
  // Outside a fragment, Android pauses the game's thread, so nobody would answer the page.
  if (!on_windows()) options.set("support_luacall", on_ios() || options["use_fragment"].is_true());
  if (!options.has("use_cutout")) options.set("use_cutout", false);

  // The version is looked up only for a page that wants a toolbar. Where toolbars are not
  // supported, the options keep what the caller gave.
  if (!options["enable_toolbar"].truthy() || !supports_toolbar()) return;
  const Toolbar& toolbar = use<Toolbar>();
  options.set("toolbar", options["toolbar"].truthy()
                             ? toolbar.toolbar_checker(options["toolbar"])
                             : toolbar.default_toolbar_theme(options["toolbar_theme"].or_else("light")));
}

// On Android the native SDK must be at least 2.10.11: 2.10.10 gets no toolbar, 2.10.11 does.
bool WebQueue::supports_toolbar() {
  if (!on_android()) return true;
  const Value version = use<Sdkinfo>().getSDKVersionName(kNativeSdkName);
  if (compare_versions(version.text(), kFirstAndroidToolbarVersion) >= 0) return true;
  use<Log>().debug(kTag, "version not support toolbar");
  return false;
}

// The entry stays current during its callback, so that a page added there waits for the pause too.
void WebQueue::on_closed(const Entry& entry, const Value& event) {
  entry->status = WebViewStatus::CLOSED;
  if (!entry->on_close_callback) use<Log>().warn(kTag, "the closed page has no close callback");
  try {
    // If the callback throws, the entry is released all the same, or it would stay current and
    // hold up the line. The exception then goes on to whoever reported the close.
    entry->on_close_callback(event);
  } catch (...) {
    release(entry);
    throw;
  }
  release(entry);
}

// A hidden page may close while another one shows, and another may open during the pause.
void WebQueue::release(const Entry& entry) {
  if (current_ == entry) current_.reset();
  use<Timer>().once(kPauseAfterClose, [this] {
    if (!current_) advance();
  });
}

// Ignored while a page is still open. Otherwise current_ is emptied before advance(), which may
// put the next entry there. If the hidden page's close is reported later, release() no longer
// finds it current.
void WebQueue::on_hidden() {
  if (use<WebView>().is_opened()) return;
  current_.reset();
  use<Web>().handle_hide_event();
  advance();
}

void WebQueue::describe(Exports& exports) {
  exports.function("add_webview", &WebQueue::add_webview);
  exports.function("add_webview_priority", &WebQueue::add_webview_priority);
  exports.function("close_view", &WebQueue::close_view);
  exports.function("hide_all_web", &WebQueue::hide_all_web);
  exports.function("current_show_webview", [this] { return current_ ? current_->to_value() : Value(); });
  exports.function("update_toolbar", &WebQueue::update_toolbar);
  exports.function("update_toolbar_item", &WebQueue::update_toolbar_item);
  exports.constant("WEBVIEW_STATUS", map({{"IN_LINE", static_cast<int>(WebViewStatus::IN_LINE)},
                                          {"SHOWING", static_cast<int>(WebViewStatus::SHOWING)},
                                          {"CLOSED", static_cast<int>(WebViewStatus::CLOSED)}}));
}

}  // namespace vuvodez
