#include <map>
#include <string>

#include "sandbox/host/key_store_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/account/history/official_history.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez::test {
namespace {

// The three login histories, reached by their names as the vendors and pages reach them.
class HistoryTest : public SdkTest {
 protected:
  static constexpr std::string_view kOfficial = "account.official_history";
  static constexpr std::string_view kSkyrel = "skyrel_v2.skyrel_v2_history";
  static constexpr std::string_view kNemor = "nemor.nemor_history";

  Value list_of(std::string_view history) { return call(history, "get_list")[0]; }
  void update(std::string_view history, const Value& record) { call(history, "update", {record}); }
  // Sets the server's clock to this second.
  void at_second(int64_t second) {
    use<ServerTime>().set_time_diff(static_cast<double>(second - sdk().wall_time()));
  }
  static Value login(std::string_view uid, std::string_view platform = "FB") {
    return map({{"uid", uid}, {"ptoken", "p"}, {"skyrelToken", "s"}, {"platform", platform}});
  }
};
VUVODEZ_ON_EVERY_OS(HistoryTest);

TEST_P(HistoryTest, AChangeBeforeInitKeepsWhatIsStored) {
  for (const std::string_view history : {kOfficial, kSkyrel, kNemor}) {
    update(history, login("u1"));
    restart();
    update(history, login("u2"));
    call(history, "delete", {"u1"});
    call(history, "delete", {""});
    EXPECT_EQ(list_of(history).size(), 1u) << history;
    restart();
    call(history, "init");
    EXPECT_EQ(list_of(history).size(), 1u) << history;

    update(history, map({{"uid", 7}, {"ptoken", "p"}, {"skyrelToken", "s"}}));
    EXPECT_EQ(list_of(history).size(), 1u) << history << ": a uid that is not a text is ignored";
  }
}

// Only iOS tells a store that cannot be read from an empty one.
class IosHistoryTest : public HistoryTest {};
VUVODEZ_ON(IosHistoryTest, Os::kIos);

// A store that cannot be read (the user defaults, as the keychain while the device is locked) is not an empty
// history: the accounts stored before stay, and a login or a removal made meanwhile takes effect once the
// store reads again.
TEST_P(IosHistoryTest, AHistoryThatCannotBeReadIsNotWrittenOver) {
  KeyStoreService& stores = host().service<KeyStoreService>();
  for (const std::string_view history : {kOfficial, kSkyrel, kNemor}) {
    update(history, login("u1"));
    update(history, login("u2"));
    update(history, login("u0"));
    restart();
    stores.fail_reads([] { return true; });
    update(history, login("u3"));
    call(history, "delete", {"u0"});
    stores.fail_reads({});
    update(history, login("u4"));
    EXPECT_EQ(list_of(history).size(), 4u) << history << ": " << show(list_of(history));
    restart();
    EXPECT_EQ(list_of(history).size(), 4u) << history << ": " << show(list_of(history));
  }
}

// A login made while the store cannot be read changes a stored account as any login does, once the store
// reads again, and an account removed and then logged in again meanwhile stays.
TEST_P(IosHistoryTest, ALoginWhileTheStoreCannotBeReadChangesTheStoredAccount) {
  KeyStoreService& stores = host().service<KeyStoreService>();
  update(kOfficial, login("u1", "FB"));
  update(kOfficial, login("u2", "FB"));
  update(kSkyrel, map({{"uid", "u1"}, {"skyrelToken", "s1"}, {"accountId", "a1"}}));
  restart();
  stores.fail_reads([] { return true; });
  update(kOfficial, map({{"uid", "u1"}, {"ptoken", "ticket"}, {"platform", "ST_LOGIN"}}));
  call(kOfficial, "delete", {"u2"});
  update(kOfficial, login("u2", "GOOGLE"));
  update(kSkyrel, map({{"uid", "u1"}, {"skyrelToken", "s2"}}));
  stores.fail_reads({});
  for (int run = 0; run < 2; ++run) {
    std::map<std::string, std::string> official;
    for (const Value& entry : list_of(kOfficial).items()) {
      official[entry["uid"].text()] = concat(entry["login_type"], " ", entry["ptoken"]);
    }
    EXPECT_EQ(official, (std::map<std::string, std::string>{{"u1", "FB ticket"}, {"u2", "GOOGLE p"}}));
    const Value skyrel = list_of(kSkyrel);
    ASSERT_EQ(skyrel.size(), 1u);
    EXPECT_EQ(concat(skyrel.at(0)["accountId"], " ", skyrel.at(0)["skyrelToken"]), "a1 s2");
    restart();
  }
}

TEST_P(HistoryTest, TheOfficialEntryKeepsTheTypeThatATicketStandsFor) {
  at_second(9);
  update(kOfficial, login("u1"));
  at_second(10);
  update(kOfficial, map({{"uid", "u1"}, {"ptoken", "ticket"}, {"platform", "ST_LOGIN"}}));
  EXPECT_EQ(show(list_of(kOfficial)),
            R"([{"login_time":"10","login_type":"FB","ptoken":"ticket","uid":"u1"}])");

  at_second(9);
  update(kOfficial, map({{"uid", "u2"},
                         {"ptoken", "p"},
                         {"platform", "SKYREL"},
                         {"ext", map({{"thirdparty_type", "google"}})}}));
  const Value last = call(kOfficial, "get_last_login_account")[0];
  EXPECT_EQ(last["uid"], "u1") << "login times compare as numbers";
  EXPECT_EQ(use<OfficialHistory>().get_list().at(1)["login_type"], "google");
}

TEST_P(HistoryTest, TheAnonymousListIsNewestFirst) {
  at_second(100);
  update(kNemor, map({{"uid", "old"}}));
  at_second(101);
  update(kNemor, map({{"uid", "new"}, {"name", "n"}}));
  EXPECT_EQ(show(list_of(kNemor)), R"([{"login_time":101,"uid":"new"},{"login_time":100,"uid":"old"}])");
  EXPECT_EQ(show(call(kNemor, "get_last_login_info")[0]), R"({"name":"n","uid":"new"})");
}

TEST_P(HistoryTest, TheAccountServiceKeepsEachRegistrationUnderItsOsAndUid) {
  update(kSkyrel, map({{"uid", "7"}, {"skyrelToken", "s1"}, {"loginType", "mail"}, {"accountOs", ""}}));
  const Value moved = map({{"uid", "7"}, {"skyrelToken", "s2"}, {"accountOs", "android"}});
  call(kSkyrel, "update", {map({{"uid", "7"}, {"skyrelToken", "s0"}, {"accountOs", "android"}, {"v", 1}})});
  update(kSkyrel, moved);
  const Value listed = list_of(kSkyrel);
  ASSERT_EQ(listed.size(), 2u) << show(listed);
  EXPECT_TRUE(includes(listed.at(1), R"({"uid":"7","skyrelToken":"s2","serviceTicket":"","v":1})"));
  EXPECT_EQ(show(call(kSkyrel, "get_auth_info")[0]), show(moved));

  update(kSkyrel, map({{"uid", "8"}, {"skyrelToken", "s"}, {"accountDiffInfo", map({{"os", "pc"}})}}));
  EXPECT_EQ(list_of(kSkyrel).size(), os() == Os::kWindows ? 1u : 3u)
      << "on a PC split and unsplit accounts do not mix";

  // An os of another kind names none: the account is kept under its uid alone, never the table's address.
  update(kSkyrel, map({{"uid", "9"}, {"skyrelToken", "s"}, {"accountOs", map({{"os", "ios"}})}}));
  const size_t before = list_of(kSkyrel).size();
  call(kSkyrel, "delete", {"9"});
  EXPECT_EQ(list_of(kSkyrel).size(), before - 1);
}

}  // namespace
}  // namespace vuvodez::test
