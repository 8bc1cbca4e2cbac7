// `vuvodez_community`: the game's handle on the player-community page, which is the business type "community"
// of webview/community.h. Parameters and callbacks are told there.
#pragma once

#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class CommunityPage final : public Module {
 public:
  using Module::Module;

  // (on_callbacks); exported as "register".
  Hookable<void(const Value&)> register_callbacks{this, &CommunityPage::do_register};
  Hookable<void()> open{this, &CommunityPage::do_open};
  // (params, option, on_callbacks)
  Hookable<void(const Value&, const Value&, const Value&)> open_with_option{this,
                                                                            &CommunityPage::do_open_with};
  // (cb, option)
  Hookable<void(Callback, const Value&)> add_shortcut{this, &CommunityPage::do_add_shortcut};
  Hookable<bool()> is_support_shortcut{this, &CommunityPage::supports_shortcut};

  // Opens the page with {local_params {from_source}, from_source_data}. A page that already shows is only
  // told, and finds the data through `get_from_source_data`.
  void notification_open(const Value& params);

  // Keeps the live stream of a page that a shortcut opened, for the game to take over once it has started.
  void save_last_shortcut_live(const Value& url, const Value& frame, const Value& params);
  // Gives the kept record and forgets it; nil when there is none.
  Value remove_last_shortcut_live();

  void describe(Exports& exports) override;

 private:
  void do_register(const Value& on_callbacks);
  void do_open();
  void do_open_with(const Value& params, const Value& option, const Value& on_callbacks);
  void do_add_shortcut(Callback cb, const Value& option);
  bool supports_shortcut();
  void register_placeholders();
  // Whether the page that the host shows is the community page.
  bool shows_community();
  void describe_page_operations(Exports& exports);

  LazyKeyStore last_live_{sdk(), "LAST_SCLIVE_STORAGE", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
