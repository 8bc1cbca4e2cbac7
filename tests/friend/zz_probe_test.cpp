#include "sandbox/backend/friend_service.h"
#include "tests/friend/friend_fixture.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class ProbeTest : public FriendTest {};
VUVODEZ_ON_EVERY_OS(ProbeTest);

TEST_P(ProbeTest, Order) {
  start();
  game().login();
  Friends& f = use<Friends>();
  f.del_friend_v2("1", {}, {}, {});
  f.del_friend_v2("2", {}, {}, {});
  use<Topics>().subscribe("friend_inited", [&f] { f.del_friend_v2("0", {}, {}, {}); });
  game().enter();
  for (const Request& r : backend().requests())
    if (r.path.find("/friend/") != std::string::npos) std::cerr << r.path << " " << r.body << "\n";
  backend().forget_requests();
  // timer before role online
  f.get_channel_friends("FB", {});
  f.refresh_channel_friends("FB", {});
  settle();
  game().login();
  backend().forget_requests();
  wait(Seconds(3600));
  std::cerr << "after timer, requests: " << backend().requests().size() << "\n";
  game().enter();
  for (const Request& r : backend().requests()) std::cerr << r.path << " " << r.body << "\n";
  const Spy c;
  f.get_channel_friends("FB", c);
  settle();
  std::cerr << show(c.only()) << "\n";
}

}  // namespace
}  // namespace vuvodez::test
