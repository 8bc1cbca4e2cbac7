// A game whose roles use friends: the friend and favour components are registered before `init`, and a
// second phone plays the other role.
#pragma once

#include <functional>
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
  // For each way in which the role online leaves (another role, 7003, set over it; the role offline; a
  // logout): `call` sends a request to `path` whose reply is held back, and its caller hears `answer` once,
  // when the role leaves, and nothing more when the reply comes; `then` checks what the reply left.
  void expect_cut_off_as_the_role_leaves(std::string_view path, const std::function<void(const Spy&)>& call,
                                         std::string_view answer, const std::function<void()>& then = {});

  Device& other_device_;
  Game other_game_;
  bool other_started_ = false;
};

}  // namespace vuvodez::test
