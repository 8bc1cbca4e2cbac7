// A page with an id, by which the host can hide it without destroying it and show it again. `reload`, `close`
// and `call_js` carry no id: they act on whatever the host shows at the time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class MivoWebViewMultiInstance : public std::enable_shared_from_this<MivoWebViewMultiInstance> {
 public:
  struct Params {
    std::optional<std::string> webview_id;  // A new UUID when there is none.
    Value injection;
    std::string from_source = "default";
  };
  struct Callbacks {
    Callback on_js_callback;
    Callback on_close_callback;
  };

  // The options are completed in place.
  MivoWebViewMultiInstance(Sdk& sdk, std::string url, const Params& params, const Value& option = {},
                           Callbacks callbacks = {});

  // Hands the page to the queue. Nothing happens for an empty address.
  void open();
  // The parameters are merged into this one request.
  void show(const Value& params = {});
  void hide();
  void reload();
  void remove_hide_cache();
  void close();
  bool is_opened() const;
  void call_js(std::string_view script);

  // The object as a game sees it: a map of its operations, which keep it alive. It must be shared-owned.
  Value to_value();

 private:
  Value record() const;

  Sdk& sdk_;
  std::string webview_id_;
  std::string url_;
  Value injection_;
  Value options_;
  Callbacks callbacks_;
  bool is_show_ = true;
};

}  // namespace vuvodez
