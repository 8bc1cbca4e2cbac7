#include "vuvodez/res/ui/download_presenter.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/push/progress_notifications.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kSpeedText = "${speed} KB/s";
constexpr std::string_view kSizeText = "${downloading_size_in_mega}/${total_size_in_mega}M";
constexpr std::string_view kStopServiceAction = "ACTION_STOP_SERVICE";
constexpr std::string_view kStopServiceIcon = "epn_stop_service";
constexpr int kNotifyId = NOTIFY_ID_SDK_INNER::NOTIFY_ID_FOREGROUND_SERVICE;

struct Texts {
  std::string downloading, downloading_static, finish_title, finish_desc;
};

Texts texts_of(const UiStrings& strings) {
  return {strings.getString("noti_downloading_title", "游戏资源下载中：${progress}%"),
          strings.getString("noti_downloading_static_title", "游戏资源下载中"),
          strings.getString("noti_download_finish_title", "游戏资源下载完成"),
          strings.getString("noti_download_finish_desc", "请点击切换游戏完整版本体验~")};
}

std::string one_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string mega(const Value& bytes) { return one_decimal(bytes.number_or(0) / 1024 / 1024); }

std::string sizes_text(const Value& record) {
  return replace_all(replace_all(kSizeText, "${downloading_size_in_mega}", mega(record["downloading_size"])),
                     "${total_size_in_mega}", mega(record["total_size"]));
}

}  // namespace

void DownloadUiInterface::present_download_progress(const Value&) {
  fail("present_download_progress not implements");
}

void AndroidNotifPresenter::present_download_progress(const Value& present_progress_info) {
  if (present_progress_info["state"] == "complete") {
    present_download_complete(present_progress_info);
    use<ProgressNotifications>().stop_notification_service_foreground();
    return;
  }
  present_downloading(present_progress_info);
}

void AndroidNotifPresenter::present_download_complete(const Value& present_progress_info) {
  const Texts texts = texts_of(use<UiStrings>());
  const Value task_info = map({{"title", texts.finish_title},
                               {"left_text", texts.finish_desc},
                               {"right_text", ""},
                               {"task_status", 1},
                               {"task_id", kNotifyId},
                               {"task_status_icon", ""},
                               {"progress", present_progress_info["progress"].integer_or(0)},
                               {"progress_visibility", false}});
  use<ProgressNotifications>().update_foreground_service_notification(task_info, map(),
                                                                      /*force_notify=*/true);
}

void AndroidNotifPresenter::present_downloading(const Value& present_progress_info) {
  const int64_t progress = present_progress_info["progress"].integer_or(0);
  const std::string speed =
      replace_all(kSpeedText, "${speed}", one_decimal(present_progress_info["speed"].number_or(0)));
  const std::string title =
      replace_all(texts_of(use<UiStrings>()).downloading, "${progress}", to_text(progress));
  if (last_logged_progress_ != progress) {
    last_logged_progress_ = progress;
    use<Log>().plain("present_download_progress:", progress,
                     ", downloading_size:", mega(present_progress_info["downloading_size"]),
                     ", total_size:", mega(present_progress_info["total_size"]));
  }
  const Value task_info = map({{"title", title},
                               {"left_text", speed},
                               {"right_text", sizes_text(present_progress_info)},
                               {"task_status", 1},
                               {"task_action", kStopServiceAction},
                               {"task_id", kNotifyId},
                               {"task_status_icon", kStopServiceIcon},
                               {"progress", progress}});
  use<ProgressNotifications>().update_foreground_service_notification(task_info, map(),
                                                                      /*force_notify=*/false);
}

void AndroidNotifPresenter::setup_passive_mode_progress_presenter_info(const Value& progress_info,
                                                                       const Value& downloading_list_info,
                                                                       const Value& opts) {
  const Texts texts = texts_of(use<UiStrings>());
  const Value record = map(
      {{"progress_info", progress_info},
       {"present_info", map({{"task_id", kNotifyId},
                             {"title_txt_static", texts.downloading_static},
                             {"title_txt_placeholder", texts.downloading},
                             {"left_txt_placeholder", kSpeedText},
                             {"right_txt_placeholder", kSizeText},
                             {"complete_title_txt_placeholder", texts.finish_title},
                             {"complete_left_txt_placeholder", texts.finish_desc},
                             {"complete_right_txt_placeholder", ""}})},
       {"present_info_data", map({{"progress", progress_info["progress"].or_else(0)},
                                  {"speed", progress_info["speed"].or_else(0)},
                                  {"downloading_size_in_mega", mega(progress_info["downloading_size"])},
                                  {"total_size_in_mega", mega(progress_info["total_size"])}})},
       {"present_info_convert",
        map({{"downloading_size_in_mega", map({{"origin_key", "downloading_size"}, {"target_unit", "mega"}})},
             {"total_size_in_mega", map({{"origin_key", "total_size"}, {"target_unit", "mega"}})}})},
       {"downloading_list_info", downloading_list_info},
       {"opts", opts}});
  use<ProgressNotifications>().setup_passive_mode_progress_presenter_info(record);
}

void AndroidNotifPresenter::describe(Exports& exports) {
  exports.constant("NOTIFICATION_ACTION", map({{"ACTION_STOP_SERVICE", kStopServiceAction}}));
  exports.function("present_download_progress", &AndroidNotifPresenter::present_download_progress);
  exports.function("present_download_complete", &AndroidNotifPresenter::present_download_complete);
  exports.function("present_downloading", &AndroidNotifPresenter::present_downloading);
  exports.function("setup_passive_mode_progress_presenter_info",
                   &AndroidNotifPresenter::setup_passive_mode_progress_presenter_info);
}

}  // namespace vuvodez
