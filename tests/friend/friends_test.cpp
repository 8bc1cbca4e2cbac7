/*
 * Drives the friend, favour and friend-cache components as a game would, against a backend whose
 * replies can be delayed, scripted and counted. A typical test starts the SDK, brings a role
 * online, passes a Spy as the callback, lets time pass, and compares what the spy heard with the
 * requests that went out. Requests belong to the role online: one made too early waits, one cut
 * off by the role leaving fails, and a late reply may not touch the next role. Where a check
 * stands before any `settle` or `wait`, its place matters: it shows an immediate answer or that
 * none has come yet.
 */
#include "vuvodez/friend/friends.h"
#include <algorithm>
#include <functional>

#include "sandbox/backend/friend_service.h"
#include "sandbox/backend/player_directory_service.h"
#include "sandbox/host/log_service.h"
#include "tests/friend/friend_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/favor.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kApply = "/friend/v2.0/add_friend_apply";
constexpr std::string_view kIds = "/friend/get_friend_id_list";
constexpr std::string_view kBlack = "/friend/v2.0/get_friend_black_list";

class FriendsTest : public FriendTest {
 protected:
  Friends& friends() { return use<Friends>(); }
  FriendService& service() { return backend().service<FriendService>(); }
  void logout() {
    use<Gateway>().logout(true);
    settle();
  }
  // The first role asks for its friend ids, whose reply is held back while `leave` ends the role; then the
  // next role, 7003, asks for its own.
  void hold_a_reply_over(const std::function<void()>& leave, const Spy& late, const Spy& fresh) {
    start();
    game().enter();
    service().befriend("7001", "7002");
    // The delay holds one request only: the first role's takes it, so the next role's is answered
    // within the last `settle`.
    backend().delay(kIds, Seconds(30));
    friends().get_friend_id_list_v2({}, {}, late);
    settle();
    leave();
    game().enter("7003");
    friends().get_friend_id_list_v2({}, {}, fresh);
    settle();
  }
  // Lets one request through to the real handler. Scripted replies are used up in order, so
  // putting this first makes the script after it meet the second page.
  Backend::Filter pass() {
    return [](const Request& request, const Backend::Handler& next) { return next(request); };
  }
};
VUVODEZ_ON_EVERY_OS(FriendsTest);

TEST_P(FriendsTest, TwoRolesBefriendEachOtherThroughAnApplicationMadeBeforeTheFirstWasOnline) {
  // The second phone comes first, so that role 7002 is already online when the application reaches
  // it.
  Sdk& second = other();
  start();
  const Spy inited = listen("friend_inited");
  const Spy applied;
  friends().add_friend_apply_v2(kOther, "hello", {}, {}, applied);
  settle();
  // No role is online yet, so the application waits in the phone instead of going out without a
  // player token.
  EXPECT_TRUE(backend().requests(kApply).empty());

  game().enter();
  EXPECT_EQ(inited.count(), 1u);
  EXPECT_EQ(show(applied.only()), "[true]");
  ASSERT_EQ(tokens(kApply).size(), 1u);
  // The token is the one of the role that has just come online, so it is read when the request
  // goes out, not when the call was made.
  EXPECT_EQ(tokens(kApply)[0], use<Profile>().get_player_token().text());
  EXPECT_EQ(show(bodies(kApply)[0]), R"({"content":"hello","player_id":"7002"})");

  const Spy applications;
  second.use<Friends>().get_friend_apply_list(list({"0"}), applications);
  settle();
  // The caller passed the state as the text "0"; the service receives the number 0.
  EXPECT_EQ(show(bodies("/friend/v2.0/get_friend_apply_list")[0]), R"({"state":[0]})");
  ASSERT_EQ(applications.only()[0], true);
  EXPECT_TRUE(includes(applications.only()[1], R"([{"user_id":"7001","state":0,"content":"hello",
      "player":{"player_id":"7001","player_info":{"name":"role 7001"}},"player_info":{"name":"role 7001"}}])"));

  const Spy accepted;
  second.use<Friends>().accept_friend_apply_v2("7001", {}, {}, accepted);
  settle();
  EXPECT_EQ(show(accepted.only()), "[true]");

  // Each list is loaded again after a role-chat login.
  const Spy mine, theirs;
  // The publication stands in for the chat component's own notice of a finished login, on each
  // phone in turn.
  use<Topics>().publish("chat_update_state", "login_succ", map({{"destination", "chat"}}));
  second.use<Topics>().publish("chat_update_state", "login_succ", map({{"destination", "chat"}}));
  settle();
  friends().get_friend_id_list_v2({}, {}, mine);
  second.use<Friends>().get_friend_id_list_v2({}, {}, theirs);
  // Nothing settles between the calls and these checks: the reload has already filled both caches,
  // so the callers are answered inside their own calls.
  EXPECT_EQ(show(mine.only()), R"([true,["7002"]])");
  EXPECT_EQ(show(theirs.only()), R"([true,["7001"]])");
}

