// `vuvodez_shortcut_webview`: one page per business type, which is hidden and shown again instead of being
// loaded anew. Addresses and settings come from the configuration centre (see shortcut/shortcut_config.h).
//
// Callbacks are the record {on_js_callback, on_close_callback, on_live_callback}. The registered
// `on_js_callback` also hears "<type>_show" and "<type>_hide", shaped like page messages.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class MivoWebViewMultiInstance;

class Community final : public Module {
 public:
  struct Type {
    static constexpr std::string_view Community = "community";
  };
  using BizType = std::optional<std::string_view>;

  using Module::Module;
  void load() override;

  // Exported as "register". Replaces the type's callbacks, and has a web view prepared if the type wants it.
  void register_callbacks(std::string_view biz_type, const Value& on_callbacks);
  // The registered record, or nil.
  Value registered_callbacks(std::string_view biz_type) const;

  // --- Opening ---

  // Shows the kept page again, or opens a new one. `params` is {from_source_data, local_params {from_source,
  // url}, default_url}; callbacks given here stand in for the registered ones.
  void open_shortcut_webview(BizType biz_type, const Value& params = {}, const Value& option = {},
                             const Value& on_callbacks = {});
  // The same while another page may be showing, which is closed first. cb(true) or cb(false, code, message).
  void open_from_webview(BizType biz_type, const Value& params, const Value& option, Callback cb = {});

  // --- The kept page. Without one, these act on whatever the host shows. ---

  void show_shortcut_webview(std::string_view biz_type, const Value& params = {});
  void hide_shortcut_webview(std::string_view biz_type);
  void close_shortcut_webview(std::string_view biz_type);
  void reload(std::string_view biz_type);
  void remove_hide_cache(std::string_view biz_type);
  // Without a kept page the script runs only when `is_fallback` is set.
  void call_js(std::string_view biz_type, std::string_view script, bool is_fallback = false);
  bool is_opened_biz(std::string_view biz_type) const;
  std::shared_ptr<MivoWebViewMultiInstance> get_webview(std::string_view biz_type) const;

  // The caller data of the type's latest opening, deep-copied in and out; an empty record when there is none.
  Value get_from_source_data(std::string_view biz_type) const;
  void set_from_source_data(std::string_view biz_type, const Value& data);

  // --- Home-screen shortcuts ---

  bool is_support_shortcut(std::string_view biz_type) const;
  // cb(true) or cb(false, code, message).
  void add_shortcut_webview(BizType biz_type, Callback cb, const Value& option = {});
  // Leaves a page that a shortcut opened for the game.
  void start_game();

  // Keeps the player's start-up data, for a page that a shortcut opens before any login.
  void save_shortcut_webview_data();
  // Forgets that data, every kept page and the live floater.
  void clear_shortcut_webview_data();

  // The type's shortcut item, and its preload configuration; nil when there is none.
  Value get_config_from_cc_h5res(std::string_view biz_type) const;
  Value get_preload_config(BizType biz_type) const;

  void describe(Exports& exports) override;

 private:
  template <class T>
  using ByType = std::map<std::string, T, std::less<>>;

  void open_new_page(const std::string& biz_type, const Value& params, const Value& option,
                     const Value& callbacks);
  std::string address_for(const std::string& biz_type, const Value& params) const;
  Value startup_data_for(const std::string& biz_type, const Value& params) const;
  void await_back_key(const std::string& biz_type);
  void announce(const std::string& biz_type, bool is_open) const;
  void forget_page(std::string_view biz_type) { pages_.erase(std::string(biz_type)); }
  void describe_page_operations(Exports& exports);

  ByType<Value> callbacks_;
  ByType<std::shared_ptr<MivoWebViewMultiInstance>> pages_;
  ByType<Value> from_source_data_;
};

}  // namespace vuvodez
