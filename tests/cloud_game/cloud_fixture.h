// A device packaged with the cloud vendor, and the host and backend pieces of cloud play.
#pragma once

#include "sandbox/backend/cloud_service.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/cloud_game_sdk.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_config.h"

namespace vuvodez::test {

// The cloud vendor's package entry: the public cloud unless another SDK name is given.
inline Value package_cloud_vendor(Fixture& fixture, const Value& meta,
                                  std::string_view sdk_name = CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME) {
  Value entry = fixture.host().service<SamplePackage>().add_sdk(sdk_name, {"CLOUD_GAME"});
  entry.set("meta", meta);
  return entry;
}

// A micro-client of the demo product, self-started by its launcher on the device.
inline Value package_micro_client(Fixture& fixture) {
  return package_cloud_vendor(fixture, map({{"cloud_game_mode", "mobile"},
                                            {"game_product_id", "demo"},
                                            {"launcher_start", true},
                                            {"self_start", true}}));
}

// The cloud static configuration of the release namespace.
inline Value publish_static_config(Fixture& fixture, const Value& config) {
  return fixture.backend().service<ConfigCenterService>().publish("mivo_cloud_game", config);
}

inline Channel& cloud_channel(Fixture& fixture) {
  return fixture.host().service<ChannelService>().channel("CLOUD_GAME");
}

inline CloudGameSdk& cloud_sdk(Fixture& fixture) { return fixture.host().service<CloudGameSdk>(); }

}  // namespace vuvodez::test