TEST_P(FriendsTest, ARequestQueuedBeforeALogoutGoesOutForTheNextRoleWithItsToken) {
  start();
  game().login();
  const Spy removed;
  // Logged in, but with no role online, so the request is queued. The logout neither drops it nor
  // answers it.
  friends().del_friend_v2("42", {}, {}, removed);
  logout();
  game().enter("7003");
  ASSERT_EQ(tokens("/friend/del_friend").size(), 1u);
  // By now the profile holds the token of role 7003, which the queued request must carry although
  // it was made before that role came.
  EXPECT_EQ(tokens("/friend/del_friend")[0], use<Profile>().get_player_token().text());
  EXPECT_EQ(show(removed.only()), "[true]");
}

TEST_P(FriendsTest, CallersJoinOneIdRequestAndSeeTheChangesPushedMeanwhile) {
  start();
  game().enter();
  service().befriend("7001", "7002");
  backend().delay(kIds, Seconds(5));
  const Spy first, second;
  friends().get_friend_id_list_v2({}, {}, first);
  // An empty relation and a missing one both mean "friend", so this caller joins the request on
  // its way. Its extra field is never sent, as the one body below shows.
  friends().get_friend_id_list_v2("", map({{"extra", 1}}), second);
  EXPECT_TRUE(friends().is_process_get_friend_id_list(""));
  // A change that comes while the list is loading is kept aside and merged into the reply. The
  // service knows only 7002, so the merged list holds two ids, 7002 and 9.
  use<FriendCache>().add_wait_operation("add", list({"9"}), {});
  wait(Seconds(6));
  ASSERT_EQ(bodies(kIds).size(), 1u);
  EXPECT_EQ(show(bodies(kIds)[0]), R"({"rtype":"friend"})");
  EXPECT_FALSE(friends().is_process_get_friend_id_list({}));
  ASSERT_EQ(first.count(), 1u);
  ASSERT_EQ(second.count(), 1u);
  for (const Spy& spy : {first, second}) {
    // The check leaves the order of the ids open, since it asks only for both ids and a size of
    // two.
    const Value ids = spy.only()[1];
    EXPECT_TRUE(contains(ids, "7002") && contains(ids, "9") && ids.size() == 2) << show(ids);
  }
  // Each caller's list is its own.
  first.only()[1].push("10");
  EXPECT_EQ(second.only()[1].size(), 2u);

  // Loaded: answered at once from the cache.
  const Spy third;
  friends().get_friend_id_list_v2({}, {}, third);
  EXPECT_EQ(third.count(), 1u);
  EXPECT_EQ(bodies(kIds).size(), 1u);
}

TEST_P(FriendsTest, AnIdLoadQueuedBeforeTheRoleWasOnlineIsJoinedOnceItGoesOut) {
  start();
  game().login();
  service().befriend("7001", "7002");
  backend().delay(kIds, Seconds(5));
  const Spy queued, joined;
  // This load is queued, since no role is online. Once the role enters it must count as being in
  // progress, or the next caller would send a second request.
  friends().get_friend_id_list_v2({}, {}, queued);
  game().enter();
  EXPECT_TRUE(friends().is_process_get_friend_id_list({}));
  friends().get_friend_id_list_v2({}, {}, joined);
  wait(Seconds(6));
  EXPECT_EQ(bodies(kIds).size(), 1u);
  EXPECT_EQ(show(queued.only()), R"([true,["7002"]])");
  EXPECT_EQ(show(joined.only()), R"([true,["7002"]])");
}

TEST_P(FriendsTest, AReplyHeldOverALogoutLeavesTheNextRoleAlone) {
  const Spy late, fresh;
  hold_a_reply_over([this] { logout(); }, late, fresh);
  EXPECT_EQ(show(fresh.only()), "[true,[]]");
  // Marks the cache of the new role. The held reply carries 7002, so the cache reading just "5" at
  // the end shows that the reply neither replaced the list nor added to it.
  use<FriendCache>().add_friend_id("5", {});
  wait(Seconds(31));
  EXPECT_EQ(show(late.only()), R"([false,7000022,"friend request cut off by logout"])");
  EXPECT_EQ(fresh.count(), 1u);
  EXPECT_EQ(show(use<FriendCache>().get_all_friend_ids({})), R"(["5"])");
}

