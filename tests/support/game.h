// A small game for tests that need a started SDK, a session or a role. Each step runs the ones before it if
// they have not run, settles the world, and fails the test unless it succeeded:
//
//   class MailTest : public GameTest {};
//   TEST_P(MailTest, ...) { game().enter(); ... }
//
// A second device gets a Game of its own: Game phone(world(), world().add_device(...)).
#pragma once

#include <string>
#include <string_view>

#include "tests/support/fixture.h"

namespace vuvodez::test {

class Game {
 public:
  static constexpr std::string_view kServer = "s1", kPlayerId = "7001";

  Game(World& world, Device& device) : world_(world), device_(device) {}

  // What `config` and the gateway's `init` are given; change them before the first step.
  Value product;  // Nil takes the sample package's.
  Value params = map();
  Value vendors;
  bool with_tesh = true;  // Whether `configure` registers the profile service.

  // What the game hears.
  Spy inited;  // The topic "quarvel_inited".
  Spy acquire_listener, auth_listener, pay_listener, logout_listener, switch_listener, bind_listener,
      queue_listener, exit_listener;
  // A new listener table that holds those spies.
  Value listeners() const;

  // Configures the SDK and registers the gateway and the profile service. Further components may follow.
  void configure();
  // Calls `init` and settles, whatever comes of it.
  void try_init();
  void init();
  // Gives the account token.
  std::string acquire(std::string_view vendor = "guest");
  void login(std::string_view server = kServer);
  // Sets the role, on the server of the login.
  void enter(std::string_view player_id = kPlayerId);

  // Ends the app's run and forgets what was heard; the steps start over.
  void restart();

 private:
  World& world_;
  Device& device_;
  bool is_configured_ = false;
};

class GameTest : public SdkTest {
 public:
  Game& game() { return game_; }

 private:
  Game game_{world(), device()};
};

template <Os kOs>
class GameTestOn : public SdkTestOn<kOs> {
 public:
  Game& game() { return game_; }

 private:
  Game game_{this->world(), this->device()};
};

}  // namespace vuvodez::test
