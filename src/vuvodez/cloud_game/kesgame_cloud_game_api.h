// `kesgame_cloud_game_api`: the cloud API over the game platform's streaming service. Its server config is
// a resource lock, whose reply gives the play configs, the restrict rules and the schedule of the next start.
#pragma once

#include "vuvodez/cloud_game/cloud_api.h"

namespace vuvodez {

class KesgameCloudGameApi final : public CloudApi {
 public:
  using CloudApi::CloudApi;

  void _init_cloud_native(Callback cb) override;
  void _request_cloud_res(Callback cb) override;
  void _request_cloud_config(Callback cb) override;
  void _get_schedule_start_params(Callback cb) override;
  // The platform names no floor: the configuration's default.
  double get_min_download_speed() override;
};

}  // namespace vuvodez
