// The string-table keys of the native cloud dialogs, by dialog: `cloud_text_normal` and `cloud_text_instant`.
#include "vuvodez/cloud_game/cloud_ui/cloud_content_native.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

// The values are string keys, not the words shown. "text" names the body and "btn" lists the
// buttons, whose order matters to a reader that picks them by position.
void describe_cloud_text_normal(Exports& exports) {
  // The spelled-out parameter type lets a braced list of literals become `Value`s and reach
  // `list()` as one argument.
  const auto texts = [](std::initializer_list<Value> keys) { return list(keys); };
  // This entry and `RetryConnect` have no "btn", so a reader must not expect a button list in
  // every entry.
  exports.constant("DownloadProgress", map({{"text", "cloud_mode_download_progress"}}));
  exports.constant("RetryConnect", map({{"text", "cloud_mode_retry_connect"}}));
  exports.constant("OutOfDiskSpace",
                   map({{"text", "cloud_out_of_dist_space"}, {"btn", texts({"cloud_btn_retry"})}}));
  // "btn_one" repeats the first key of "btn" for a dialog without the refusing button; a change to
  // that key belongs in both lists.
  exports.constant("NetworkSwitch", map({{"text", "cloud_network_switch_to_mobile"},
                                         {"btn", texts({"cloud_go_on_download", "cloud_refuse_exit"})},
                                         {"btn_one", texts({"cloud_go_on_download"})}}));
  // There is no plain "text" here: the reader picks the wifi or the mobile key, each with a second
  // "_ex1" text.
  exports.constant("FlashScreen", map({{"text_wifi", "cloud_text_wifi"},
                                       {"text_wifi_ex1", "cloud_text_wifi_ex1"},
                                       {"text_mobile", "cloud_text_mobile"},
                                       {"text_mobile_ex1", "cloud_text_mobile_ex1"}}));
  exports.constant("FinishAssetsDownload",
                   map({{"text", "cloud_mode_finish_assets_download"},
                        {"btn", texts({"cloud_mode_more_experience", "cloud_mode_re_login"})}}));
  exports.constant(
      "CloudPlayTimeoutWhenFinishDown",
      map({{"text", "cloud_mode_time_out_with_finish_download"}, {"btn", texts({"cloud_mode_re_login"})}}));
  exports.constant(
      "StopCloudPlayByServerWhenFinishDownAsset",
      map({{"text", "cloud_mode_stop_cloud_play_download"}, {"btn", texts({"cloud_mode_re_login"})}}));
  exports.constant("StopCloudPlayByServer", map({{"text", "cloud_mode_stop_cloud_by_server"},
                                                 {"btn", texts({"cloud_mode_stop_download"})}}));
  exports.constant("NetworkError",
                   map({{"text", "cloud_mode_net_error_tips"}, {"btn", texts({"cloud_mode_exit"})}}));
  // Shares its body key with `NetworkError`, also in the instant table, so rewording that string
  // changes all four dialogs; only the buttons tell them apart.
  exports.constant("NetworkErrorRetry",
                   map({{"text", "cloud_mode_net_error_tips"},
                        {"btn", texts({"cloud_mode_exit_restart", "cloud_btn_retry"})}}));
  exports.constant("CloudError",
                   map({{"text", "cloud_mode_cloud_error"},
                        {"btn", texts({"cloud_mode_stop_download", "cloud_mode_reconnect_game"})}}));
  exports.constant("CloudErrorWithoutDownload",
                   map({{"text", "cloud_mode_error_without_download"}, {"btn", texts({"cloud_mode_exit"})}}));
  // Differs from `CloudErrorWithoutDownload` in both body and button: it offers a reconnect where
  // the other offers the exit.
  exports.constant("CloudErrorWithoutDownloadIOS", map({{"text", "cloud_mode_error_without_download_ios"},
                                                        {"btn", texts({"cloud_mode_reconnect_game"})}}));
  exports.constant("CloudErrorReconnect",
                   map({{"text", "cloud_mode_error_reconnect"},
                        {"btn", texts({"cloud_mode_exit", "cloud_mode_reconnect_game"})}}));
  // The second text is under "text_ext1", not the "_ex1" ending used by `FlashScreen`; lookups
  // need the exact spelling.
  exports.constant("CloudUpdating",
                   map({{"text", "cloud_res_updating"},
                        {"text_ext1", "cloud_res_updating_ext1"},
                        {"btn", texts({"cloud_mode_stop_download_exit", "cloud_connect_with_remote"})}}));
}

// The constant names here all exist in the normal table too, but not the reverse: `CloudUpdating`
// or `OutOfDiskSpace`, for example, have no instant entry, so code that works with either table
// can rely only on the names below.
void describe_cloud_text_instant(Exports& exports) {
  const auto texts = [](std::initializer_list<Value> keys) { return list(keys); };
  // Unlike the normal entry, this one has no "_ex1" texts.
  exports.constant("FlashScreen",
                   map({{"text_wifi", "instant_text_wifi"}, {"text_mobile", "instant_text_mobile"}}));
  exports.constant("CloudError", map({{"text", "instant_cloud_error"},
                                      {"btn", texts({"instant_install_now", "cloud_mode_reconnect_game"})}}));
  exports.constant("NetworkSwitch", map({{"text", "instant_network_switch_to_mobile"},
                                         {"btn", texts({"instant_btn_go_on_game", "instant_refuse_exit"})},
                                         {"btn_one", texts({"instant_btn_go_on_game"})}}));
  // Two buttons here against one in the normal table, so the position of a button does not mean
  // the same in both.
  exports.constant("StopCloudPlayByServer",
                   map({{"text", "instant_stop_cloud_by_server"},
                        {"btn", texts({"instant_stop_game", "instant_install_now"})}}));
  // The body key is the normal table's, but the single button is the exit-and-restart one instead
  // of the plain exit.
  exports.constant("NetworkError",
                   map({{"text", "cloud_mode_net_error_tips"}, {"btn", texts({"cloud_mode_exit_restart"})}}));
  exports.constant("NetworkErrorRetry",
                   map({{"text", "cloud_mode_net_error_tips"},
                        {"btn", texts({"cloud_mode_exit_restart", "cloud_btn_retry"})}}));
}

}  // namespace vuvodez
