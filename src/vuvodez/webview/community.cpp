#include "vuvodez/webview/community.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/services/shortcut.h"
#include "vuvodez/webview/community_live.h"
#include "vuvodez/webview/live.h"
#include "vuvodez/webview/multi_instance.h"
#include "vuvodez/webview/shortcut/saved_startup_data.h"
#include "vuvodez/webview/shortcut/shortcut_config.h"
#include "vuvodez/webview/web_config.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

using namespace BASE_API_COMMON_ERROR;  // NOLINT: the failures of this module.

constexpr std::string_view kTag = kShortcutWebViewTag;
// Tells the game that a visibility event comes from the SDK and not from the page.
constexpr std::string_view kSender = "sdk";
constexpr Seconds kWaitForOtherPage = 1s;

// The type's entry of a table, or an empty one.
template <class Table>
typename Table::mapped_type entry_of(const Table& table, std::string_view biz_type) {
  const auto found = table.find(biz_type);
  return found == table.end() ? typename Table::mapped_type() : found->second;
}

Value injection_for(std::string_view address, const Value& startup_data) {
  const std::string host = url::parse(address).host.value_or("");
  if (host.empty()) return map();
  return map({{injection_key_of(host), map({{"startupData", startup_data}})}});
}

}  // namespace

void Community::load() {
  use<WebQueue>();  // The queue hears of a hidden page before the game does.
  use<Topics>().subscribe(topic::quarvel::LOGOUT, [this] {
    // The shortcut vendor, where there is one, does this itself.
    if (!use<Config>().has_vendor_config("shortcut")) clear_shortcut_webview_data();
  });
}

void Community::register_callbacks(std::string_view biz_type, const Value& on_callbacks) {
  callbacks_[std::string(biz_type)] = on_callbacks;
  if (get_preload_config(biz_type)["need_prepare_webview"].is_true()) use<WebView>().prepare(map());
}

Value Community::registered_callbacks(std::string_view biz_type) const {
  return entry_of(callbacks_, biz_type);
}

void Community::open_shortcut_webview(BizType given_type, const Value& params, const Value& option,
                                      const Value& on_callbacks) {
  if (!given_type) return use<Log>().debug(kTag, "open failed, biz_type is nil");
  const std::string biz_type(*given_type);
  const Value source_data = params["from_source_data"];
  from_source_data_[biz_type] = source_data;
  use<CommunityLive>().make_way(source_data["open_type"] == "live_floater");
  await_back_key(biz_type);

  if (pages_.contains(biz_type)) {
    show_shortcut_webview(biz_type, source_data);
    return announce(biz_type, /*is_open=*/true);
  }
  open_new_page(biz_type, params, option,
                on_callbacks.is_table() ? on_callbacks : registered_callbacks(biz_type));
}

void Community::open_from_webview(BizType biz_type, const Value& params, const Value& option, Callback cb) {
  if (!biz_type || (!params.is_nil() && !params.is_table())) {
    cb(false, CODE_INVALID_PARAMETER, "invalid params");
    return;
  }
  if (is_opened_biz(*biz_type)) {
    cb(false, CODE_CONFIG_CAN_IGNORE, concat("already open ", *biz_type));
    return;
  }
  const auto open = [this, type = std::string(*biz_type), params, option, cb] {
    open_shortcut_webview(type, params, option);
    cb(true);
  };
  if (!use<WebView>().is_opened()) return open();
  use<WebQueue>().hide_all_web();
  use<Timer>().once(kWaitForOtherPage, open);
}

