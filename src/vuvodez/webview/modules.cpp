#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/webview/community.h"
#include "vuvodez/webview/floater.h"
#include "vuvodez/webview/js_bridge_adapter.h"
#include "vuvodez/webview/live.h"
#include "vuvodez/webview/page_bridge.h"
#include "vuvodez/webview/shortcut/shortcut_start.h"
#include "vuvodez/webview/toolbar.h"
#include "vuvodez/webview/web.h"
#include "vuvodez/webview/web_config.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {

void list_webview_modules(Catalog& catalog) {
  catalog.add<WebQueue>("vuvodez_webview_manager");
  catalog.add<Web>("vuvodez_web");
  catalog.add<WebConfig>("vuvodez_web_config");
  catalog.add<PageBridge>("vuvodez_js_bridge");
  catalog.add<JsBridgeAdapter>("vuvodez_js_bridge_adapter");
  catalog.add<Toolbar>("vuvodez_webview_toolbar");
  catalog.add<Community>("vuvodez_shortcut_webview");
  catalog.add<ShortcutStart>("vuvodez_shortcut_webview");
  catalog.alias("shortcut.vuvodez_shortcut_webview", "vuvodez_shortcut_webview");
  catalog.add<Floater>("Floater");
  catalog.add<Live>("Live");
}

}  // namespace vuvodez
