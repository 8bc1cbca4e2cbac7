#include "vuvodez/cloud_game/cloud_api.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

// TODO(cloud_game): the two streaming variants; until they stand every request fails.
class UnbuiltCloudApi final : public CloudApi {
 public:
  using CloudApi::CloudApi;
  double get_min_download_speed() override { return CloudConfig::DEFAULT_MIN_DOWN_SPEED; }
};

constexpr std::string_view kUnbuilt = "the cloud API is not built";

}  // namespace

std::unique_ptr<CloudApi> CloudApi::create(Sdk& sdk) { return std::make_unique<UnbuiltCloudApi>(sdk); }

Value CloudApi::meta(std::string_view key) { return use<CloudConfig>().get_cloud_meta_config()[key]; }

void CloudApi::init(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::start_game(const Value& remote_config, Callback cb, const Value& ex_params) {
  cb(false, -1, kUnbuilt);
}
void CloudApi::stop_game(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::send_msg(const Value& message, Callback cb, const Value& msg_id) { cb(false, -1, kUnbuilt); }
void CloudApi::request_cloud_config(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::request_cloud_static_config(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::observer_cloud_static_config_refresh(Callback cb) {}
Value CloudApi::get_cloud_static_config() { return {}; }
void CloudApi::request_cloud_service(std::string_view service, const Value& params, Callback cb) {
  cb(false, -1, kUnbuilt);
}
Value CloudApi::get_cloud_mode() { return meta(CONFIG_KEYS::CLOUD_GAME_MODE); }
std::string CloudApi::get_cloud_env() { return "release"; }
std::string CloudApi::get_sdk_server_env() { return "release"; }
void CloudApi::_init_cloud_native(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::_request_cloud_res(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::_request_cloud_config(Callback cb) { cb(false, -1, kUnbuilt); }
void CloudApi::_get_schedule_start_params(Callback cb) { cb(false, -1, kUnbuilt); }

CloudApis::~CloudApis() = default;

CloudApi& CloudApis::get() {
  if (!api_) api_ = CloudApi::create(sdk());
  return *api_;
}

void CloudApis::describe(Exports& exports) {
  exports.constant("CLOUD_SDK_NAMES", map({{"KESGAME_CLOUD_GAME", CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME},
                                           {"KESYUN_CLOUD_GAME", CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME}}));
  exports.constant("START_MODE", map({{"MODE_IP_PORT", START_MODE::MODE_IP_PORT},
                                      {"MODE_AUTO_SCHEDULE", START_MODE::MODE_AUTO_SCHEDULE}}));
  exports.function("get_vendor_name", [] { return std::string(CloudApi::get_vendor_name()); });
}

}  // namespace vuvodez
