#include "vuvodez/runtime/package_info.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_record.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/home/kesgames_config.h"

namespace vuvodez {
namespace {

// The package record goes with every request, so what the game puts in must be what JSON carries: a
// function is refused here, where the game hears of it, and not by each later request.
const Value& carried(const Value& value) {
  require(json::encode(value).has_value(), "a value that JSON cannot carry");
  return value;
}

using namespace INFO_KEY;
using namespace PKG_INFO_KEY;

constexpr std::string_view kTag = "base#user_info_manager";
constexpr std::string_view kDataTypeField = "data_type";
constexpr std::string_view kDataField = "data";

void describe_constants(Exports& exports) {
  exports.constant(
      "PKG_INFO_KEY",
      map({VUVODEZ_NAMED(KEY_CLOUD_GAME_MODE), VUVODEZ_NAMED(KEY_CLOUD_GAME_RUN_MODE),
           VUVODEZ_NAMED(KEY_PREDOWNLOAD_GAME_RUN_MODE), VUVODEZ_NAMED(KEY_PKG_GAME_RUN_MODE_TYPE),
           VUVODEZ_NAMED(KEY_INSTANT_MODE), VUVODEZ_NAMED(KEY_INSTALL_REFERRER), VUVODEZ_NAMED(KEY_SKYREL),
           VUVODEZ_NAMED(KEY_CHANNEL_CLOUD_GAME_TAG), VUVODEZ_NAMED(KEY_AB_TEST_TYPE),
           VUVODEZ_NAMED(KEY_SDK_PLUGIN_VERSIONS)}));
  exports.constant("INFO_KEY", map({VUVODEZ_NAMED(KEY_PKG_INFO), VUVODEZ_NAMED(KEY_CLOUD_GAME_INFO),
                                    VUVODEZ_NAMED(KEY_TRACE_ID)}));
  exports.constant("INSTANT_INFO_KEY", map({{"KEY_INSTANT_MODE", "key_instant_mode"},
                                            {"KEY_INSTALL_REFERRER", "key_install_referrer"}}));
  exports.constant("TOPIC", map({{"TOPIC_INFO_CHANGES", topic::TOPIC_INFO_CHANGES}}));
  exports.constant("TOPIC_DATA_KEY", map({{"KEY_DATA_TYPE", kDataTypeField}, {"KEY_DATA", kDataField}}));
  exports.constant("AB_TYPE", map({{"A", "A"}, {"B", "B"}}));
}

}  // namespace

Value PackageInfo::get_pkg_info() {
  const Value record = current_record();
  write_run_modes(record);
  if (!record.has(KEY_SKYREL)) {
    const Value brand = use<KesgamesConfig>().get_orvani_brand();
    use<Log>().debug(kTag, "fill pkg_info skyrel brand:", brand);
    record.set(KEY_SKYREL, brand);
  }
  return record;
}

Value PackageInfo::get_trace_id() {
  if (!replacement_.is_nil()) return replacement_[kTraceIdField];
  if (local_.is_nil()) build_local_record();
  if (!pzdid_field_.get(local_).has_text()) pzdid_field_.set(local_, use<Sysinfo>().pzdid());
  refresh_trace_id();
  return trace_id_field_.get(local_);
}

Value PackageInfo::get_ab_type() {
  if (!replacement_.is_nil()) return replacement_[KEY_AB_TEST_TYPE];
  if (local_.is_nil()) build_local_record();
  if (!ab_type_.empty()) local_.set(KEY_AB_TEST_TYPE, ab_type_);
  return local_[KEY_AB_TEST_TYPE];
}

void PackageInfo::amend_if_built(std::string_view field, const Value& value) {
  const Value record = replacement_.or_if_nil(local_);
  if (!record.is_nil()) record.set(field, value);
}

Value PackageInfo::current_record() {
  if (!replacement_.is_nil()) return replacement_;
  if (local_.is_nil()) build_local_record();
  refresh_local_record();
  return local_;
}

// A device getter may report a statistic, which reads this record: it then sees an empty one, not a
// recursion.
void PackageInfo::build_local_record() {
  local_ = map();
  try {
    local_.update(build_package_record(sdk()));
  } catch (...) {
    local_ = Value();
    throw;
  }
}

void PackageInfo::refresh_local_record() {
  Config& config = use<Config>();
  if (user_agent_.is_nil()) user_agent_ = use<Sysinfo>().get_user_agent();
  local_.set("ua", user_agent_);
  local_.set("product_code", config.get_config(config_key::PRODUCT));
  local_.set("game_lang", config.get_config(config_key::LANG).or_else(""));
  if (!local_["pzdid"].has_text()) local_.set("pzdid", use<Sysinfo>().pzdid());
  refresh_trace_id();
  if (!ab_type_.empty()) local_.set(KEY_AB_TEST_TYPE, ab_type_);
  local_.set("region", config.get_config(config_key::REGION));
}

void PackageInfo::refresh_trace_id() {
  if (!trace_id_.empty()) {
    trace_id_field_.set(local_, trace_id_);
  } else if (!trace_id_field_.get(local_).has_text() && pzdid_field_.get(local_).has_text()) {
    trace_id_field_.set(local_, concat(pzdid_field_.get(local_), "-", sdk().wall_time()));
  }
}

void PackageInfo::write_run_modes(const Value& record) const {
  const Value mode = cloud_info_[KEY_CLOUD_GAME_MODE];
  record.set(KEY_CLOUD_GAME_MODE, mode.has_text() ? mode : use<CloudConfig>().get_cloud_mode());
  record.set(KEY_INSTANT_MODE, instant_mode_.value_or("").empty() ? "normal" : *instant_mode_);
  record.set(KEY_INSTALL_REFERRER, install_referrer_.or_else("none"));
  record.set(KEY_CLOUD_GAME_RUN_MODE,
             mode.truthy() ? cloud_info_[KEY_CLOUD_GAME_RUN_MODE] : MOBILE_RUN_MODE::MODE_NORMAL_GAME);

  const Value predownload_run_mode = predownload_mode_[KEY_PREDOWNLOAD_GAME_RUN_MODE];
  if (!predownload_run_mode.truthy()) return;
  record.set(KEY_CLOUD_GAME_RUN_MODE, predownload_run_mode);
  record.set(KEY_PKG_GAME_RUN_MODE_TYPE, predownload_mode_[KEY_PKG_GAME_RUN_MODE_TYPE]);
}

void PackageInfo::set_pkg_info(const Value& record) {
  if (record.empty()) return use<Log>().debug(kTag, "set_pkg_info failed, for pkg_info is nil");
  replacement_ = carried(record);
  use<Log>().log(record);
  use<Stat>().reset_env_info();
  publish_change(KEY_PKG_INFO, record);
}

void PackageInfo::answer_device_info(Callback cb) {
  const Value record = get_pkg_info();
  cb(map({{KEY_PKG_INFO, record}, {KEY_TRACE_ID, record[kTraceIdField]}}));
  use<Stat>().stat_action("mini_client_receive_device_info_sync", "", true);
}

Value PackageInfo::get_cloud_game_info() {
  if (cloud_info_[KEY_CLOUD_GAME_MODE].truthy()) return cloud_info_;
  if (const Value stored = stored_cloud_info_.get(); !stored.empty()) cloud_info_ = stored;

  CloudConfig& cloud = use<CloudConfig>();
  const std::string_view mode = cloud.get_cloud_mode_name();
  cloud_info_.set(KEY_CLOUD_GAME_MODE, mode);
  if (mode == CLOUD_MODE::CLOUD) {
    cloud_info_.set(KEY_CLOUD_GAME_RUN_MODE, MOBILE_RUN_MODE::MODE_RUN_IN_CLOUD_SIDE);
  } else if (cloud.get_cloud_mode().is_nil()) {
    cloud_info_.set(KEY_CLOUD_GAME_RUN_MODE, MOBILE_RUN_MODE::MODE_NORMAL_GAME);
  }
  return cloud_info_;
}

void PackageInfo::set_cloud_game_info(const Value& info) {
  require(info.is_table() || !info.truthy(), "cloud game info must be a table");
  cloud_info_ = table_or_empty(carried(info));
  if (cloud_info_[KEY_CLOUD_GAME_MODE] == CLOUD_MODE::CLOUD) {
    cloud_info_.set(KEY_CLOUD_GAME_RUN_MODE, MOBILE_RUN_MODE::MODE_RUN_IN_CLOUD_SIDE);
  }
  stored_cloud_info_.set(cloud_info_);
  publish_change(KEY_CLOUD_GAME_INFO, cloud_info_);
}

void PackageInfo::publish_change(std::string_view data_type, const Value& data) const {
  use<Topics>().publish(topic::TOPIC_INFO_CHANGES, map({{kDataTypeField, data_type}, {kDataField, data}}));
}

void PackageInfo::set_instant_mode(std::optional<std::string> mode) {
  instant_mode_ = std::move(mode);
  use<Log>().debug(kTag, "set_instant_mode:", instant_mode_);
}

void PackageInfo::set_predownload_game_mode(const Value& record) { predownload_mode_ = carried(record); }

void PackageInfo::set_install_referrer(const Value& referrer) { install_referrer_ = carried(referrer); }

void PackageInfo::set_channel_cloud_game_tag(const Value& flag) {
  channel_cloud_game_ = carried(flag);
  current_record().set(KEY_CHANNEL_CLOUD_GAME_TAG, flag);
}

void PackageInfo::set_trace_id(const Value& trace_id) {
  if (!trace_id.has_text()) return;
  trace_id_ = trace_id.text();
  use<Log>().debug(kTag, "set_trace_id from outside:", trace_id_);
}

void PackageInfo::describe(Exports& exports) {
  exports.function("get_pkg_info", &PackageInfo::get_pkg_info);
  exports.function("get_user_pkg_info", &PackageInfo::get_user_pkg_info);
  exports.function("set_pkg_info", &PackageInfo::set_pkg_info);
  exports.function("get_device_info_async", get_device_info_async);
  exports.function("get_cloud_game_info", &PackageInfo::get_cloud_game_info);
  exports.function("set_cloud_game_info", &PackageInfo::set_cloud_game_info);
  exports.function("set_predownload_game_mode", &PackageInfo::set_predownload_game_mode);
  exports.function("get_predownload_game_mode", &PackageInfo::get_predownload_game_mode);
  exports.function("set_instant_mode", &PackageInfo::set_instant_mode);
  exports.function("get_instant_mode", &PackageInfo::get_instant_mode);
  exports.function("set_install_referrer", &PackageInfo::set_install_referrer);
  exports.function("get_install_referrer", &PackageInfo::get_install_referrer);
  exports.function("set_channel_cloud_game_tag", &PackageInfo::set_channel_cloud_game_tag);
  exports.function("get_channel_cloud_game_tag", &PackageInfo::get_channel_cloud_game_tag);
  exports.function("set_trace_id", &PackageInfo::set_trace_id);
  exports.function("set_ab_flag", &PackageInfo::set_ab_flag);
  describe_constants(exports);
}

}  // namespace vuvodez