// Another role set without the first going offline ends the first role's requests just as well.
TEST_P(FriendsTest, AReplyHeldOverARoleChangeLeavesTheNextRoleAlone) {
  const Spy late, fresh;
  // Nothing is done to leave: setting role 7003 is itself what ends the first role, so the message
  // names the player going offline and not a logout.
  hold_a_reply_over([] {}, late, fresh);
  EXPECT_EQ(show(late.only()), R"([false,7000022,"friend request cut off by player offline"])");
  EXPECT_EQ(show(fresh.only()), "[true,[]]");
  wait(Seconds(31));
  EXPECT_EQ(late.count(), 1u);
  EXPECT_EQ(fresh.count(), 1u);
  // The reply to the first role named 7002, which must not turn up in the cache of role 7003.
  EXPECT_EQ(show(use<FriendCache>().get_all_friend_ids({})), "[]");
}

// A joined request that a logout or the role going offline cuts off, sent or still queued, answers each
// of its callers once at a later tick; its late reply, or its replay for the next role, answers nobody.
TEST_P(FriendsTest, CallersOfAJoinedRequestThatTheRoleLeavingCutsOffHearItOnce) {
  // Each operation runs for both ways of leaving and for both states of the request, sent or
  // queued, which makes twelve rounds.
  const struct {
    std::string_view path;
    std::function<void(Friends&, Callback)> call;
  } operations[] = {
      {kIds, [](Friends& friends, Callback cb) { friends.get_friend_id_list_v2({}, {}, cb); }},
      {"/friend/channel/v1.0/get_friend_list",
       [](Friends& friends, Callback cb) { friends.get_channel_friends("LINE", cb); }},
      {"/friend/channel/v1.0/refresh_friend_list",
       [](Friends& friends, Callback cb) { friends.refresh_channel_friends("LINE", cb); }},
  };
  start();
  for (const auto& operation : operations) {
    for (const bool offline : {false, true}) {
      for (const bool queued : {false, true}) {
        SCOPED_TRACE(concat(operation.path, offline ? " offline" : " logout", queued ? " queued" : " sent"));
        if (queued) {
          // A login without a role leaves the request in the queue; `enter` brings the role
          // online, so the request goes out.
          game().login();
        } else {
          game().enter();
        }
        backend().forget_requests();
        backend().delay(operation.path, Seconds(10));
        const Spy first, joined;
        // The braces copy the spies, so the counts below rely on a copy recording into the same
        // place as its original.
        for (const Spy& spy : {first, joined}) operation.call(friends(), spy);
        settle();
        if (offline) {
          use<Gateway>().player_offline();
        } else {
          use<Gateway>().logout(true);
        }
        EXPECT_EQ(first.count() + joined.count(), 0u);  // Never inside the cut-off.
        settle();
        const std::string answer = concat(R"([false,7000022,"friend request cut off by )",
                                          offline ? "player offline" : "logout", R"("])");
        EXPECT_EQ(show(first.only()), answer);
        EXPECT_EQ(show(joined.only()), answer);
        game().enter("7003");
        wait(Seconds(11));
        // One request in either case: the one sent before the cut-off, or the queued one that went
        // out for role 7003. The total of two answers shows that its reply reached neither caller.
        EXPECT_EQ(backend().requests(operation.path).size(), 1u);
        EXPECT_EQ(first.count() + joined.count(), 2u);
        // Takes role 7003 away, so that the next round starts with no role online.
        logout();
      }
    }
  }
}

TEST_P(FriendsTest, AChangeQueuedForATypeStillLoadingWaitsForItsOwnLoad) {
  start();
  game().enter();
  service().befriend("7001", "7002", "marry");
  backend().delay(kIds, Seconds(5));
  // Delays are used up in the order of the requests: the friend list returns after five seconds
  // and the marry list after six.
  backend().delay(kIds, Seconds(6));
  const Spy friend_ids, marry_ids;
  friends().get_friend_id_list_v2({}, {}, friend_ids);
  friends().get_friend_id_list_v2("marry", {}, marry_ids);
  // The friend list returns first and takes only the "8" queued for it. Were the "9" merged or
  // dropped then, it would be missing from the marry list a second later.
  use<FriendCache>().add_wait_operation("add", list({"9"}), "marry");
  use<FriendCache>().add_wait_operation("add", list({"8"}), {});
  wait(Seconds(7));
  // The two roles are related by "marry" alone, so the service's friend list is empty and "8" is
  // all it holds.
  EXPECT_EQ(show(friend_ids.only()), R"([true,["8"]])");
  const Value married = marry_ids.only()[1];
  EXPECT_TRUE(contains(married, "7002") && contains(married, "9")) << show(married);
}

