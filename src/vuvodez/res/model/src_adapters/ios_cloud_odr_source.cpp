/*
 * Turns the tag groups of the cloud configuration into one flat tag list and one total size, then
 * answers from these until they are marked invalid. Both checks call back before they return. The
 * list check runs the update check first when no result is kept, since only that fills the tag
 * list.
 */
#include "vuvodez/res/model/src_adapters/ios_cloud_odr_source.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/res/model/res_src/cloud_retry.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "ios_cloud_odr_source";

}  // namespace

void IosCloudOdrSource::check_res_update(Callback cb) {
  if (res_update_info_["check_update_result"].is_true()) {
    cb(true, res_update_info_);
    return;
  }
  const Value config = sdk_.use<CloudConfig>().ODRConfig;
  if (!config.is_table()) {
    res_update_info_.set("check_update_result", false);
    cb(false, CLOUD_GAME_ERROR_CODES::CLOUD_CONFIG_DOWNLOAD_URL_INVALID, "_down_file_url_empty error");
    return;
  }
  // A fresh list for each walk, so a list already handed out does not grow.
  const Value tags = list();
  double total = 0;
  for (const Value& group : config.items()) {
    for (const Value& item : table_or_empty(group).items()) {
      // A tag is a text; an item named otherwise could never load and would hold the download for ever.
      if (!item[ODR_TAG_CONFIG_KEYS::NAME].has_text()) {
        sdk_.use<Log>().warn(kTag, "tag item skipped, it names no tag: ", item);
        continue;
      }
      tags.push(item[ODR_TAG_CONFIG_KEYS::NAME]);
      // The total covers just the tags in the list: accepted items with cloud sizes 100 and 50
      // give 150, and a skipped item adds nothing.
      total += cloud_size(item[ODR_TAG_CONFIG_KEYS::SIZE]);
    }
  }
  res_tag_list_ = tags;
  res_update_info_.set("total_size", total);
  res_update_info_.set("check_update_result", true);
  cb(true, res_update_info_);
}

void IosCloudOdrSource::check_update_file_list(Callback cb) {
  if (res_tag_list_.is_table() && res_update_info_["check_update_result"].is_true()) {
    cb(true, res_tag_list_, res_update_info_);
    return;
  }
  // Here code and message have meaning only on failure; on success the second value is the update
  // record, which is read from the member instead.
  check_res_update([this, cb](bool succ, const Value& code, const Value& message) {
    if (!succ) {
      cb(false, code, message);
      return;
    }
    cb(true, res_tag_list_, res_update_info_);
  });
}

// The flag alone would force a new walk; clearing the list and the total keeps old values from
// being read meanwhile through the live record.
void IosCloudOdrSource::mark_update_res_invalid() {
  res_update_info_.set("check_update_result", false);
  res_update_info_.set("total_size", 0);
  res_tag_list_ = Value();
}

}  // namespace vuvodez
