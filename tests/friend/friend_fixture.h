// A game whose roles use friends: the friend and favour components are registered before `init`, and a
// second phone plays the other role.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/game.h"

namespace vuvodez::test {

class FriendTest : public GameTest {
 protected:
  static constexpr std::string_view kOther = "7002";

  FriendTest();

  // Configures this phone with the friend components and starts its SDK.
  void start();
  // The other role's phone, started and online.
  Sdk& other();
  // The bodies of the requests to that path, in order.
  std::vector<Value> bodies(std::string_view path);
  // The player tokens that the requests to that path carried.
  std::vector<std::string> tokens(std::string_view path);

  Device& other_device_;
  Game other_game_;
  bool other_started_ = false;
};

}  // namespace vuvodez::test