TEST_P(FriendsTest, ReadingARelationWithNoSetCreatesNone) {
  start();
  FriendCache& cache = use<FriendCache>();
  // An empty relation writes to "friend". The reads that follow ask for three relations that have
  // no set, and the cache must still show the single key afterwards.
  cache.add_friend_id("5", "");
  EXPECT_EQ(cache.get_friend_ids_cache_length("marry"), 0);
  EXPECT_EQ(show(cache.get_all_friend_ids("team")), "[]");
  EXPECT_FALSE(cache.is_friend_id("5", "guild"));
  EXPECT_TRUE(cache.is_friend_id("5", {}));
  Value copy = cache.get_cache();
  EXPECT_EQ(show(copy), R"({"friend":["5"]})");
  // The cache hands out a copy: the push makes two ids in the copy, while the cache still counts
  // one.
  copy["friend"].push("6");
  EXPECT_EQ(cache.get_friend_ids_cache_length("friend"), 1);

  // An operation of an unknown type is queued as it stands, with the missing relation filled in as
  // "friend". The merge then takes it off the queue and changes no ids.
  cache.add_wait_operation("swap", list({"5"}), {});
  EXPECT_EQ(show(cache.get_wait_operation()), R"([{"player_ids":["5"],"rtype":"friend","type":"swap"}])");
  cache.merge_wait_operation();
  EXPECT_TRUE(cache.is_friend_id("5", {}));
  EXPECT_EQ(show(cache.get_wait_operation()), "[]");
}

TEST_P(FriendsTest, IdsAndRelationsOfAnotherKindNeverBecomeKeys) {
  FriendCache& cache = use<FriendCache>();
  // A table as the relation, or as a single id, raises an error and adds nothing.
  EXPECT_FALSE(error_of([&] { call("vuvodez_friend_cache", "add_friend_id", {"5", map()}); }).empty());
  EXPECT_FALSE(error_of([&] { cache.add_friend_id(map({{"a", 1}}), "friend"); }).empty());
  // Inside a list the rule is milder: a table is skipped and the ids around it are kept. "6" and 7
  // come from this list and "8" from the queued one, which makes three.
  cache.add_friend_ids(list({"6", map(), 7}), "friend");
  cache.add_wait_operation("add", list({list(), "8"}), "friend");
  cache.merge_wait_operation();
  EXPECT_EQ(cache.get_friend_ids_cache_length("friend"), 3);
  for (const Value& id : {Value("6"), Value(7), Value("8")}) EXPECT_TRUE(cache.is_friend_id(id, "friend"));
}

TEST_P(FriendsTest, FailuresCarryTheServiceCodeOrTheHttpStatus) {
  start();
  game().enter();
  struct Case {
    Response reply;
    std::string answer;
  };
  // A code from the service comes with its message. An HTTP failure has no message, so its status
  // is paired with an empty text. The code 200 in a body counts as success, as 0 does.
  const Case cases[] = {
      {Response::json(map({{"code", 1001}, {"message", "too often"}})), R"([false,1001,"too often"])"},
      {Response::failure(500), R"([false,500,""])"},
      {Response::json(map({{"code", 200}})), "[true]"},
  };
  for (const Case& c : cases) {
    backend().script("/friend/del_friend", c.reply);
    const Spy removed;
    friends().del_friend_v2("42", {}, {}, removed);
    settle();
    EXPECT_EQ(show(removed.only()), c.answer);
  }
}

TEST_P(FriendsTest, TheBlackListIsReadPageByPageUntilAPageBringsNothingNew) {
  // Starting the second phone gives 7002 a player record. The ids 61 and 62 belong to nobody, so
  // their items carry no player.
  other();
  start();
  game().enter();
  for (const char* id : {"7002", "61", "62"}) service().add_black("7001", id);

  const Spy whole;
  friends().get_friend_black_list(whole);
  settle();
  const std::vector<Value> pages = bodies(kBlack);
  // The first page brings two items and the mark 2, which the second request sends back. That page
  // brings the last item, and the third request finds nothing new, which ends the reading.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(show(pages[0]), "{}");
  EXPECT_EQ(show(pages[1]), R"({"last_index_time":2})");
  ASSERT_EQ(whole.only()[0], true);
  const Value items = whole.only()[1];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.at(0)["player"]["player_id"], "7002");
  EXPECT_TRUE(items.at(1)["player"].is_nil());

  backend().forget_requests();
  // The first page succeeds and the second fails. The caller gets neither the items already read
  // nor the status 502, just -1 and an empty text.
  backend().script(kBlack, pass());
  backend().script(kBlack, Response::failure(502));
  const Spy failed;
  friends().get_friend_black_list(failed);
  settle();
  EXPECT_EQ(show(failed.only()), R"([false,-1,""])");

  // A service that sends back the mark that it was sent.
  backend().forget_requests();
  // The second page adds item 63 but repeats the mark 2. Stopping there gives two items and one
  // more; going on would ask for the same page without end.
  backend().script(kBlack, pass());
  backend().script(kBlack, [](const Request& request, const Backend::Handler&) {
    return Response::json(map({{"code", 0},
                               {"friend_black_list", list({map({{"user_id", "63"}})})},
                               {"last_index_time", request.json()["last_index_time"]}}));
  });
  const Spy repeated;
  friends().get_friend_black_list(repeated);
  settle();
  EXPECT_EQ(bodies(kBlack).size(), 2u);
  EXPECT_EQ(repeated.only()[1].size(), 3u);

  // And one that sends none.
  backend().forget_requests();
  // With no mark there is no way to name the next page, so the reading stops after the first, with
  // two of the three items.
  service().marks = FriendService::Marks::kOmitted;
  const Spy unmarked;
  friends().get_friend_black_list(unmarked);
  settle();
  EXPECT_EQ(bodies(kBlack).size(), 1u);
  EXPECT_EQ(unmarked.only()[1].size(), 2u);
}

