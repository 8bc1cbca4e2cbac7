/*
 * Fetches the cloud configuration first and the file list second, and keeps both answers for later
 * calls. The file list path runs check_res_update, then request_file_list, which hands the result
 * to the waiting callbacks. The update record carries the state between the two: its flag marks a
 * finished configuration check, and its total is first the configured size, then the size that
 * came with the list. mark_update_res_invalid resets both stages, so the next call asks again.
 */
#include "vuvodez/res/model/src_adapters/android_cloud_cn_oss_source.h"

#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/res_src/cloud_retry.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "AndroidCloudResSource";

std::string text_or_nil(const Value& value) { return value.is_nil() ? "nil" : to_text(value); }

}  // namespace

void describe_android_cloud_source(Sdk&, Exports& exports) {
  exports.constant("FILE_LIST_CHECK_STATE", map({{"UNDEFINED", FILE_LIST_CHECK_STATE::UNDEFINED},
                                                 {"CHECKING", FILE_LIST_CHECK_STATE::CHECKING},
                                                 {"CHECK_FINISHED", FILE_LIST_CHECK_STATE::CHECK_FINISHED}}));
}

void AndroidCloudResSource::check_res_update(Callback cb, const Value&) {
  // A finished check answers from the record without a new request. The comma with void() drops
  // what cb returns, so that the return can stand in a void function.
  if (res_update_info_["check_update_result"].is_true()) return cb(true, res_update_info_), void();
  use<CloudAdapter>().request_cloud_server_config([this, cb](Args answer) {
    if (!answer[0].truthy()) {
      use<Log>().warn(kTag, "request cloud server config failed, code: ", answer[1], ", msg: ", answer[2]);
      // The flag stays false after a failure, so the next call requests the configuration again.
      res_update_info_.set("check_update_result", false);
      return cb(false, answer[1], answer[2]), void();
    }
    res_update_info_.set("check_update_result", true);
    const Value size = use<CloudAdapter>().get_config_game_res_info()["size_bytes"];
    res_update_info_.set("total_size", cloud_size(size));
    cb(true, res_update_info_);
  });
}

void AndroidCloudResSource::check_update_file_list(const Value&, const Value&, const Value&, Callback cb) {
  check_res_update(
      [this, cb](Args answer) {
        // A failed configuration check ends here with its own code and message, and no list is
        // requested.
        if (!answer[0].truthy()) return cb(false, answer[1], answer[2]), void();
        request_file_list(cb);
      },
      {});
}

void AndroidCloudResSource::request_file_list(Callback cb) {
  if (check_file_list_state_ == FILE_LIST_CHECK_STATE::CHECK_FINISHED) {
    return cb(true, res_file_list_, res_update_info_), void();
  }
  // Only the call for which add answers true goes on to start the download; the others return and
  // are answered with it.
  if (!check_file_list_listeners_.add(cb)) return;
  check_file_list_state_ = FILE_LIST_CHECK_STATE::CHECKING;
  if (use<CloudConfig>().REMOTE_URLS.empty()) {
    check_file_list_state_ = FILE_LIST_CHECK_STATE::UNDEFINED;
    return check_file_list_listeners_.answer(
        {false, CLOUD_GAME_ERROR_CODES::CLOUD_CONFIG_DOWNLOAD_URL_INVALID, "_down_file_url_empty error"});
  }
  use<AssetDownloadDefault>().get_file_list(
      [this](const Value& file_list, const Value& total_size) {
        // State, list and total are stored before the listeners run, so a listener that asks again
        // from inside its callback gets the finished list at once.
        check_file_list_state_ = FILE_LIST_CHECK_STATE::CHECK_FINISHED;
        res_file_list_ = file_list;
        res_update_info_.set("total_size", total_size);
        check_file_list_listeners_.answer({true, file_list, res_update_info_});
        use<CloudStat>().stat_action("cloud_get_file_list", to_text(total_size), true);
      },
      [this](const Value& code, const Value& message) {
        check_file_list_state_ = FILE_LIST_CHECK_STATE::UNDEFINED;
        // Listeners get one fixed error code, and the downloader's own code survives only in this
        // text: code "E1" without a message gives "E1-nil".
        const std::string text = text_or_nil(code) + "-" + text_or_nil(message);
        check_file_list_listeners_.answer({false, CLOUD_GAME_ERROR_CODES::PREPARE_CONFIG_FAILED, text});
        use<CloudStat>().stat_action("cloud_get_file_list", text, false);
      });
}

// The arguments are ignored, as there is one resource here. The update record is changed in place
// rather than replaced, so that those who share it see the reset.
void AndroidCloudResSource::mark_update_res_invalid(const Value&, const Value&, const Value&, const Value&) {
  res_file_list_ = map();
  check_file_list_state_ = FILE_LIST_CHECK_STATE::UNDEFINED;
  res_update_info_.set("check_update_result", false);
  res_update_info_.set("total_size", 0);
}

}  // namespace vuvodez
