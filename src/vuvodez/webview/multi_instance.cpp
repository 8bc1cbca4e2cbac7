#include "vuvodez/webview/multi_instance.h"

#include <utility>

#include "vuvodez/core/tables.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {

MivoWebViewMultiInstance::MivoWebViewMultiInstance(Sdk& sdk, std::string url, const Params& params,
                                                   const Value& option, Callbacks callbacks)
    : sdk_(sdk),
      webview_id_(params.webview_id ? *params.webview_id : sdk.uuid()),
      url_(std::move(url)),
      injection_(params.injection),
      options_(sdk.use<Web>().get_fill_default_options(option)),
      callbacks_(std::move(callbacks)) {
  options_.set("from_source", params.from_source);
  options_.set("webview_id", webview_id_);
}

void MivoWebViewMultiInstance::open() {
  if (url_.empty()) return;
  sdk_.use<WebView>().open(url_, injection_, options_, callbacks_.on_js_callback,
                           callbacks_.on_close_callback);
}

void MivoWebViewMultiInstance::show(const Value& params) {
  is_show_ = true;
  const Value request = deep_copy(record());
  if (params.is_table()) deep_merge(request, params);
  sdk_.use<WebView>().show(request);
}

void MivoWebViewMultiInstance::hide() {
  is_show_ = false;
  sdk_.use<WebView>().hide(record());
}

void MivoWebViewMultiInstance::reload() { sdk_.use<WebView>().reload(); }

void MivoWebViewMultiInstance::remove_hide_cache() {
  sdk_.use<WebView>().remove_hide_cache(record());
  sdk_.use<Web>().forget_hidden_page(options_["closeEventData"]);
}

void MivoWebViewMultiInstance::close() {
  is_show_ = false;
  sdk_.use<WebView>().close();
}

bool MivoWebViewMultiInstance::is_opened() const { return sdk_.use<WebView>().is_opened() && is_show_; }

void MivoWebViewMultiInstance::call_js(std::string_view script) { sdk_.use<WebView>().call_js(script); }

Value MivoWebViewMultiInstance::to_value() {
  const auto self = shared_from_this();
  return map({
      {"open", Callback([self] { self->open(); })},
      {"show", Callback([self](const Value& params) { self->show(params); })},
      {"hide", Callback([self] { self->hide(); })},
      {"reload", Callback([self] { self->reload(); })},
      {"remove_hide_cache", Callback([self] { self->remove_hide_cache(); })},
      {"close", Callback([self] { self->close(); })},
      {"is_opened", Callback([self] { return self->is_opened(); })},
      {"call_js", Callback::strict([self](std::string_view script) { self->call_js(script); })},
  });
}

Value MivoWebViewMultiInstance::record() const {
  return map({{"webview_id", webview_id_},
              {"is_show", is_show_},
              {"url", url_},
              {"injection", injection_},
              {"options", options_}});
}

}  // namespace vuvodez