// The first page of the black list comes back after the role has changed, with or without a logout between.
TEST_P(FriendsTest, APagedListThatARoleChangeCutsFailsInsteadOfGoingOnForTheNextRole) {
  start();
  for (const bool with_logout : {false, true}) {
    game().enter();
    settle();
    for (const char* id : {"7002", "61", "62"}) service().add_black("7001", id);
    // Gives the next role a black list of its own, so that a reading which wrongly went on would
    // find something to return.
    service().add_black("7003", "71");
    backend().forget_requests();
    backend().delay(kBlack, Seconds(10));
    const Spy cut;
    friends().get_friend_black_list(cut);
    settle();
    if (with_logout) logout();
    game().enter("7003");
    wait(Seconds(11));
    settle();
    EXPECT_EQ(show(cut.only()), R"([false,-1,""])") << with_logout;
    // A second request here would have asked for the next page in the name of role 7003, using a
    // mark that belongs to 7001.
    EXPECT_EQ(bodies(kBlack).size(), 1u) << with_logout;
  }
}

TEST_P(FriendsTest, CustomerServiceFriendsOpenTheAccountChatAndAreKept) {
  start();
  game().enter();
  service().set_channel_friends(
      "7001", "Customer",
      list({map({{"user_id", "cs_1"}, {"channel_ext_info", map({{"chatUserId", "cs_1"}})}})}));
  // The channel's own record holds no name; the directory supplies the one that appears in the
  // answer and in the `account_chat_open` event.
  backend().service<PlayerDirectoryService>().set_customer("cs_1", map({{"name", "help desk"}}));
  const Spy opened = listen("account_chat_open");
  const Spy read;
  friends().get_channel_friends("Customer", read);
  settle();
  ASSERT_EQ(read.only()[0], true);
  EXPECT_TRUE(includes(read.only()[1], R"([{"user_id":"cs_1","account_id":"cs_1",
      "channel_ext_info":{"name":"help desk"}}])"));
  EXPECT_TRUE(includes(opened.only()[0], R"([{"account_id":"cs_1","account_info":{"name":"help desk"}}])"));

  const Spy again;
  friends().get_channel_friends("Customer", again);
  settle();
  EXPECT_EQ(again.only()[0], true);
  // The second read was answered from the friends kept after the first, so the count stays at one.
  EXPECT_EQ(backend().requests("/friend/channel/v1.0/get_friend_list").size(), 1u);

  // Another channel keeps no friends, so it is asked each time.
  for (int i = 0; i < 2; ++i) {
    friends().get_channel_friends("LINE", {});
    settle();
  }
  // One request for "Customer" and one for each of the two "LINE" calls.
  EXPECT_EQ(backend().requests("/friend/channel/v1.0/get_friend_list").size(), 3u);
}

// A channel that is a table has no name but its address: it is refused at the call, and never sent nor
// fetched again at the next chat login or hourly refresh.
TEST_P(FriendsTest, AChannelOfAnotherKindIsRefusedAtTheCall) {
  start();
  game().enter();
  for (const Value& channel : {Value(map({{"a", 1}})), Value(list({1}))}) {
    SCOPED_TRACE(show(channel));
    const Spy fetched, refreshed;
    EXPECT_NE(error_of([&] { friends().get_channel_friends(channel, fetched); }), "");
    EXPECT_NE(error_of([&] { friends().refresh_channel_friends(channel, refreshed); }), "");
    EXPECT_NE(error_of([&] {
                call("friend.vuvodez_friend", "get_channel_friends", {channel, fetched});
              }),
              "");
    // One second past the hour, so that an hourly refresh would have fetched the channel had the
    // refused call left it behind.
    wait(Seconds(3601));
    EXPECT_EQ(fetched.count() + refreshed.count(), 0u);
  }
  EXPECT_TRUE(backend().requests("/friend/channel/v1.0/get_friend_list").empty());
  EXPECT_TRUE(backend().requests("/friend/channel/v1.0/refresh_friend_list").empty());
  const Spy by_number;
  // A number does have a plain name: 7 is accepted and sent as the text "7".
  friends().get_channel_friends(7, by_number);
  settle();
  EXPECT_TRUE(by_number.only()[0].is_true());
  EXPECT_EQ(bodies("/friend/channel/v1.0/get_friend_list").at(0)["channel"], "7");
}

