// A home-market game whose package holds the platform's channel SDK, "KESGAMES".
#pragma once

#include <string>
#include <string_view>

#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "vuvodez/vendors/home/kesgames.h"

namespace vuvodez::test {

class KesgamesFixture : public Fixture {
 public:
  explicit KesgamesFixture(Os os);

  Game& game() { return game_; }
  Kesgames& kesgames() { return use<Kesgames>(); }
  Channel& channel() { return host().service<ChannelService>().channel(kKesgamesChannel); }
  KesgamesSdk& channel_sdk() { return host().service<KesgamesSdk>(); }
  SamplePackage& package() { return host().service<SamplePackage>(); }

  // The gateway's session through the channel, on a server.
  void log_in();
  // Plays the label's account-centre page, on which a new account signs in, and starts no further step.
  void sign_in_on_account_page(const std::string& account_os);
  // Starts a payment of the product and settles; gives the gateway's order id.
  std::string pay(std::string_view product_id = "gems_60");
  // The parameters of the channel's payment calls, the last first.
  Value last_payment();

  // The listener that the game gave for the PC QR road.
  Spy qrcode_listener;

 private:
  Game game_{world(), device()};
};

class KesgamesTest : public ::testing::WithParamInterface<Os>, public KesgamesFixture {
 public:
  KesgamesTest() : KesgamesFixture(GetParam()) {}
};

template <Os kOs>
class KesgamesTestOn : public KesgamesFixture {
 public:
  KesgamesTestOn() : KesgamesFixture(kOs) {}
};

}  // namespace vuvodez::test
