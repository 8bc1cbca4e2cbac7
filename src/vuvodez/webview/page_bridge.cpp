#include "vuvodez/webview/page_bridge.h"

#include <optional>
#include <string>
#include <utility>

#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/social/social.h"
#include "vuvodez/webview/js_bridge_adapter.h"
#include "vuvodez/webview/page_calls.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#js_bridge";

// The channels.
constexpr std::string_view SOCIAL = "social";
constexpr std::string_view BIZ_STAT = "biz_stat";
constexpr std::string_view WEBVIEW = "webview";
constexpr std::string_view LUA_CALL = "lua_call";
constexpr std::string_view CLOUD_GAME = "cloud_game";

}  // namespace

void PageBridge::init() {
  if (std::exchange(is_listening_, true)) {
    return use<Log>().debug(kTag, "subscribe_js_event already init and just return");
  }
  use<Topics>().subscribe(topic::WEBVIEW_JSARGS, [this](const Value& message) { dispatch(message); });
}

void PageBridge::dispatch(const Value& message) {
  const Value args = message["args"], cbid = message["cbid"];
  const Value channel = args["chl"];
  // Login pages send account records, so no argument is logged.
  use<Log>().debug(kTag, "page message, chl: ", channel.text(), ", type: ", args["type"].text(),
                   ", module: ", args["params"]["module"].text(), ", func: ", args["params"]["func"].text());

  if (!channel.truthy()) return use<Log>().warn(kTag, "webview_js_callback not handled, module is nil");
  if (channel == SOCIAL) return share(args, cbid);
  if (channel == BIZ_STAT) return record_statistic(args);
  if (channel == WEBVIEW) return capture(args, cbid);
  if (channel == LUA_CALL) return call_function(args, cbid, message["closeEventData"]);
  if (channel == CLOUD_GAME) return serve_cloud_panel(args, cbid);
  use<Log>().debug(kTag, "webview_js_callback not implemented");
}

void PageBridge::share(const Value& args, const Value& cbid) {
  const Value platform = args["type"], params = args["params"];
  if (!platform.has_text()) return use<Log>().warn(kTag, "handle_social_event failed, for platform is nil");
  if (!is_share_platform(platform.text())) return;
  if (!params.is_table()) return use<Log>().warn(kTag, "share params is nil");

  for (const Value& item : params["media"].items()) {
    if (item["type"] != "image_data") continue;
    const std::optional<std::string> bytes = use<Crypt>().base64decode(item["data"].text());
    if (!bytes) return use<Log>().warn(kTag, "share failed, image_data is not base64");
    item.set("data", *bytes);
  }
  use<Social>().share(platform, params, [this, cbid](bool ok, const Value& code, const Value& msg) {
    if (ok) return answer(cbid, map({{"code", 0}, {"msg", "success"}}));
    use<Log>().warn(kTag, "share failed : code=", code, " msg=", msg);
    answer(cbid, map({{"code", code}, {"msg", msg}}));
  });
}

void PageBridge::record_statistic(const Value& args) {
  if (args["bizid"].truthy()) {
    use<Stat>().stat_bizid(args["bizid"], args["type"], args["result"], args["params"]);
  } else if (args["action"].truthy()) {
    use<Stat>().stat_action(args["action"], args["type"], args["result"], args["params"]);
  } else {
    use<Log>().log(kTag, " handle_biz_stat_event Invalid");
  }
}

void PageBridge::capture(const Value& args, const Value& cbid) {
  if (args["action"] != "capture") return;
  use<Web>().capture_webview([this, cbid](const Value& result) { answer(cbid, result); });
}

void PageBridge::call_function(const Value& args, const Value& cbid, const Value& sender) {
  const Value call = args["params"];
  const Value module = call["module"], function = call["func"];
  if (!module.has_text() || !function.has_text() || !page_may_call(module.view(), function.view())) {
    use<Log>().warn(kTag, "a page may not call ", module, ".", function, "; refused");
    return answer(cbid, bridge_response::make_fail_resp(kPageCallRefused, kPageCallRefusedMessage));
  }
  // The id comes back to the page as data, so only a text or a number can be one; a call without an
  // id gets no callback.
  if (!cbid.is_nil() && !cbid.is_text() && !cbid.is_number()) {
    return use<Log>().warn(kTag, "a page call whose callback id is a ", cbid.type_name(), "; dropped");
  }
  // Arguments end at the first null, so the page's callback goes there: behind it, it would be lost.
  const Values given = Values::of(call["params"]);
  const Value params = Args(given).until_nil().to_list();
  if (!cbid.is_nil()) params.push(map({{"_func_id", to_text(cbid)}}));

  JsBridgeAdapter& adapter = use<JsBridgeAdapter>();
  adapter.output = [this](const Value& id, const Value& payload) { answer(id, payload); };
  // A call runs to its end before the next message, but may open a page that posts at once.
  const Value outer = std::exchange(calling_page_, sender.has_text() ? sender : Value(""));
  adapter.input(map({{"syncCall", args["syncCall"].or_else(false)},
                     {"module", module},
                     {"function", function},
                     {"params", params}}));
  calling_page_ = outer;
}

void PageBridge::serve_cloud_panel(const Value& args, const Value& cbid) {
  CloudGameFacade& cloud = use<CloudGameFacade>();
  const Value type = args["type"], params = args["params"];
  if (type == "get_cloud_state" || type == "get_cloud_config") {
    answer(cbid, cloud.get_download_info_for_ui());
  } else if (type == "get_quality_info") {
    answer(cbid, cloud.get_quality_info());
  } else if (type == "change_quality_level") {
    cloud.change_quality_level(params, [this, cbid](const Value& is_succ, const Value& level) {
      answer(cbid, map({{"is_succ", is_succ}, {"quality_level", level}}));
    });
  } else if (type == "start_game_activity") {
    cloud.start_game_activity();
    use<CloudUiStat>().stat_open_button_click(CloudUiStat::PAGE_KEY::FLOAT_PANEL);
    use<CloudStat>().stat_cloud_exit("pannel_complete_start");
  } else if (type == "exit_cloud_game") {
    cloud.js_close_cloud_game_view(params);
    use<CloudStat>().stat_cloud_exit("pannel_exit");
  } else if (type == "show_network_state") {
    cloud.show_network_state(params);
  } else if (type == "start_download") {
    use<CloudUiStat>().stat_download_button_click();
    cloud.start_download();
  }
}

void PageBridge::answer(const Value& cbid, const Value& record) {
  const std::optional<std::string> text = json::encode(record);
  if (!text) return use<Log>().warn(kTag, "the answer to ", cbid, " cannot be encoded");
  use<WebView>().callback_js(cbid, *text);
}

void PageBridge::describe(Exports& exports) {
  exports.function("init", &PageBridge::init);
  exports.constant("MODULES", map({VUVODEZ_NAMED(SOCIAL), VUVODEZ_NAMED(BIZ_STAT), VUVODEZ_NAMED(WEBVIEW),
                                   VUVODEZ_NAMED(LUA_CALL), VUVODEZ_NAMED(CLOUD_GAME)}));
}

}  // namespace vuvodez
