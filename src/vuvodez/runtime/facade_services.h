// The facade's services that combine several lower layers.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class FacadeServices final : public Module {
 public:
  using Module::Module;

  // As the functions of `Web`, with a log line.
  void open_webview(const Value& url, const Value& hosts, const Value& params,
                    const Value& screen_orientation, Callback on_js_callback = {},
                    Callback on_close_callback = {});
  void open_webview_with_options(const Value& url, const Value& hosts, const Value& params,
                                 const Value& options, Callback on_js_callback = {},
                                 Callback on_close_callback = {});
  void capture_webview(Callback callback);

  // Refuses with a log line. Pages and the cloud peer can call it, so the text is neither run nor logged.
  void loadstring(const Value& text) const;

  // Signs the crash reporter off and ends the process. An Error on Windows.
  void kill_game_process();

  // Whether this is the first start since the app was installed or changed its version name.
  bool is_override_install_startup();
  // Whether this is a scan-login package.
  bool is_scan_pkg();
  // The deep links that arrived before the gateway was initialised.
  LazyKeyStore& get_url_data_keystore() { return url_open_datas_; }

  // cb(true, whether the player reserved the game) or cb(false).
  void get_pre_order_status(Callback cb);

  // `params` is {type: "url" or "base64", data}. cb(true) or cb(false, {code, msg}).
  void save_image_to_album(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void take_pre_order_items(const Value& platform, const Value& items, Callback cb);
  void check_reservation(const Value& pre_order, Callback cb);
  void download_to_album(const std::string& url, const std::string& file_name, Callback cb);
  void write_to_album(const std::string& base64, const std::string& file_name, Callback cb);
  void move_to_album(const std::string& path, Callback cb);
  // A name for an image on its way to the album that no save in flight and no file holds.
  std::string album_file_name();

  std::optional<bool> is_override_install_;
  std::optional<bool> is_scan_pkg_;
  std::set<std::string> album_files_;
  LazyKeyStore last_version_name_{sdk(), "MIVO_LAST_APP_VERSION_NAME", {.permanent = false}};
  LazyKeyStore pre_order_{sdk(), "MIVO_PRE_ORDER_ITEMS", {.is_json = true, .permanent = false}};
  LazyKeyStore url_open_datas_{sdk(), "SDK_URL_OPEN_DATAS", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
