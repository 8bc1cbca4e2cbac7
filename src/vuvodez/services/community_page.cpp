#include "vuvodez/services/community_page.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/community.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#community";
constexpr std::string_view kType = Community::Type::Community;
constexpr std::string_view kNotifyScript =
    R"(window.vuvoDezNotify && window.vuvoDezNotify("community", "open");)";

}  // namespace

void CommunityPage::do_register(const Value& on_callbacks) {
  use<Community>().register_callbacks(kType, on_callbacks);
}

void CommunityPage::do_open() { use<Community>().open_shortcut_webview(kType); }

void CommunityPage::do_open_with(const Value& params, const Value& option, const Value& on_callbacks) {
  use<Community>().open_shortcut_webview(kType, params, option, on_callbacks);
}

void CommunityPage::do_add_shortcut(Callback cb, const Value& option) {
  use<Community>().add_shortcut_webview(kType, std::move(cb), option);
}

bool CommunityPage::supports_shortcut() { return use<Community>().is_support_shortcut(kType); }

// A kept page may still wait in the queue behind another page, which must not hear the script.
bool CommunityPage::shows_community() {
  if (!use<Community>().is_opened_biz(kType)) return false;
  const auto current = use<WebQueue>().current_show_webview();
  return !current || current->status == WebViewStatus::CLOSED || current->option["webview_id"] == kType;
}

void CommunityPage::notification_open(const Value& params) {
  Community& pages = use<Community>();
  if (!shows_community()) return pages.open_shortcut_webview(kType, params);
  pages.set_from_source_data(kType, params["from_source_data"]);
  pages.call_js(kType, kNotifyScript);
}

void CommunityPage::save_last_shortcut_live(const Value& url, const Value& frame, const Value& params) {
  if (!url.truthy() || !params.is_table()) return;
  const Value kept = map({{"injectJS", params["injectJS"]},
                          {"create_type", params["create_type"].or_else("")},
                          {"use_center_per", params["use_center_per"]}});
  // "parmas" is the stored spelling.
  last_live_.set(map({{"url", url}, {"frame", frame}, {"parmas", kept}, {"timestamp", sdk().wall_time()}}));
}

Value CommunityPage::remove_last_shortcut_live() {
  Value record = deep_copy(last_live_.get());
  last_live_.remove();
  return record;
}

// For page developers without a game: logs where a game would mute and restore its sound.
void CommunityPage::register_placeholders() {
  const auto say = [this](std::string_view line) { use<Log>().debug(kTag, line); };
  const Callback on_js = [say](const Value& message) {
    const Value type = message["args"]["type"];
    if (type == "test_call_game") return say("test_call_game");
    if (message["args"]["params"]["biz_type"] != kType) return;
    if (type == "community_show") say("game sound mute");
    if (type == "community_hide") say("game sound open");
  };
  const Callback on_close = [say] { say("game sound open"); };
  const Callback on_live = [say](std::string_view event, const Value& params) {
    if (event == "on_live_show") say("game sound mute - live");
    if (event == "on_live_destroy" && params["biz_type"] == kType && params["is_open"].is_false()) {
      say("game sound open - live");
    }
  };
  register_callbacks(
      map({{"on_js_callback", on_js}, {"on_close_callback", on_close}, {"on_live_callback", on_live}}));
}

void CommunityPage::describe(Exports& exports) {
  exports.function("register", register_callbacks);
  exports.function("open", open);
  exports.function("open_with_option", open_with_option);
  exports.function("add_shortcut", add_shortcut);
  exports.function("is_support_shortcut", is_support_shortcut);
  exports.function("notification_open", &CommunityPage::notification_open);
  exports.function("save_last_shortcut_live", &CommunityPage::save_last_shortcut_live);
  exports.function("remove_last_shortcut_live", &CommunityPage::remove_last_shortcut_live);
  exports.function("_test_register", &CommunityPage::register_placeholders);
  describe_page_operations(exports);
}

void CommunityPage::describe_page_operations(Exports& exports) {
  Community* pages = &use<Community>();
  exports.function("open_from_webview", [pages](const Value& params, const Callback& cb) {
    pages->open_from_webview(kType, params, {}, cb);
  });
  exports.function("show", [pages](const Value& params) { pages->show_shortcut_webview(kType, params); });
  exports.function("hide", [pages] { pages->hide_shortcut_webview(kType); });
  exports.function("close", [pages] { pages->close_shortcut_webview(kType); });
  exports.function("reload", [pages] { pages->reload(kType); });
  exports.function("remove_hide_cache", [pages] { pages->remove_hide_cache(kType); });
  exports.function("call_js", [pages](std::string_view script) { pages->call_js(kType, script); });
  exports.function("get_from_source_data", [pages] { return pages->get_from_source_data(kType); });
  exports.function("get_preload_config", [pages] { return pages->get_preload_config(kType); });
  exports.function("start_game", [pages] { pages->start_game(); });
}

}  // namespace vuvodez