void Community::open_new_page(const std::string& biz_type, const Value& params, const Value& option,
                              const Value& callbacks) {
  const bool is_from_shortcut = params["local_params"]["from_source"] == kFromShortcut;
  const std::string address = address_for(biz_type, params);
  if (address.empty()) {
    use<Log>().debug(kTag, "open failed, config url is not ready");
    if (is_from_shortcut) start_game();
    return;
  }
  if (const Callback on_live = callbacks["on_live_callback"].callback()) {
    use<CommunityLive>().follow(biz_type, on_live);
  }

  const MivoWebViewMultiInstance::Params page_params{
      .webview_id = biz_type,
      .injection = injection_for(address, startup_data_for(biz_type, params)),
      .from_source = std::string(kFromShortcut)};
  const MivoWebViewMultiInstance::Callbacks page_callbacks{
      .on_js_callback = callbacks["on_js_callback"].callback(),
      .on_close_callback = [this, biz_type,
                            on_close = callbacks["on_close_callback"].callback()](const Value& event) {
        on_close(event);
        forget_page(biz_type);
      }};
  const Value options = use<ShortcutConfig>().page_options(biz_type, is_from_shortcut, option);

  const auto page =
      std::make_shared<MivoWebViewMultiInstance>(sdk(), address, page_params, options, page_callbacks);
  pages_[biz_type] = page;
  page->open();
  announce(biz_type, /*is_open=*/true);
}

// Empty when there is none.
std::string Community::address_for(const std::string& biz_type, const Value& params) const {
  if (const Value configured = get_config_from_cc_h5res(biz_type)["url"]; configured.has_text()) {
    return configured.text();
  }
  if (const Value local = params["local_params"]["url"]; local.has_text()) {
    use<Log>().debug(kTag, "config is not ready, using the local url");
    return local.text();
  }
  return params["default_url"].text();
}

// An opening from outside the game may come before any login, and starts from the saved data.
Value Community::startup_data_for(const std::string& biz_type, const Value& params) const {
  const Value local_params = params["local_params"];
  Value data = local_params.truthy() ? use<SavedStartupData>().working_copy() : map();
  data.set("from_source", local_params.truthy() ? local_params["from_source"] : biz_type);
  data.set("from_source_data", params["from_source_data"]);
  return data;
}

// Every opening waits for the next hide of its own, so a back key reports once for each opening.
void Community::await_back_key(const std::string& biz_type) {
  use<Topics>().subscribe_once(topic::WEBVIEW_HIDE, [this, biz_type](const Value& event) {
    if (event["hideArgs"] == "backkey") announce(biz_type, /*is_open=*/false);
  });
}

void Community::announce(const std::string& biz_type, bool is_open) const {
  const Value params = map({{"biz_type", biz_type}, {"is_open", is_open}, {"from", kSender}});
  const Value args = map({{"type", biz_type + (is_open ? "_show" : "_hide")}, {"params", params}});
  registered_callbacks(biz_type)["on_js_callback"].callback()(map({{"args", args}}));
}

void Community::show_shortcut_webview(std::string_view biz_type, const Value& params) {
  if (const auto page = get_webview(biz_type)) return page->show(params);
  if (!use<WebView>().is_opened()) use<WebView>().show(table_or_empty(params));
}

void Community::hide_shortcut_webview(std::string_view biz_type) {
  if (const auto page = get_webview(biz_type)) {
    page->hide();
  } else {
    use<WebView>().hide(map({{"webview_id", biz_type}}));
  }
  use<CommunityLive>().end_opening();
}

void Community::close_shortcut_webview(std::string_view biz_type) {
  if (const auto page = get_webview(biz_type)) {
    page->close();
    forget_page(biz_type);
  } else {
    use<WebView>().close();
  }
  use<CommunityLive>().end_opening();
}

void Community::reload(std::string_view biz_type) {
  if (const auto page = get_webview(biz_type)) return page->reload();
  use<WebView>().reload();
}

void Community::remove_hide_cache(std::string_view biz_type) {
  if (const auto page = get_webview(biz_type)) {
    page->remove_hide_cache();
    forget_page(biz_type);
  } else {
    use<WebView>().remove_hide_cache(map());
  }
}

void Community::call_js(std::string_view biz_type, std::string_view script, bool is_fallback) {
  if (const auto page = get_webview(biz_type)) return page->call_js(script);
  if (is_fallback) use<WebView>().call_js(script);
}

bool Community::is_opened_biz(std::string_view biz_type) const {
  const auto page = get_webview(biz_type);
  return page && page->is_opened();
}

std::shared_ptr<MivoWebViewMultiInstance> Community::get_webview(std::string_view biz_type) const {
  return entry_of(pages_, biz_type);
}

Value Community::get_from_source_data(std::string_view biz_type) const {
  return deep_copy(entry_of(from_source_data_, biz_type).or_else(map()));
}