TEST_P(FriendsTest, ARefreshAnswerIsReusedForAMinuteWhateverTheChannel) {
  start();
  game().enter();
  backend().script("/friend/channel/v1.0/refresh_friend_list",
                   Response::json(map({{"code", 1001}, {"message", "too often"}})));
  const Spy first, second, later;
  friends().refresh_channel_friends("FB", first);
  settle();
  // The answer kept is a failure, and it serves another channel too. No `settle` comes before the
  // checks, so the second caller hears it inside the call.
  friends().refresh_channel_friends("Customer", second);
  EXPECT_EQ(show(first.only()), R"([false,1001,"too often"])");
  EXPECT_EQ(show(second.only()), R"([false,1001,"too often"])");
  // A second past the minute the kept answer no longer counts. The scripted failure is used up, so
  // the second request meets the service itself and succeeds.
  wait(Seconds(61));
  friends().refresh_channel_friends("FB", later);
  settle();
  EXPECT_EQ(show(later.only()), "[true]");
  EXPECT_EQ(backend().requests("/friend/channel/v1.0/refresh_friend_list").size(), 2u);
}

TEST_P(FriendsTest, TheSceneFetchOfARoleThatLeftChangesNothing) {
  start();
  const Spy inited = listen("friend_inited");
  const Spy queued;
  friends().del_friend_v2("42", {}, {}, queued);
  // The friend component becomes ready only after the scene fetch, so holding that reply keeps the
  // role from being announced while it goes offline.
  backend().delay("/params_manage/get_scene_info", Seconds(10));
  game().enter();
  use<Gateway>().player_offline();
  wait(Seconds(11));
  EXPECT_EQ(inited.count(), 0u);
  EXPECT_TRUE(backend().requests("/friend/del_friend").empty());
  // The queued call is not failed either; it keeps waiting for a role.
  EXPECT_EQ(queued.count(), 0u);
}

TEST_P(FriendsTest, ARoleComesOnlineAfterFourFailedSceneFetchesAndReportsTheLastOnce) {
  start();
  Analytics analytics(*this);
  std::size_t sent = 0;
  // With three failures the fourth fetch succeeds and nothing is reported. With four the fetches
  // are given up, yet the role still comes online and its queued request goes out, with one record
  // of the failure.
  for (const int failures : {3, 4}) {
    const Spy queued;
    friends().del_friend_v2("42", {}, {}, queued);
    backend().script("/params_manage/get_scene_info", Response::failure(500), failures);
    // A different role in each round, with a logout between, so each one has to fetch the scene
    // afresh.
    game().enter(failures == 3 ? "7001" : "7003");
    EXPECT_EQ(backend().requests("/friend/del_friend").size(), ++sent) << failures;
    EXPECT_EQ(queued.count(), 1u) << failures;
    EXPECT_EQ(analytics.actions("get_scenes_fail_on_reach_max_retry_count").size(), failures == 4 ? 1u : 0u)
        << failures;
    logout();
  }
}

TEST_P(FriendsTest, FavourQueriesWorkOnlyWhileARoleIsOnline) {
  start();
  Favor& favor = use<Favor>();
  const Spy early;
  // Unlike a friend request, a favour query made before a role is online is not queued: it sends
  // nothing, and its callback stays silent.
  favor.get_favors_by_ids("player", list({"1"}), early);
  settle();
  EXPECT_EQ(early.count(), 0u);
  EXPECT_TRUE(backend().requests("/favor/get_favors_by_ids").empty());

  const Spy inited = listen("favor_inited");
  game().enter();
  EXPECT_EQ(inited.count(), 1u);
  const Spy answered;
  favor.get_favors_by_ids("player", list({"1"}), answered);
  settle();
  EXPECT_EQ(show(answered.only()), R"([true,[{"favor":10,"user_id":"1"}]])");

  // The code and message of a refusal by the service are passed on unchanged.
  backend().script("/favor/get_topn_favors", Response::json(map({{"code", 3}, {"message", "no"}})));
  const Spy refused;
  favor.get_topn_favors("player", 10, 0, refused);
  settle();
  EXPECT_EQ(show(refused.only()), R"([false,3,"no"])");
}

// A favour query on its way when the role leaves (to another role, offline or by a logout) answers its
// cut-off once; its reply answers nobody.
TEST_P(FriendsTest, AFavourQueryOfTheRoleThatLeftHearsItsCutOffOnce) {
  start();
  // The answer names a logout for each of the three ways of leaving, also for a change of role,
  // where a friend request would name the player going offline.
  expect_cut_off_as_the_role_leaves(
      "/favor/get_favors_by_ids",
      [this](const Spy& late) { use<Favor>().get_favors_by_ids("player", list({"1"}), late); },
      R"([false,7000002,"get_favors_by_ids cut off by logout"])");
}

