// A game that registers the push front with its handlers, and whose package holds the push SDKs.
#pragma once

#include <string_view>

#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/push_sdks.h"
#include "sandbox/host/notification_service.h"
#include "tests/support/fixture.h"
#include "tests/support/game.h"

namespace vuvodez::test {

class PushFixture : public Fixture {
 public:
  explicit PushFixture(Os os) : Fixture(os) {}

  Game& game() { return game_; }
  PushSdks& sdks() { return host().service<PushSdks>(); }
  NotificationService& notifications() { return host().service<NotificationService>(); }
  Channel& channel(std::string_view name) { return host().service<ChannelService>().channel(name); }

  // Puts the vendor into the package and into the game's configuration.
  void add_vendor(std::string_view key, std::initializer_list<Value> abilities);
  // Configures the game, registers the push front with the handlers and initialises; after a restart too.
  void start();
  void restart_app();

  // The game's push handlers, by name.
  Spy on_server_notification, on_server_notification_open, on_server_message, on_local_notification,
      on_local_notification_open;
  Value handlers() const;
  // Set after the configuration, at each start.
  Value settings_after_config = map();

 private:
  Game game_{world(), device()};
};

class PushTest : public ::testing::WithParamInterface<Os>, public PushFixture {
 public:
  PushTest() : PushFixture(GetParam()) {}
};

template <Os kOs>
class PushTestOn : public PushFixture {
 public:
  PushTestOn() : PushFixture(kOs) {}
};

}  // namespace vuvodez::test
