/*
 * Sets up two sandbox phones, one for each role, and provides the checks that the friend tests
 * share. The second phone exists from the start, but its SDK runs only once `other()` is first
 * called, so a test with one role never brings the second online.
 */
#include "tests/friend/friend_fixture.h"

#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::test {

FriendTest::FriendTest()
    : other_device_(world().add_device({.os = os()})), other_game_(world(), other_device_) {}

void FriendTest::start() {
  game().configure();
  // The components have to be registered before `init` runs the chain.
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

void FriendTest::expect_cut_off_as_the_role_leaves(std::string_view path,
                                                   const std::function<void(const Spy&)>& call,
                                                   std::string_view answer,
                                                   const std::function<void()>& then) {
  const std::function<void()> leaving[] = {[this] { game().enter("7003"); },
                                           [this] { use<Gateway>().player_offline(); },
                                           [this] { use<Gateway>().logout(true); }};
  for (const auto& leave : leaving) {
    // The round before took the role away, so each one brings the first role back.
    game().enter();
    backend().delay(path, Seconds(10));
    const Spy late;
    call(late);
    settle();
    leave();
    settle();
    EXPECT_EQ(show(late.only()), answer);
    // Outlasts the ten-second delay, so the held reply has come by the time the count is checked.
    wait(Seconds(11));
    EXPECT_EQ(late.count(), 1u);
    if (then) then();
  }
}

}  // namespace vuvodez::test
