// The built-in web UI content: the words and buttons of every cloud dialog and tip, for when the
// configuration centre delivers none.
#include "vuvodez/cloud_game/cloud_ui/cloud_text_web.h"

#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"

namespace vuvodez {
namespace {

// One list serves both play modes; the trial list is a copy of it.
constexpr std::string_view kDialogInfos = R"json([
{"scene":"splash_wifi","title":"提示","message":"开始体验云游戏。\n您当前处于WIFI网络，已自动设置高清画质和流畅度。该体验非最终效果，下载后游戏体验更佳。\n\n体验过程中会下载约${remainBytes}M资源，祝您游戏愉快。","btns":[{"text":"同意并试玩","type":"primary","index":"1"},{"text":"拒绝并退出","type":"normal","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"WIFI闪屏"},
{"scene":"splash_4g_1","title":"您当前处于移动网络中","message":"体验云游戏，可快速了解游戏内容。\n已为您自动设置合适画质和流畅度，降低流量消耗。\n试玩每分钟消耗约10M流量，下载消耗约${remainBytes}M流量","btns":[{"text":"试玩${remainPurePlayTimeMin}分钟，连接wifi时自动下载","type":"primary","index":"1"},{"text":"继续下载","type":"normal","index":"2"},{"text":"拒绝并退出","type":"normal","index":"3"}],"canClose":false,"refreshIntervalMills":-1,"desc":"4G闪屏，有剩余试玩时间"},
{"scene":"splash_4g_2","title":"您当前处于移动网络中","message":"继续下载预计会消耗（${remainBytes}M）流量","btns":[{"text":"继续下载","type":"primary","index":"1"},{"text":"拒绝并退出","type":"normal","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"4G闪屏，无剩余试玩时间"},
{"scene":"cloud_connect_failed","title":"提示","message":"云游戏连接失败，请更换网络后再次尝试","btns":[{"text":"下载完整版","type":"primary","index":"1"},{"text":"退出","type":"normal","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"连接失败，未下载"},
{"scene":"cloud_connect_failed_with_downloading","title":"提示","message":"云游戏连接失败，正在下载完整版资源${stubRecvTotalBytes}，下载完即可进行游戏","btns":[{"text":"重连游戏","type":"primary","index":"1"},{"text":"退出","type":"normal","index":"2"}],"canClose":false,"refreshIntervalMills":1000,"desc":"连接失败，下载中"},
{"scene":"cloud_connect_failed_and_exit","title":"提示","message":"云游戏连接失败，即将退出游戏","btns":[{"text":"退出","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"连接失败并退出"},
{"scene":"cloud_connect_failed_with_pkg_installed","title":"提示","message":"云游戏连接失败，完整版游戏已安装，可直接打开完整版游戏","btns":[{"text":"打开完整版","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"连接失败，完整版已安装"},
{"scene":"cloud_connect_failed_with_no_network","title":"提示","message":"网络连接已断开，请检查网络后重试","btns":[{"text":"重试","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"连接失败，无网络"},
{"scene":"cloud_connect_failed_with_unknown_reason","title":"提示","message":"游戏连接异常，请重连游戏","btns":[{"text":"重连游戏","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"连接失败，原因未知"},
{"scene":"memory_space_lower_1","title":"提示","message":"体验过程中需要下载约${remainBytes}M资源，当前存储空间不足，请清理后重试","btns":[{"text":"重试","type":"primary","index":"retry"}],"canClose":false,"refreshIntervalMills":-1,"desc":"存储空间不足"},
{"scene":"memory_space_lower_2","title":"提示","message":"当前存储空间不足，请清理后重新打开游戏","btns":[],"canClose":false,"refreshIntervalMills":-1,"desc":"存储空间不足，无重试"},
{"scene":"download_finish_1","title":"提示","message":"完整版资源已下载完成，重新登录即可享受更稳定优质的游戏体验","btns":[{"text":"重新登录","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"下载完成，进入本地游戏"},
{"scene":"download_finish_2","title":"提示","message":"完整版资源已下载完成，重新登录即可享受更稳定优质的游戏体验","btns":[{"text":"重新登录","type":"primary","index":"1"},{"text":"继续云游戏","type":"normal","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"下载完成，可继续云游戏"},
{"scene":"exper_time_over","title":"提示","message":"今日云游戏时长已用完，感谢您的支持","btns":[{"text":"退出","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"体验时间结束"},
{"scene":"exper_time_over_with_download_finish","title":"提示","message":"云游戏体验时间已结束，完整版资源已下载完成，30秒后将自动进入完整版游戏","btns":[{"text":"重新登录","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"体验时间结束，下载完成"},
{"scene":"more_exper_over","title":"提示","message":"云游戏体验时间已结束，完整版资源已下载完成，重新登录即可享受更多游戏功能","btns":[{"text":"重新登录","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":-1,"desc":"继续体验结束"},
{"scene":"network_error","title":"提示","message":"网络连接失败，请确保网络连接顺畅","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"关闭","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"网络错误"},
{"scene":"network_error_retry","title":"提示","message":"网络连接失败，请确保网络连接顺畅","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"重试","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"网络错误，可重试"},
{"scene":"network_weak","title":"","message":"当前网络较差，可能影响游戏体验","btns":[],"canClose":false,"refreshIntervalMills":-1,"desc":"弱网提示"},
{"scene":"mobile_network_tips","title":"您当前处于移动网络中","message":"继续下载预计会消耗（${remainBytes}M）流量","btns":[],"canClose":false,"refreshIntervalMills":-1,"desc":"移动网络提示"},
{"scene":"resource_update_tips_1","title":"提示","message":"检测到游戏资源有更新，更新完成后即可开启游戏之旅~\n${stubRecvTotalBytes}(已下载${downloadProgress}%)","btns":[{"text":"停止下载并退出","type":"normal","index":"1"}],"canClose":false,"refreshIntervalMills":1000,"desc":"资源更新"},
{"scene":"resource_update_tips_2","title":"提示","message":"检测到游戏资源有更新，可在更新的同时体验云游戏~\n${stubRecvTotalBytes}(已下载${downloadProgress}%)","btns":[{"text":"停止下载并退出","type":"normal","index":"1"},{"text":"体验云游戏","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":1000,"desc":"资源更新，可云游戏"},
{"scene":"update_download_finish_1","title":"提示","message":"游戏资源已更新完成","btns":[],"canClose":false,"refreshIntervalMills":-1,"desc":"更新完成"},
{"scene":"update_download_finish_2","title":"提示","message":"游戏资源已更新完成，重新登录即可体验","btns":[],"canClose":false,"refreshIntervalMills":-1,"desc":"更新完成，重新登录"},
{"scene":"free_exper_time_over","title":"提示","message":"免费试玩时间已结束，继续下载预计会消耗（${remainBytes}M）流量","btns":[{"text":"继续下载","type":"primary","index":"1"},{"text":"退出","type":"normal","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"免费体验结束"},
{"scene":"download_exper_time_over","title":"提示","message":"云游戏体验时间已结束，完整版资源正在下载${stubRecvTotalBytes}，下载完成后即可进入游戏","btns":[{"text":"退出","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":1000,"desc":"体验结束，下载中"},
{"scene":"download_exper_time_over_counting","title":"提示","message":"云游戏体验时间已结束，完整版资源正在下载${stubRecvTotalBytes}，预计剩余${remainDownloadTime}秒","btns":[{"text":"退出","type":"primary","index":"1"}],"canClose":false,"refreshIntervalMills":1000,"desc":"体验结束，下载中，倒计时"},
{"scene":"exper_time_coming","title":"提示","message":"云游戏体验时间还剩10分钟","btns":[{"text":"我知道了","type":"primary","index":"ok"}],"canClose":false,"refreshIntervalMills":-1,"desc":"体验时间即将结束"},
{"scene":"exper_time_coming_tips_2","title":"","message":"云游戏体验时间还剩5分钟","btns":[{"text":"我知道了","type":"primary","index":"ok"}],"type":"tips","canClose":true,"displayTime":5,"desc":"体验时间即将结束提示"},
{"scene":"game_res_checking","title":"","message":"正在进行资源检查...","btns":[],"canClose":false,"refreshIntervalMills":-1,"desc":"资源检查"},
{"scene":"download_complete","title":"","message":"完整版已下载完成，立即进入完整版游戏","btns":[{"text":"立即进入","type":"primary","index":"1"}],"type":"tips","canClose":false,"displayTime":10,"desc":"下载完成提示"},
{"scene":"play_time_over","title":"","message":"云游戏时长已用完，${countDown}秒后将退出云游戏","btns":[{"text":"立即进入","type":"primary","index":"1"}],"type":"tips","canClose":false,"displayTime":45,"desc":"游戏时长结束"},
{"scene":"play_time_over_with_download_finish","title":"","message":"完整版已下载完成，${countDown}秒后将自动进入完整版游戏","btns":[{"text":"立即进入","type":"primary","index":"1"}],"type":"tips","canClose":false,"displayTime":30,"desc":"游戏时长结束，下载完成"},
{"scene":"play_time_over_selfstart","title":"","message":"云游戏时长已用完，${countDown}秒后将进入本地游戏","btns":[{"text":"立即进入","type":"primary","index":"1"}],"type":"tips","canClose":false,"displayTime":45,"desc":"游戏时长结束，微端"},
{"scene":"network_quality_low","title":"","message":"当前网络较差，建议切换网络","btns":[],"type":"tips","canClose":false,"displayTime":3,"desc":"网络质量差"},
{"scene":"bluetooth_close_tips","title":"","message":"网络波动，建议关闭蓝牙以获得更流畅的体验","btns":[],"type":"tips","canClose":false,"displayTime":3,"desc":"关闭蓝牙提示"},
{"scene":"not_wifi_remain","title":"","message":"您当前未连接WIFI，请注意流量消耗","btns":[],"type":"tips","canClose":false,"displayTime":3,"desc":"非WIFI提醒"},
{"scene":"free_cg_tips","title":"","message":"本次云游戏免流量","btns":[],"type":"tips","canClose":false,"displayTime":3,"desc":"免流提示"},
{"scene":"connect_fail_tips","title":"","message":"云游戏连接失败，正在重试","btns":[],"type":"tips","canClose":false,"displayTime":3,"desc":"连接失败提示"},
{"scene":"exit_confirm","title":"提示","message":"确定要退出云游戏吗？","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"继续游戏","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"退出确认"},
{"scene":"exit_confirm_with_download_finish","title":"提示","message":"完整版已下载完成，确定要退出云游戏吗？","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"进入完整版","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"退出确认，下载完成"},
{"scene":"on_cg_error","title":"提示","message":"游戏连接异常，请重连游戏","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"重连游戏","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"云游戏异常"},
{"scene":"on_cg_error_kick_out","title":"提示","message":"您的账号已在其他设备登录","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"重连游戏","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"云游戏被踢出"},
{"scene":"start_download_wifi_tips","title":"","message":"已开始在WIFI下载完整版资源","btns":[],"type":"tips","canClose":false,"displayTime":5,"desc":"开始下载，WIFI"},
{"scene":"pkg_install_complete","title":"提示","message":"完整版游戏已安装完成","btns":[{"text":"继续云游戏","type":"normal","index":"1"},{"text":"打开完整版","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"完整版安装完成"},
{"scene":"pkg_install_complete_without_connect","title":"提示","message":"完整版游戏已安装完成","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"打开完整版","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"完整版安装完成，未连接"},
{"scene":"pkg_installed_tips","title":"","message":"完整版游戏已准备好","btns":[{"text":"打开","type":"primary","index":"1"}],"type":"tips","canClose":true,"displayTime":10,"desc":"完整版已安装提示"},
{"scene":"time_end_with_installed","title":"提示","message":"云游戏体验时间已结束，完整版游戏已安装","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"打开完整版","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"体验结束，已安装"},
{"scene":"time_end_with_not_installed","title":"提示","message":"云游戏体验时间已结束，下载完整版可继续游戏","btns":[{"text":"退出","type":"normal","index":"1"},{"text":"下载完整版","type":"primary","index":"2"}],"canClose":false,"refreshIntervalMills":-1,"desc":"体验结束，未安装"},
{"scene":"time_coming_with_installed_tips","title":"","message":"云游戏体验时间即将结束，完整版游戏已安装","btns":[{"text":"打开","type":"primary","index":"1"}],"type":"tips","canClose":true,"displayTime":10,"desc":"体验即将结束，已安装"},
{"scene":"time_coming_with_not_installed_tips","title":"","message":"云游戏体验时间即将结束，下载完整版可继续游戏","btns":[{"text":"下载","type":"primary","index":"1"}],"type":"tips","canClose":true,"displayTime":10,"desc":"体验即将结束，未安装"},
{"scene":"start_download_mobile_tips","message":"正在使用流量下载，请注意消耗","type":"tips","canClose":false,"displayTime":5}
])json";

}  // namespace

// Builds the whole set anew at each call and keeps nothing between calls. The text is decoded
// once, the tips are picked out of the decoded list, and the parts are then joined under the keys
// of a content set. Picking a tip does not take it out of the dialogs: a tip record ends up in
// dialog_infos, in dialog_infos_try_play and in tips_infos, as three separate copies. To change a
// word or a button, edit the record in kDialogInfos, and all the lists follow.
Value built_in_web_ui_content() {
  // The text is a raw literal, so each \n in a message reaches the decoder as a JSON escape and
  // becomes a line break there. Decoding leaves placeholders such as ${remainBytes} as plain text,
  // to be filled in later. The compiler does not check the JSON, so a missing comma shows only at
  // run time. Records whose message holds ${stubRecvTotalBytes} have a refreshIntervalMills of
  // 1000 and the other dialogs have -1; follow this when adding one. Button indexes are strings,
  // mostly "1" and "2" but also "ok" and "retry", so compare them as text.
  const Value dialogs = json::decode(kDialogInfos);
  // Starts as an empty list and not as null, so tips_infos is present in the result even when no
  // record matches. The const fixes only which list the name stands for: push still adds to it, so
  // do not read const here as a promise that the contents stay the same.
  const Value tips = list();
  // The records form the outer loop, so the tips keep the order they have in kDialogInfos,
  // whatever the order of TIPS_SCENES. If both scenes are listed there, exper_time_coming_tips_2
  // comes before download_complete, because its record stands earlier in the text. Swapping the
  // two loops would order the tips by TIPS_SCENES instead. The loop only reads the decoded
  // records, so the dialogs are still as decoded when they are put into the result below.
  for (const Value& entry : dialogs.items()) {
    // TIPS_SCENES decides what counts as a tip here; the record's own "type":"tips" is not looked
    // at. A new tip therefore needs both its record and its scene in that list, or it stays among
    // the dialogs only. A listed scene without a record adds nothing and gives no sign of it. The
    // loop does not stop at a match, so a scene listed twice would put its record into tips_infos
    // twice; keep the scenes in the list distinct.
    for (const std::string_view scene : CloudTextWeb::TIPS_SCENES) {
      // The whole scene must match: "exper_time_coming" does not pick up the record
      // "exper_time_coming_tips_2". Part of a name proves nothing either, since
      // mobile_network_tips and resource_update_tips_1 carry no tips type in their records. The
      // deep copy also covers the nested btns list, so a later change to a tip's button text
      // leaves the record of the same scene in dialog_infos as it was. Pushing the entry itself
      // could leave both lists sharing one record.
      if (entry["scene"] == scene) tips.push(deep_copy(entry));
    }
  }
  // dialogs goes in as it is, since nothing here uses it afterwards, while the trial list gets a
  // deep copy. Without that copy both keys could name one list, and a change made for trial play,
  // say to the splash_wifi buttons, would show up in normal play too. The copy has to be deep
  // because the records are maps that hold lists of button maps in turn. The two lists start out
  // equal; a record that should differ between the modes has to be changed in one of them after
  // this point.
  return map({{"version", 1.0},
              {"ext", map({{"ab_flag", "A"}})},
              {"dialog_infos", dialogs},
              {"dialog_infos_try_play", deep_copy(dialogs)},
              {"tips_infos", tips}});
}

}  // namespace vuvodez
