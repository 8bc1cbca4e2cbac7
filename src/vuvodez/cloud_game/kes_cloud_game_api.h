// `kes_cloud_game_api`: the cloud API over the public cloud's streaming service. It builds its own device
// token, locks resources of the public cloud (or of the game platform when the configuration names it), and
// takes the streaming SDK's credentials, the download rules and the free-data settings from the cloud static
// configuration.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/core/waiters.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class KesCloudGameApi final : public CloudApi {
 public:
  static constexpr int ULTO_VERSION = 1;
  static constexpr int ULTO_EXT_TYPE = 0;

  explicit KesCloudGameApi(Sdk& sdk) : CloudApi(sdk), stored_gaid_(sdk, "MIVO_CLOUD_ULTO_EXT_GAID") {}

  void _init_cloud_native(Callback cb) override;
  void _request_cloud_res(Callback cb) override;
  void _request_cloud_config(Callback cb) override;
  void _get_schedule_start_params(Callback cb) override;
  void _cache_cloud_static_config(const Value& sdk_config) override;
  void _cache_free_flow_config(const Value& config) override;
  double get_min_download_speed() override;

  // cb(token); nil when a part is too long for the layout.
  void build_ulto(Callback cb);

 private:
  void with_gaid(Callback cb);
  void lock(Callback cb);
  void store_server_config(const Value& reply);

  Value biz_params_;
  Value region_name_;
  std::optional<double> min_download_speed_;
  Value app_key_;
  Value app_secret_;
  Value qos_app_key_;
  Value qos_app_secret_;
  Value ex_cloud_sdk_config_;
  bool ab_flag_ = false;
  Value open_id_;
  std::optional<int64_t> token_time_;
  std::optional<std::string> gaid_;
  LazyKeyStore stored_gaid_;
  // The tokens that wait for the host's one advertising-id answer.
  Waiters gaid_waiters_;
};

}  // namespace vuvodez
