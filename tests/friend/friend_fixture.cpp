#include "tests/friend/friend_fixture.h"

#include "vuvodez/runtime/init.h"

namespace vuvodez::test {

FriendTest::FriendTest()
    : other_device_(world().add_device({.os = os()})), other_game_(world(), other_device_) {}

void FriendTest::start() {
  game().configure();
  use<Init>().friends().favor();
  game().init();
}

Sdk& FriendTest::other() {
  if (!other_started_) {
    other_started_ = true;
    other_game_.configure();
    other_device_.sdk().use<Init>().friends().favor();
    other_game_.init();
    other_game_.enter(kOther);
  }
  return other_device_.sdk();
}

std::vector<Value> FriendTest::bodies(std::string_view path) {
  std::vector<Value> found;
  for (const Request& request : backend().requests(path)) found.push_back(request.json());
  return found;
}

std::vector<std::string> FriendTest::tokens(std::string_view path) {
  std::vector<std::string> found;
  for (const Request& request : backend().requests(path)) found.push_back(request.header("tiklo-token"));
  return found;
}

}  // namespace vuvodez::test
