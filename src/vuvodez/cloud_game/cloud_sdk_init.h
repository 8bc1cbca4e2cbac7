// `cloud_sdk_init`: the SDK's start-up in the place of the game, for the self-starting cloud micro-client,
// whose device runs no game code that would do it. It registers the gateway and the profile service, on iOS
// first switches to the review product when the build is under store review, and initialises the SDK.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudSdkInit final : public Module {
 public:
  using Module::Module;

  // further: (product, game_server, player_name), the product ignored. init_sdk_cb(true) or (false, code,
  // msg) with the gateway's first initialisation result, or on iOS the configuration centre's failure.
  void start(Callback init_sdk_cb, Args further = {});

 private:
  Value vendors() const;
  Value listeners(const Value& game_server, const Value& player_name);
  void on_auth(const Value& game_token, const Value& game_server, const Value& player_name);
  void check_review_and_init(Callback init_sdk_cb, Callback inited_handler);
  void switch_to_review_product();
};

}  // namespace vuvodez