void Community::set_from_source_data(std::string_view biz_type, const Value& data) {
  from_source_data_[std::string(biz_type)] = deep_copy(data);
}

bool Community::is_support_shortcut(std::string_view biz_type) const {
  return !get_config_from_cc_h5res(biz_type)["disable_shortcut"].truthy() &&
         use<ShortcutVendor>().is_support_shortcut();
}

void Community::add_shortcut_webview(BizType biz_type, Callback cb, const Value& option) {
  if (!biz_type) {
    cb(false, CODE_INVALID_PARAMETER, "add_shortcut_webview type is nil");
    return;
  }
  const Value item = get_config_from_cc_h5res(*biz_type);
  if (!item["title"].truthy() || !item["url"].truthy()) {
    cb(false, CODE_CONFIG_NOT_READY, "add_shortcut_webview config is not ready or error");
    return;
  }
  const Value request = map({{"title", item["title"]},
                             {"url", item["url"]},
                             {"android_long_title", item["android_long_title"]},
                             {"android_icon_name", concat("shortcut_", *biz_type, "_icon")},
                             {"id", biz_type},
                             {"ios_icon_url", item["ios_icon_url"]},
                             {"ios_gen_url", item["ios_gen_url"]},
                             {"biz_type", biz_type},
                             {"page_type", ShortcutVendor::Type::WebView}});
  use<ShortcutVendor>().add_shortcut(request, std::move(cb), table_or_empty(option));
}

void Community::start_game() { use<ShortcutVendor>().start_game_activity(); }

void Community::save_shortcut_webview_data() { use<SavedStartupData>().save(); }

void Community::clear_shortcut_webview_data() {
  use<SavedStartupData>().remove();
  if (is_opened_biz(Type::Community)) close_shortcut_webview(Type::Community);
  for (const auto& [biz_type, page] : std::exchange(pages_, {})) page->remove_hide_cache();
  use<CommunityLive>().clear();
}

Value Community::get_config_from_cc_h5res(std::string_view biz_type) const {
  return use<ShortcutConfig>().item(biz_type);
}

Value Community::get_preload_config(BizType biz_type) const {
  return biz_type ? use<ShortcutConfig>().preload_config(*biz_type) : Value();
}

void Community::describe(Exports& exports) {
  exports.function("register", &Community::register_callbacks);
  exports.function("open_shortcut_webview", &Community::open_shortcut_webview);
  exports.function("open_from_webview", &Community::open_from_webview);
  describe_page_operations(exports);
  exports.function("get_from_source_data", &Community::get_from_source_data);
  exports.function("set_from_source_data", &Community::set_from_source_data);
  exports.function("is_support_shortcut", &Community::is_support_shortcut);
  exports.function("add_shortcut_webview", &Community::add_shortcut_webview);
  exports.function("start_game", &Community::start_game);
  exports.function("save_shortcut_webview_data", &Community::save_shortcut_webview_data);
  exports.function("clear_shortcut_webview_data", &Community::clear_shortcut_webview_data);
  exports.function("get_config_from_cc_h5res", &Community::get_config_from_cc_h5res);
  exports.function("get_preload_config", &Community::get_preload_config);
  exports.constant("Type", map({{"Community", Type::Community}}));
  exports.constant("LIVE_EVENT", Live::LIVE_EVENT::table());
}

void Community::describe_page_operations(Exports& exports) {
  exports.function("show_shortcut_webview", &Community::show_shortcut_webview);
  exports.function("hide_shortcut_webview", &Community::hide_shortcut_webview);
  exports.function("close_shortcut_webview", &Community::close_shortcut_webview);
  exports.function("reload", &Community::reload);
  exports.function("remove_hide_cache", &Community::remove_hide_cache);
  // A page's call ends in a callback, which must not read as the flag.
  exports.function("call_js",
                   [this](std::string_view biz_type, std::string_view script, const Value& is_fallback) {
                     call_js(biz_type, script, is_fallback.is_true());
                   });
  exports.function("is_opened_biz", &Community::is_opened_biz);
  exports.function("get_webview", [this](std::string_view biz_type) {
    const auto page = get_webview(biz_type);
    return page ? page->to_value() : Value();
  });
}

}  // namespace vuvodez
