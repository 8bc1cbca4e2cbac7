/*
 * Registers the modules of the cloud game area in one catalog, each under a dotted name. Most
 * entries give a C++ class as the template argument; the others pass a function that fills an
 * Exports object, for names that have no class of their own here. DemandResManager shows how a
 * class entry is completed: the name stands here, while its functions are listed in its describe
 * method. The names do not always follow the class or the header, so a search should cover the
 * string as well as the type.
 */
#include "vuvodez/areas.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/asset_download_odr.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_biz_strategy.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_game_res_biz.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_pkg_res_biz.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_biz_base.h"
#include "vuvodez/cloud_game/cloud_biz_connect.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_manager.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_strategy.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_input_rpc.h"
#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"
#include "vuvodez/cloud_game/cloud_local_logic.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_message/channel_adapter.h"
#include "vuvodez/cloud_game/cloud_message/pack_utils.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/cloud_game/cloud_remote_logic.h"
#include "vuvodez/cloud_game/cloud_sdk_init.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/cloud_game/cloud_time_pass_ticker.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_content_native.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_content_normal_web.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_floater.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_text_web.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_tips_helper.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_native.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_web.h"
#include "vuvodez/cloud_game/cloud_ui_stat.h"
#include "vuvodez/cloud_game/ctrl_proxys/res_state_listener.h"
#include "vuvodez/cloud_game/debug/profile.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/cloud_game/free_flow/free_flow_stat.h"
#include "vuvodez/cloud_game/free_flow/free_flow_ui.h"
#include "vuvodez/cloud_game/free_flow/vuvodez_free_flow.h"
#include "vuvodez/cloud_game/free_flow/web_txt_res.h"
#include "vuvodez/cloud_game/odr/demand_res_manager.h"
#include "vuvodez/cloud_game/odr/demand_stat.h"
#include "vuvodez/cloud_game/odr/odr_meters.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_cloud_game_modules(Catalog& catalog) {
  catalog.add<CloudConfig>("cloud_game.cloud_config");
  catalog.add<CloudStat>("cloud_game.cloud_stat");
  catalog.add<CloudAdapter>("cloud_game.cloud_adapter");
  // The name says base_cloud_game_api, but the registered type is CloudApis and not the CloudApi
  // class that the API implementations derive from.
  catalog.add<CloudApis>("cloud_game.base_cloud_game_api");
  catalog.add<CloudConnectStateMachine>("cloud_game.cloud_connect_statemachine");
  catalog.add<CloudTimeLimitChecker>("cloud_game.cloud_time_limit_checker");
  catalog.add<CloudTimePassTicker>("cloud_game.cloud_time_pass_ticker");
  // The last part is just "message", although the type is CloudMessages; the cloud_message prefix
  // further down belongs to other entries.
  catalog.add<CloudMessages>("cloud_game.message");
  catalog.add<CloudRemoteLogic>("cloud_game.cloud_remote_logic");
  catalog.add<CloudLocalLogic>("cloud_game.cloud_local_logic");
  catalog.add<CloudInputRpc>("cloud_game.cloud_input_rpc");
  catalog.add<CloudDownloadStateMachine>("cloud_game.cloud_download_statemachine");
  catalog.add<CloudDownloadManager>("cloud_game.cloud_download_manager");
  catalog.add<CloudDownloadRules>("cloud_game.cloud_download_rules");
  catalog.add<CloudDownloadStrategy>("cloud_game.cloud_download_strategy");
  catalog.add<DownloadUtils>("cloud_game.download_utils");
  catalog.add<AssetDownloadDefault>("cloud_game.asset_download_default");
  catalog.add<CloudFreeDataPkg>("cloud_game.cloud_free_data_pkg");
  catalog.add<AssetDownloadOdr>("cloud_game.asset_download_odr");
  // The free_flow names start at their own root, without the cloud_game prefix, although their
  // headers lie under cloud_game.
  catalog.add<VuvodezFreeFlow>("free_flow.vuvodez_free_flow");
  catalog.add<FreeFlowUi>("free_flow.free_flow_ui");
  catalog.add<FreeFlowStat>("free_flow.free_flow_stat");
  // A free function fills these exports, so the Sdk argument stays unnamed and unused.
  catalog.add("free_flow.web_txt_res", [](Sdk&, Exports& exports) { describe_web_txt_res(exports); });
  // The odr names also have their own root. DemandResManager reaches the other three odr entries
  // by type through use<>, so its calls do not spell these strings.
  catalog.add<DemandResManager>("odr.demand_res_manager");
  catalog.add<DemandStat>("odr.demand_stat");
  // OdrSpeedUtil and the OdrStateUtil below share the header odr_meters.h, yet each has its own
  // name and its own state.
  catalog.add<OdrSpeedUtil>("odr.speed_util");
  catalog.add<OdrStateUtil>("odr.state_util");
  // ResStateListener answers to a name with an "abs" prefix and a "ctrl_proxy" ending, so neither
  // the type nor its header can be guessed from the string.
  catalog.add<ResStateListener>("cloud_game.ctrl_proxys.abs_res_download_state_ctrl_proxy");
  catalog.add<CDLC_GAME_LISTENERS>("cloud_game.ctrl_proxys.game_listeners_download_ctrl_proxy");
  catalog.add<CDLC_CloudResModel>("cloud_game.ctrl_proxys.res_model_download_ctrl_proxy");
  catalog.add<ScriptProfile>("cloud_game.debug.profile");
  catalog.add<ChannelAdapter>("cloud_game.cloud_message.channel_adapter");
  catalog.add<PackUtils>("cloud_game.cloud_message.pack_utils");
  // PackUtils serves two names: the class entry above and this one, which is filled by its
  // describe_config function instead.
  catalog.add("cloud_game.cloud_message.pack_config", &PackUtils::describe_config);
  catalog.add<CloudManager>("cloud_game.cloud_manager");
  catalog.add<ProductAdapter>("cloud_game.product_adapter");
  catalog.add<CloudStateManager>("cloud_game.cloud_state_manager");
  // This name and the next two end in "_statemachine", an ending that neither the class names nor
  // the header names carry.
  catalog.add<CloudBizBase>("cloud_game.cloud_biz_base_statemachine");
  catalog.add<CloudConnBiz>("cloud_game.cloud_biz_connect_statemachine");
  catalog.add<CloudDownloadBiz>("cloud_game.cloud_biz_download_statemachine");
  catalog.add<CloudBizStrategy>("cloud_game.biz_strategy.cloud_biz_strategy");
  catalog.add<CloudGameResBiz>("cloud_game.biz_strategy.cloud_game_res_biz");
  catalog.add<CloudPkgResBiz>("cloud_game.biz_strategy.cloud_pkg_res_biz");
  catalog.add<CloudGameFacade>("cloud_game.cloud_game_facade");
  catalog.add<CloudInstallPkgManager>("cloud_game.cloud_install_pkg_manager");
  catalog.add<CloudUi>("cloud_game.cloud_ui");
  // The name places this entry under cloud_ui, while the header cloud_ui_stat.h lies one directory
  // higher.
  catalog.add<CloudUiStat>("cloud_game.cloud_ui.cloud_ui_stat");
  catalog.add<CloudUiWeb>("cloud_game.cloud_ui.cloud_ui_web");
  catalog.add<NormalWebContent>("cloud_game.cloud_ui.cloud_content_normal_web");
  catalog.add<CloudTextWeb>("cloud_game.cloud_ui.cloud_text_web");
  // Each entry of the built-in web text table becomes a constant of its own: a key "title" with
  // value "Play" would be exported as the constant "title" holding "Play". A text added to that
  // table therefore appears here without a change to this loop.
  catalog.add("cloud_game.cloud_ui.cloud_web_text_res", [](Sdk&, Exports& exports) {
    for (const Value::Entry& entry : built_in_web_ui_content().entries()) {
      exports.constant(entry.key.text(), entry.value);
    }
  });
  // The lambda adapts a function that takes just the exports to the two-argument form that the
  // catalog calls.
  catalog.add("cloud_game.cloud_ui.cloud_content_interface",
              [](Sdk&, Exports& exports) { describe_cloud_content_interface(exports); });
  catalog.add<CloudTipsHelper>("cloud_game.cloud_ui.cloud_tips_helper");
  catalog.add<CloudFloater>("cloud_game.cloud_ui.cloud_floater");
  // The native contents are registered without "native" in their names; the web variant is the one
  // that carries a suffix, as in cloud_content_normal_web.
  catalog.add<NormalNativeContent>("cloud_game.cloud_ui.cloud_content_normal");
  catalog.add<InstantNativeContent>("cloud_game.cloud_ui.cloud_content_instant");
  catalog.add<CloudUiNative>("cloud_game.cloud_ui.cloud_ui_native");
  // The normal and instant texts are two separate names, in step with the two native contents
  // above, and each is filled by its own describe function.
  catalog.add("cloud_game.cloud_ui.cloud_text_normal",
              [](Sdk&, Exports& exports) { describe_cloud_text_normal(exports); });
  catalog.add("cloud_game.cloud_ui.cloud_text_instant",
              [](Sdk&, Exports& exports) { describe_cloud_text_instant(exports); });
}

}  // namespace vuvodez