// Only the profile service brings a role online, and only a module's `init` from the chain hears it come:
// without either the calls fail instead of waiting for ever.
TEST_P(FriendsTest, WithoutTheProfileServiceOrOutsideTheChainFriendAndFavourCallsAnswerAFailure) {
  // Each case starts the game afresh with its own set of components. A missing profile service is
  // reported ahead of anything else, so "tesh not init" comes back even where the friend and
  // favour components are registered.
  const struct {
    bool with_tesh;
    const char* chain;  // The components that the game registers besides the profile service.
    const char* friend_answer;
    const char* favour_answer;
    bool tesh_after_init = false;  // Registered once the chain's `init` has run, which never runs it then.
  } cases[] = {
      {false, "both", R"([false,7000022,"tesh not init"])", R"([false,7000022,"tesh not init"])"},
      {false, "both", R"([false,7000022,"tesh not init"])", R"([false,7000022,"tesh not init"])", true},
      {true, "none", R"([false,7000022,"friend not init"])", R"([false,7000022,"favor not init"])"},
      {true, "friend", R"([true])", R"([false,7000022,"favor not init"])"},
      {true, "favor", R"([false,7000022,"friend not init"])", R"([true,[{"favor":10,"user_id":"1"}]])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.with_tesh, " ", c.chain, " ", c.tesh_after_init));
    game().restart();
    backend().forget_requests();
    game().with_tesh = c.with_tesh;
    game().configure();
    // As a string view the name is compared by its text; `==` between two character pointers would
    // compare addresses.
    const std::string_view chain = c.chain;
    if (chain == "both" || chain == "friend") use<Init>().friends();
    if (chain == "both" || chain == "favor") use<Init>().favor();
    if (c.tesh_after_init) {
      // Runs the chain before the profile service is registered, so its own `init` is never called
      // and the calls fail as if it were absent.
      game().init();
      use<Init>().tesh();
    }
    game().enter();
    const Spy removed, favours;
    friends().del_friend_v2("42", {}, {}, removed);
    use<Favor>().get_favors_by_ids("player", list({"1"}), favours);
    EXPECT_EQ(removed.count() + favours.count(), 0u);  // Never inside the game's own call.
    // The failures come at a later tick, so the game never hears its callback while it is still
    // inside the call.
    settle();
    EXPECT_EQ(show(removed.only()), c.friend_answer);
    EXPECT_EQ(show(favours.only()), c.favour_answer);
  }
}

// Before the chain's `init` runs the profile service and the modules in it, a friend request waits for the
// role and a favour query is dropped, as they are once it has run.
TEST_P(FriendsTest, CallsBeforeTheChainsInitAreTakenAsOnceItHasRun) {
  game().configure();
  use<Init>().friends().favor();
  const Spy removed, favours;
  // The components are registered but the chain has not run, a state that must not be mistaken for
  // a missing component: a "not init" answer here would be wrong.
  friends().del_friend_v2("42", {}, {}, removed);
  use<Favor>().get_favors_by_ids("player", list({"1"}), favours);
  settle();
  EXPECT_EQ(removed.count() + favours.count(), 0u);
  // Entering the game runs the chain and brings the role online, which sends the queued removal.
  // The count of one below shows that it went out a single time.
  game().enter();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(backend().requests("/friend/del_friend").size(), 1u);
}

TEST_P(FriendsTest, SentApplicationsFollowersAndGroupMembersComeWithThePlayersRecords) {
  // Gives role 7002 a record in the player directory, unlike the ids "404" and "77" used below.
  Sdk& second = other();
  start();
  game().enter();
  friends().add_friend_apply_v2(kOther, "hi", {}, {}, {});
  settle();
  const Spy sent, fresh, batch, none;
  friends().get_friend_to_apply_list({}, sent);
  second.use<Friends>().get_new_friend_apply_list({}, fresh);
  settle();
  EXPECT_EQ(sent.only()[1].at(0)["target_player"]["player_id"], kOther);
  EXPECT_EQ(sent.only()[1].at(0)["player"]["player_id"], "7001");
  EXPECT_EQ(fresh.only()[1].at(0)["target_player"]["player_id"], kOther);
  // The list of new applications is completed with the target's record alone, while the list of
  // sent ones carries both players.
  EXPECT_TRUE(fresh.only()[1].at(0)["player"].is_nil());
  // One application exists and one does not: the batch succeeds and names the id that failed. When
  // no id matches, as in the next call, the whole batch fails with the service's code.
  second.use<Friends>().accept_friend_apply_batch_v2(list({"7001", "404"}), {}, {}, batch);
  settle();
  second.use<Friends>().accept_friend_apply_batch_v2(list({"404"}), {}, {}, none);
  settle();
  EXPECT_TRUE(
      includes(batch.only()[1], R"({"apply_player_ids":["7001"],"failed_players":[{"player_id":"404"}]})"));
  EXPECT_EQ(show(none.only()), R"([false,20004,"friend apply not found"])");

  const Spy followed, group, members;
  // The second role follows the first, so the first role's list of followers holds 7002 and its
  // record.
  second.use<Friends>().add_follow_v2("7001", "fan", {}, {});
  settle();
  friends().get_followed_list_v2({}, {}, {}, followed);
  // The group's own ext gives way to the key of `ext`.
  friends().add_friend_group_v2("g", list({kOther, "77"}), map({{"a", 1}}), {}, map({{"ext", "over"}}),
                                group);
  settle();
  EXPECT_EQ(followed.only()[1]["follow_list"].at(0)["player_detail_info"]["player_id"], kOther);
  EXPECT_EQ(group.only()[1]["ext"], "over");
  friends().get_friend_group_member(group.only()[1]["group_id"], members);
  settle();
  EXPECT_EQ(members.only()[1].at(0)["player"]["player_id"], kOther);
  // A member unknown to the directory stays in the list, without a player record.
  EXPECT_TRUE(members.only()[1].at(1)["player"].is_nil());
}

TEST_P(FriendsTest, GroupMembersWithoutAnIdGetNoRecordAndDoNotStopTheAnswer) {
  start();
  game().enter();
  // A player whose id is really the text "nil". If a member without an id were looked up by the
  // text of its missing value, it would wrongly receive this record.
  backend().service<PlayerDirectoryService>().set_profile(
      map({{"player_id", "nil"}, {"account", "a"}, {"server_id", "s1"}, {"player_info", map()}}));
  // Three kinds of member: one with that id, one with none and one that is not a table. The last
  // two must come back just as they were sent.
  backend().script("/friend/v2.0/get_friend_group_member",
                   Response::json(parse(R"({"code":0,"friend_list":[{"user_id":"nil"},{"name":"x"},5]})")));
  const Spy members;
  friends().get_friend_group_member("g", members);
  settle();
  ASSERT_EQ(members.count(), 1u);
  const Value answered = members.only()[1];
  EXPECT_EQ(answered.at(0)["player"]["player_id"], "nil");
  EXPECT_EQ(show(answered.at(1)), R"({"name":"x"})");
  EXPECT_EQ(answered.at(2), 5);
}

TEST_P(FriendsTest, AFailedFriendInfoListSendsItsStatisticBetweenTheCallbackAndTheAnswerRecord) {
  start();
  game().enter();
  // The order is read from the host's log, so logging has to be on before the call.
  use<Log>().open_log(true);
  backend().script("/friend/v2.0/get_friend_info_list",
                   Response::json(map({{"code", 3}, {"message", "no"}})));
  LogService& logger = host().service<LogService>();
  logger.forget_lines();
  size_t at_callback = 0;
  Value answered;
  friends().get_my_friend_info_list_v2({}, map(), Callback([&](Args results) {
                                         // Notes how many lines the log held when the callback
                                         // ran, so that only lines written after it are searched.
                                         at_callback = logger.lines().size();
                                         answered = list({results[0], results[1], results[2]});
                                       }));
  settle();
  EXPECT_EQ(show(answered), R"([false,3,"no"])");
  std::vector<std::string> after;
  for (size_t i = at_callback; i < logger.lines().size(); ++i) after.push_back(logger.lines()[i].text);
  // Gives the position of the first line that holds the word, or the number of lines if none does.
  const auto first = [&after](std::string_view word) {
    return std::find_if(after.begin(), after.end(),
                        [word](const std::string& line) { return line.find(word) != std::string::npos; }) -
           after.begin();
  };
  // Both words must be found first: a missing "api_cb" would give the number of lines and let the
  // comparison of order pass for the wrong reason.
  ASSERT_LT(first("get_friend_list_fail"), static_cast<long>(after.size()));
  ASSERT_LT(first("api_cb"), static_cast<long>(after.size()));
  EXPECT_LT(first("get_friend_list_fail"), first("api_cb"));
}

TEST_P(FriendsTest, TheBridgeReachesThePlainForms) {
  start();
  game().enter();
  const Spy answered;
  // Goes by module and function name, as a script call does. The form without "_v2" takes the id
  // and the callback alone, so the body holds nothing but the id.
  call("friend.vuvodez_friend", "add_follow", {"7002", answered});
  settle();
  EXPECT_EQ(show(bodies("/follow/add_follow")[0]), R"({"follow_user_id":"7002"})");
  EXPECT_EQ(show(answered.only()), R"([true,{"follow_user_id":"7002"}])");
}

}  // namespace
}  // namespace vuvodez::test
