// An overseas game whose package holds the umbrella OFFICIAL, Facebook and OFFICIALPAY.
#pragma once

#include <string_view>

#include "tests/support/game.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez::test {

class OfficialFixture : public Fixture {
 public:
  explicit OfficialFixture(Os os);

  Game& game() { return game_; }
  Gateway& gateway() { return use<Gateway>(); }
  // Configures the package and the game. Call it again after a restart.
  void set_up_package();

  // The gateway's next replies to the acquire: this status, `times` times.
  void refuse_acquire(int status, int times = Backend::kAlways);
  // Asks the gateway for a session through the vendor, and settles.
  void acquire(std::string_view vendor);

  // What an adapter reports, when a test starts it as the registry would.
  struct Heard {
    Spy auth, logout;
  };
  Heard start(Vendor& vendor, const Value& parameters = map());
  // A page reports the address that it reached, on the callback host unless another is given.
  void reach(std::string_view query, std::string_view host = "callback.example.com");

 private:
  Game game_{world(), device()};
};

template <Os kOs>
class OfficialTestOn : public OfficialFixture {
 public:
  OfficialTestOn() : OfficialFixture(kOs) {}
};

}  // namespace vuvodez::test
