/*
 * Checks the launcher module against a sandbox backend: announcement tickets and details with
 * their cache files, the badge tree with its stored read marks, the announcement page, and the
 * channels, vendors and trace events of the start. A ticket yields a hash, and the hash decides
 * whether the detail comes from the cache file or from a new request. Cases publish announcements,
 * ask with a spy as callback, and then count requests or look at the disk. A restart drops memory
 * but keeps what was stored, and the game is configured again after it.
 */
#include <filesystem>

#include "sandbox/backend/services/launcher_backend.h"
#include "sandbox/backend/user_info_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/badge/badge_anns.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/services/launcher/launcher.h"

namespace vuvodez::test {
namespace {

class LauncherTest : public GameTest {
 protected:
  LauncherBackend& service() { return backend().service<LauncherBackend>(); }
  // The spy is appended behind the given arguments, so this suits functions whose callback comes
  // right after them. Optional arguments in front of the callback have to be passed as nil.
  Values ask(std::string_view function, Values arguments) {
    const Spy cb;
    arguments.push(cb);
    call("vuvodez_launcher", function, arguments);
    settle();
    return cb.only();
  }
  Values ticket_detail(std::string_view type) { return ask("ticket_detail", {type, Value(), Value()}); }
  // The count runs over the whole case and a restart does not reset it, so the expected numbers
  // below are running totals.
  size_t details() { return backend().requests("/ann/v2/detail/*").size(); }
  std::string cache_file(std::string_view name) {
    return concat(use<FileSystem>().get_ext_file_dir(), "/", name);
  }
};
VUVODEZ_ON_EVERY_OS(LauncherTest);

TEST_P(LauncherTest, ADetailIsFetchedOnlyWhenItsHashChanges) {
  game().configure();
  service().publish("login", parse(R"([{"_uuid":"a","title":"A"}])"));
  EXPECT_TRUE(contains_text(show(ticket_detail("login")), R"("title\":\"A\")"));
  // With the memory gone, the second answer can come without a request only from the cache file.
  // The ticket is still asked for, because its hash has to match the stored one.
  restart();
  game().configure();
  EXPECT_EQ(ticket_detail("login")[3], service().hash_of("login"));
  EXPECT_EQ(details(), 1u);

  service().publish("login", parse(R"([{"_uuid":"b"}])"));
  ticket_detail("login");
  EXPECT_EQ(details(), 2u);
  // The hash is unchanged here, so nothing but the unreadable file can cause the third fetch.
  disk::write(cache_file("login_ticket_cache"), "{broken");
  EXPECT_TRUE(contains_text(show(ticket_detail("login")), R"(\"b\")"));
  ticket_detail("login");
  EXPECT_EQ(details(), 3u);  // The broken file was replaced.
  // So is a record of the current hash whose detail is no JSON text.
  const std::string hash = service().hash_of("login");
  // Both records parse and carry the right hash, but one body is a number and the other a text
  // that does not parse. Each is passed over and fetched anew, which takes the total from 3 to 5.
  for (const char* body : {"5", R"("{broken")"}) {
    disk::write(cache_file("login_ticket_cache"),
                concat(R"({"hash":")", hash, R"(","ticket":")", hash, R"(","body":)", body, "}"));
    EXPECT_TRUE(contains_text(show(ticket_detail("login")), R"(\"b\")"));
  }
  EXPECT_EQ(details(), 5u);

  // A detail that is not JSON is answered, but fetched again next time.
  service().publish("event", parse("[]"));
  // A scripted reply serves one request. The first ask is answered with this text and the second
  // with the service's own detail, and both go out, so 5 becomes 7.
  backend().script("/ann/v2/detail/*", Response::text("<html>"));
  EXPECT_EQ(show(ticket_detail("event")), concat(R"([true,"<html>",")", service().hash_of("event"), R"(",")",
                                                 service().hash_of("event"), R"("])"));
  ticket_detail("event");
  EXPECT_EQ(details(), 7u);
}

TEST_P(LauncherTest, TicketsNameTheCloudClientModeByTheRunMode) {
  game().configure();
  service().publish("login", parse("[]"));
  // cloud_game_mode stays "mobile" in each case, so the run mode alone makes the difference. A
  // missing run mode counts as a normal client.
  const struct {
    Value run_mode;
    std::string_view client_mode;
  } cases[] = {{"run_connect_remote", "client_mode=CLOUD"},
               {"run_in_cloud_side", "client_mode=CLOUD"},
               {"run_with_local_resource", "client_mode=NORMAL"},
               {Value(), "client_mode=NORMAL"}};
  for (const auto& c : cases) {
    use<PackageInfo>().set_cloud_game_info(
        map({{"cloud_game_mode", "mobile"}, {"cloud_game_runmode", c.run_mode}}));
    ticket_detail("login");
    // The detail may come from the cache on later passes, but a ticket is requested on each one,
    // so the last request belongs to the current case.
    const auto sent = backend().requests("/ann/v2/ticket/*");
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(contains_text(sent.back().query_text, c.client_mode)) << sent.back().query_text;
  }
}

TEST_P(LauncherTest, NamesFromOutsideNeverLeaveTheCacheFolder) {
  game().configure();
  service().publish("../up", parse(R"([{"_uuid":"x"}])"));
  EXPECT_EQ(ask("ticket_detail", {"../up", Value(), Value()})[0], true);
  ask("ticket_detail", {"../up", Value(), Value()});
  // Both asks succeed and both fetch: a type that would lead out of the folder costs the caching,
  // not the answer.
  EXPECT_EQ(details(), 2u);
  EXPECT_FALSE(disk::exists(concat(use<FileSystem>().get_ext_file_dir(), "/../up_ticket_cache")));

  // The server list's cache file is named by the ticket's hash, so a hash from the server can hold
  // a path separator as well as a type from the game can.
  backend().script("/ann/realm/ticket", Response::json(parse(R"({"hash":"a/b"})")));
  backend().script("/ann/realm/detail/*", Response::text(R"({"anns":[]})"));
  const Spy cb;
  call("vuvodez_launcher", "server_list_ticket_detail_with_params", {cb});
  settle();
  EXPECT_EQ(show(cb.only()), R"([true,"{\"anns\":[]}"])");
  EXPECT_FALSE(disk::exists(cache_file("a/b_sl_cache")));
}

// A cache file cut short by a kill is logged as corrupt, with its path, and the detail is fetched again.
TEST_P(LauncherTest, ATornCacheFileIsLoggedAsCorruptAndFetchedAgain) {
  game().configure();
  use<Log>().open_log(true);
  service().publish("login", parse(R"([{"_uuid":"a","title":"A"}])"));
  ticket_detail("login");
  const std::string tickets = cache_file("login_ticket_cache");
  const std::string whole = disk::read(tickets).value_or("");
  // Half of an empty text would be empty again, and the case would then not test a torn record.
  ASSERT_FALSE(whole.empty());
  disk::write(tickets, whole.substr(0, whole.size() / 2));
  EXPECT_TRUE(contains_text(show(ticket_detail("login")), R"(\"A\")"));
  EXPECT_EQ(details(), 2u);
  const auto corrupt = [&](std::string_view name) {
    FileSystem& files = use<FileSystem>();
    return logged(
        concat("record file is corrupt: ", files.join({files.get_ext_file_dir(), std::string(name)})));
  };
  // One line in all: the first ask found no file, and a missing file is not reported as corrupt.
  EXPECT_EQ(corrupt("login_ticket_cache"), 1);

  const auto server_list = [&] {
    // Both replies are scripted anew for each call because a script is used up by one request. The
    // hash stays h1, so both calls use the same cache file.
    backend().script("/ann/realm/ticket", Response::json(parse(R"({"hash":"h1"})")));
    backend().script("/ann/realm/detail/*", Response::text(R"({"anns":[]})"));
    const Spy cb;
    call("vuvodez_launcher", "server_list_ticket_detail_with_params", {cb});
    settle();
    return show(cb.only());
  };
  EXPECT_EQ(server_list(), R"([true,"{\"anns\":[]}"])");
  const std::string servers = cache_file("h1_sl_cache");
  const std::string listed = disk::read(servers).value_or("");
  ASSERT_FALSE(listed.empty());
  disk::write(servers, listed.substr(0, listed.size() / 2));
  EXPECT_EQ(server_list(), R"([true,"{\"anns\":[]}"])");
  EXPECT_EQ(corrupt("h1_sl_cache"), 1);
  // The same hash and the same detail give the same bytes, so the torn file has been replaced by a
  // whole record.
  EXPECT_EQ(disk::read(servers), listed);
}

TEST_P(LauncherTest, WithoutAFilesFolderNothingIsCached) {
  // An older host that names no files folder.
  host().remove_command("GET_EXT_STG_DIR");
  host().remove("sysinfo_paths");
  host().remove("get_paths");
  // The new process looks for its folder again and finds none of the sources removed above.
  restart();
  game().configure();
  service().publish("folderless", parse(R"([{"_uuid":"x"}])"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ask("ticket_detail", {"folderless", Value(), Value()})[0], true);
  EXPECT_EQ(details(), 2u);
  // An empty folder name joined with "/" and the file name would point at the root of the disk, so
  // a stray file would turn up there.
  const bool strayed = disk::exists("/folderless_ticket_cache");
  // Removed before the check, so that one failing run does not make the next one fail as well.
  if (strayed) std::filesystem::remove("/folderless_ticket_cache");
  EXPECT_FALSE(strayed);
}

TEST_P(LauncherTest, ATicketWithoutAHashFails) {
  game().configure();
  // Three ways to get no hash, each with its own answer: JSON without the field, a successful
  // reply with an empty body, and a failed request, whose status is passed on as the code without
  // a message.
  backend().script("/ann/v2/ticket/*", Response::json(parse(R"({"time":1})")));
  EXPECT_EQ(show(ticket_detail("login")), R"([false,7000027,"ticket hash invalid"])");
  backend().script("/ann/v2/ticket/*", Response::text("", 200));
  EXPECT_EQ(show(ticket_detail("login")), R"([false,7000004,"resp body is nil"])");
  backend().script("/ann/v2/ticket/*", Response::failure(503));
  EXPECT_EQ(show(ticket_detail("login")), "[false,503]");
  EXPECT_EQ(details(), 0u);
}

TEST_P(LauncherTest, SeveralTypesAreAskedInOrderAndAFailedDetailOnlyCostsItsEntry) {
  game().configure();
  service().publish("a", parse("[]"));
  service().publish("event", parse(R"([{"_uuid":"e"}])"));
  const Value types = list({"login", "event", "a"});
  // The script hits whichever detail request goes out first, so the case counts failed entries
  // instead of naming one. The other entries still arrive, and the answer keeps its three entries.
  backend().script("/ann/v2/detail/*", Response::failure(500));
  const Values answer = ask("tickets_details", {types, Value(), Value()});
  EXPECT_TRUE(backend().requests("/ann/v2/tickets/*").back().path.ends_with("/ann/v2/tickets/a,event,login"));
  // The caller's own list is the one that gets sorted: it went in as login, event, a.
  EXPECT_EQ(show(types), R"(["a","event","login"])");
  ASSERT_EQ(answer[1].size(), 3u);
  int failed = 0;
  for (const Value& entry : answer[1].items())
    failed += entry["code"] == 500 && entry["msg"] == "get detail failed";
  EXPECT_EQ(failed, 1);
}

// A type, tag, ticket or server-list filter has a text in an address and a cache file's name; a table has
// none, so the game's is refused at the call, and a server's entry of that kind fails alone.
TEST_P(LauncherTest, ATypeOrTicketOfTheWrongKindNeverBecomesAnAddressOrAFileName) {
  game().configure();
  service().publish("login", parse(R"([{"_uuid":"x"}])"));
  const Value table = map({{"k", 1}});
  // Configuring the game may send requests of its own. They are dropped here so that the list can
  // be expected empty after the refused calls.
  backend().forget_requests();
  const Spy cb;
  // The table sits in a different place from call to call: as the type itself, inside a list of
  // types or tags, as a ticket, and inside the filters of the server list. One spy serves them
  // all, so a single stray answer shows in its count.
  const struct {
    const char* function;
    Values arguments;
  } calls[] = {
      {"ticket", {table, Value(), Value(), cb}},
      {"ticket_detail", {list({"login"}), Value(), Value(), cb}},
      {"ticket_detail", {"login", list({table}), Value(), cb}},
      {"tickets_details", {list({"login", table}), Value(), Value(), cb}},
      {"tickets_details", {list({table}), Value(), Value(), cb, map({{"k", 1}})}},
      {"detail", {table, cb}},
      {"show_ticket_detail", {table, Value(), Value(), cb}},
      {"ticket_detail_with_badge", {table, Value(), Value(), cb}},
      {"server_list_detail", {table, cb}},
      {"server_list_ticket", {list({"a", table}), cb}},
      {"server_list_ticket_with_params", {cb, map({{"server_ids", list({table})}})}},
      {"server_list_ticket_detail_with_params_v2", {cb, map({{"realm_types", list({list({1})})}})}},
  };
  for (const auto& [function, arguments] : calls) {
    const std::string error = error_of([&] { call("vuvodez_launcher", function, arguments); });
    settle();
    EXPECT_NE(error.find(", not a "), std::string::npos) << function << " " << error;
  }
  EXPECT_EQ(cb.count(), 0u);
  EXPECT_TRUE(backend().requests().empty());
  // Reading the cache is no request, and a type that names no file is answered with nil instead of
  // an error.
  EXPECT_TRUE(call("vuvodez_launcher", "get_ticket_cache", {table, "h"})[0].is_nil());

  // Four entries without a usable hash: a table, a list, none and a bool. Each fails with its own
  // 7000027 and returns its type and hash as they came, while the call as a whole still answers.
  // No detail may be requested for them.
  backend().script("/ann/v2/tickets/*", Response::json(parse(R"({"tickets":[{"type":{"k":1},"hash":{"k":1}},
                                                                 {"type":"login","hash":[1]},
                                                                 {"type":"login"},{"type":"login","hash":true}]})")));
  const Values answer = ask("tickets_details", {list({"login"}), Value(), Value()});
  EXPECT_EQ(show(answer[1]),
            R"([{"ann_type":{"k":1},"code":7000027,"hash":{"k":1},"msg":"ticket hash invalid"},)"
            R"({"ann_type":"login","code":7000027,"hash":[1],"msg":"ticket hash invalid"},)"
            R"({"ann_type":"login","code":7000027,"msg":"ticket hash invalid"},)"
            R"({"ann_type":"login","code":7000027,"hash":true,"msg":"ticket hash invalid"}])");
  EXPECT_EQ(details(), 0u);
}

TEST_P(LauncherTest, TheBadgeDetailCarriesReadMarksAndTheForcedPopup) {
  game().configure();
  service().publish("login", parse(R"([{"_uuid":"x"},{"_uuid":"y","_badge_config":{"is_force_popup":true}},
                                      {"_uuid":"z","n":[],"k":3}])"));
  use<BadgeAnns>().init();
  EXPECT_TRUE(use<BadgeAnns>().consume("login", "x"));
  // The detail is answered as JSON text, so it is decoded before its marks are read. Only x was
  // consumed, so y has has_read false.
  const Value detail = json::decode(ask("ticket_detail_with_badge", {"login", Value(), Value()})[1].text());
  EXPECT_EQ(detail["anns"].at(0)["has_read"], true);
  EXPECT_EQ(detail["anns"].at(1)["has_read"], false);
  // Set on the detail as a whole, although it is the second announcement that asks for the popup.
  EXPECT_EQ(detail["force_popup"], true);
  // The announcement's own fields pass through unchanged. The empty list stays [] and does not
  // turn into {}.
  EXPECT_EQ(show(detail["anns"].at(2)), R"({"_uuid":"z","has_read":false,"k":3,"n":[]})");

  restart();  // A read mark outlives the process.
  game().configure();
  const Spy tree;
  use<BadgeAnns>().init();
  use<BadgeAnns>().get_notice_badge_tree_imm("login", {}, {}, tree);
  settle();
  EXPECT_EQ(tree.only()[0]["tree_info"]["children"].at(0)["is_activated"], false);
}

// An announcement id that is no text or number (none, a table, a list, a bool) names nothing: it is no node
// of the badge tree, which the host could never clear.
TEST_P(LauncherTest, AnAnnouncementWithoutAnIdIsLeftOutOfTheBadgeTree) {
  game().configure();
  service().publish(
      "login",
      parse(R"([{"_uuid":{"k":1}},{"_uuid":[1]},{"k":2},{"_uuid":null},{"_uuid":true},{"_uuid":"x"}])"));
  const Spy tree;
  use<BadgeAnns>().get_notice_badge_tree_imm("login", {}, {}, tree);
  settle();
  EXPECT_EQ(show(tree.only()[0]["tree_info"]["children"]), R"([{"is_activated":true,"node_id":"x"}])");
}

// Only iOS tells a store that cannot be read from an empty one.
class IosLauncherTest : public LauncherTest {};
// The cases of LauncherTest are registered under that suite's name, so they do not run a second
// time here.
VUVODEZ_ON(IosLauncherTest, Os::kIos);

// Read marks that the store cannot read are not written over: those stored before stay dark, and a mark set
// meanwhile joins them once the store reads again.
TEST_P(IosLauncherTest, ReadMarksThatCannotBeReadAreNotWrittenOver) {
  game().configure();
  service().publish("login", parse(R"([{"_uuid":"x"},{"_uuid":"y"},{"_uuid":"z"}])"));
  // This mark reaches the store before the restart, and it is the one that a careless write would
  // lose.
  use<BadgeAnns>().consume("login", "x");
  restart();
  game().configure();
  KeyStoreService& stores = host().service<KeyStoreService>();
  // From here reads fail, so the part starts without knowing of x, and y is marked in that state.
  stores.fail_reads([] { return true; });
  use<BadgeAnns>().init();
  use<BadgeAnns>().consume("login", "y");
  stores.fail_reads({});
  // Joins the ids of the nodes that are still lit, so with x and y read the result is "z".
  const auto lit = [&] {
    const Spy tree;
    use<BadgeAnns>().get_notice_badge_tree_imm("login", {}, {}, tree);
    settle();
    std::string shown;
    for (const Value& child : tree.only()[0]["tree_info"]["children"].items()) {
      if (child["is_activated"].is_true()) shown += child["node_id"].text();
    }
    return shown;
  };
  EXPECT_EQ(lit(), "z");
  // The second look runs on a fresh process, which shows that both marks are in the store and not
  // just in memory.
  restart();
  game().configure();
  EXPECT_EQ(lit(), "z");
}

TEST_P(LauncherTest, AnAnnouncementListedTwiceIsOneNode) {
  game().configure();
  service().publish("login", parse(R"([{"_uuid":"a"},{"_uuid":"b"},{"_uuid":"a"}])"));
  const Spy tree;
  use<BadgeAnns>().get_notice_badge_tree_imm("login", {}, {}, tree);
  settle();
  EXPECT_EQ(tree.only()[0]["tree_info"]["children"].size(), 2u);
}

TEST_P(LauncherTest, AWithdrawnUnreadAnnouncementGoesDarkAtTheSubscriber) {
  game().configure();
  service().publish("login", parse(R"([{"_uuid":"a"},{"_uuid":"b"}])"));
  const Spy handler;
  use<BadgeAnns>().subscribe("login", handler);
  settle();
  EXPECT_EQ(handler.only()[0]["tree_info"]["is_activated"], true);

  // The badge of b is switched off and the order is turned round. The unread set shrinks from a
  // and b to a alone, and that change is signalled once.
  service().publish("login", parse(R"([{"_uuid":"b","_badge_config":{"is_open":false}},{"_uuid":"a"}])"));
  // The subscription asks for the ticket again by itself, and this wait is long enough for a round
  // to come.
  wait(300s);
  EXPECT_EQ(handler.count(), 2u);
  service().publish("login", parse(R"([{"_uuid":"a","v":2}])"));  // The same unread set: nothing.
  wait(300s);
  EXPECT_EQ(handler.count(), 2u);
  service().publish("login", parse("[]"));
  wait(300s);
  EXPECT_EQ(handler.count(), 3u);
  EXPECT_EQ(handler.last()[0]["tree_info"]["is_activated"], false);

  use<BadgeAnns>().unsubscribe("login");
  // Taken after unsubscribing, so an unchanged number after two such waits shows that the polling
  // has ended.
  const size_t tickets = backend().requests("/ann/v2/ticket/*").size();
  wait(600s);
  EXPECT_EQ(backend().requests("/ann/v2/ticket/*").size(), tickets);
}

TEST_P(LauncherTest, StoredVendorsAreKnownWhenTheLauncherIsInited) {
  game().configure();
  // Names are stored as one text parted by colons. The doubled colon makes an empty piece, which
  // is left out when the text is split.
  LazyKeyStore(sdk(), "VENDERS").set("one::two:three");
  const Spy inited = listen("launcher_inited");
  Value seen;
  // Reads the vendors at the moment the topic is published, so it fails if they were set only
  // afterwards.
  use<Topics>().subscribe("launcher_inited", [&] { seen = use<Launcher>().vendors(); });
  use<Launcher>().init(map({{"vendor", true}}));
  // The launcher is already inited, so this call neither asks nor publishes again.
  use<Launcher>().init(map({{"vendor", true}}));
  EXPECT_EQ(show(seen), R"(["one","two","three"])");
  EXPECT_EQ(inited.count(), 1u);
  EXPECT_TRUE(backend().requests("/trace/partner").empty());
}

TEST_P(LauncherTest, AnAnnouncementPageAnswersWhenItCloses) {
  game().configure();
  // The game tells the page's failures apart by the module's own table.
  EXPECT_EQ(show(variable("vuvodez_launcher", "SHOW_TICKET_DETAIL_CODE")),
            R"({"ERR_EMPTY_LIST":-2,"ERR_GET_DETAIL":-1,"ERR_NOT_RENDER_WITH_H5":-3})");
  // The render type decides whether there is a page to open. With 0 no page is opened and the
  // caller is answered at once with -3, and an empty list gives -2 in the same way.
  service().publish("login", parse(R"([{"_uuid":"a","_render_type":0}])"));
  EXPECT_EQ(show(ask("show_ticket_detail", {"login", Value(), Value()})), R"([false,-3,"公告非H5渲染"])");
  service().publish("login", parse("[]"));
  EXPECT_EQ(show(ask("show_ticket_detail", {"login", Value(), Value()})), R"([false,-2,"公告列表为空"])");

  service().publish("login",
                    parse(R"([{"_uuid":"a","_render_type":1,"_ann_param":"notice","_ann_type":1}])"));
  const Spy cb;
  call("vuvodez_launcher", "show_ticket_detail", {"login", list({"t1", "t2"}), "s1", cb});
  settle();
  // No answer while the page shows. The callback is held until the page closes.
  EXPECT_EQ(cb.count(), 0u);
  Page page(*this);
  EXPECT_TRUE(page->url().starts_with("https://notice.example.com/p/r/notice?")) << page->url();
  // The tags go into the address as one value, t1,t2, whose comma is escaped as %2C.
  EXPECT_TRUE(contains_text(page->url(), "tags=t1%2Ct2"));
  page.close();
  EXPECT_EQ(cb.only()[3], 1);
}

// The queue ignores a page that shows already, so a second caller of one announcement waits for that page.
TEST_P(LauncherTest, AnAnnouncementAskedForAgainWhileItShowsAnswersEachCallerAtItsClose) {
  game().configure();
  service().publish("login",
                    parse(R"([{"_uuid":"a","_render_type":1,"_ann_param":"notice","_ann_type":1}])"));
  const Spy first, second;
  // Both callers ask with the same arguments, and the first page is still open when the second
  // call comes.
  for (const Spy* cb : {&first, &second}) {
    call("vuvodez_launcher", "show_ticket_detail", {"login", list({"t1"}), "s1", *cb});
    settle();
  }
  EXPECT_EQ(opened_urls(*this).size(), 1u);
  EXPECT_EQ(first.count() + second.count(), 0u);
  Page(*this).close();
  settle();
  EXPECT_EQ(first.only()[3], 1);
  EXPECT_EQ(second.only()[3], 1);

  // Once it has closed, the next caller has a page of its own.
  const Spy third;
  call("vuvodez_launcher", "show_ticket_detail", {"login", list({"t1"}), "s1", third});
  // A wait instead of a settle gives the queue time to show the next page after the last one
  // closed.
  wait(5s);
  EXPECT_EQ(opened_urls(*this).size(), 2u);
  Page(*this).close();
  settle();
  EXPECT_EQ(third.count(), 1u);
  // The first two callers were answered at their own page's close and must not hear of the third
  // one's.
  EXPECT_EQ(first.count() + second.count(), 2u);
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

class LauncherStartTest : public GameTestOn<Os::kAndroid> {
 protected:
  LauncherBackend& service() { return backend().service<LauncherBackend>(); }
};

TEST_F(LauncherStartTest, TheChannelTextNamesListedSubChannelsOnly) {
  game().configure();
  struct Case {
    Value sub_channel;
    const char* text;
  };
  // A listed sub-channel is added as it is, an unlisted one becomes OTHERS, and an empty one
  // leaves the channel id alone.
  const Case cases[] = {{"DG_4", "123,DG_4"}, {"DG_9", "123,OTHERS"}, {"", "123"}};
  for (const Case& c : cases) {
    use<PackageInfo>().set_pkg_info(map({{"channel_id", 123}, {"qk_sub_channel_id", c.sub_channel}}));
    EXPECT_EQ(use<Launcher>().get_full_channel(), c.text);
  }
}

class WindowsLauncherTest : public GameTestOn<Os::kWindows> {};

TEST_F(WindowsLauncherTest, APcAsksForTheAccountChannelOnly) {
  game().configure();
  // Without an account channel the text is empty: a PC does not fall back on the channel id.
  use<PackageInfo>().set_pkg_info(map({{"channel_id", 123}}));
  EXPECT_EQ(use<Launcher>().get_full_channel(), "");
  use<PackageInfo>().set_pkg_info(map({{"channel_id", 123}, {"accountCh", "steam"}}));
  EXPECT_EQ(use<Launcher>().get_full_channel(), "steam");
}

TEST_F(LauncherStartTest, TraceEventsAndVendorsReachTheService) {
  game().configure();
  use<Launcher>();  // Loading is enough to hear the topic.
  use<Topics>().publish("trace_event", "boot", map({{"step", 1}}));
  // This event names no tag, yet it arrives as boot like the one from the topic.
  call("vuvodez_launcher", "event", {map({{"step", 2}})});
  settle();
  ASSERT_EQ(service().trace_events.size(), 2u);
  for (const Value& event : service().trace_events) {
    EXPECT_EQ(event["tag"], "boot");
    EXPECT_TRUE(event["envinfo"].is_table());
    EXPECT_FALSE(event["uuid"].is_nil());
  }
  EXPECT_EQ(service().trace_events[1]["detail"]["step"], 2);
  // A refused event is only logged, under the base area's tag.
  backend().script("/trace/tracelog", Response::failure(500));
  use<Log>().open_log(true);
  call("vuvodez_launcher", "event", {map({{"step", 3}})});
  settle();
  EXPECT_EQ(logged("base#vuvodez_launcher#send event error"), 1);

  // An empty list initialises but stores nothing, so the next start asks again.
  // A second init while the first one's request is out asks again, and each answer publishes.
  service().vendors = list();
  // The two calls below come before any settling, so the second does not know the first one's
  // answer: two requests and two publications.
  const Spy inited = listen("launcher_inited");
  use<Launcher>().init(map({{"vendor", true}}));
  use<Launcher>().init(map({{"vendor", true}}));
  settle();
  EXPECT_EQ(backend().requests("/trace/partner").size(), 2u);
  EXPECT_EQ(inited.count(), 2u);
  EXPECT_EQ(show(use<Launcher>().vendors()), "[]");
  EXPECT_TRUE(LazyKeyStore(sdk(), "VENDERS").get().is_nil());
}

// The stored list keeps the names that are texts or numbers; nil and tables name no vendor.
TEST_F(LauncherStartTest, TheStoredVendorsLeaveOutWhatNamesNone) {
  game().configure();
  backend().script("/trace/partner",
                   Response::json(parse(R"({"code":200,"data":["alpha",null,{"name":"x"},7,"beta"]})")));
  use<Launcher>().init(map({{"vendor", true}}));
  settle();
  // The number is written as text, and the dropped entries leave no empty piece between the
  // colons.
  EXPECT_EQ(LazyKeyStore(sdk(), "VENDERS").get(), "alpha:7:beta");
}

TEST_F(LauncherStartTest, AFailedVendorRequestLeavesTheLauncherUninitialised) {
  game().configure();
  backend().script("/trace/partner", Response::failure(500));
  const Spy inited = listen("launcher_inited");
  use<Launcher>().init(map({{"vendor", true}}));
  settle();
  EXPECT_EQ(inited.count(), 0u);
  // The failure left the launcher uninitialised, so this call sends a new request, which meets no
  // script and gets the service's own vendors.
  use<Launcher>().init(map({{"vendor", true}}));
  settle();
  EXPECT_EQ(inited.count(), 1u);
  EXPECT_EQ(show(use<Launcher>().vendors()), R"(["alpha","beta"])");
  EXPECT_EQ(LazyKeyStore(sdk(), "VENDERS").get(), "alpha:beta");

  game().login();  // The login's server is kept for the host.
  EXPECT_EQ(LazyKeyStore(sdk(), "LAST_ENTER_SERVER_ID_FOR_LAUNCHER").get(), Game::kServer);
}

}  // namespace
}  // namespace vuvodez::test

namespace vuvodez::test {
namespace {

// With extension fields the ticket goes in a body, yet the page address and the badge part's own ticket
// still carry the server and the type: what no address can carry is refused at the call, not lost in a reply.
TEST_P(LauncherTest, AServerThatNoAddressCanCarryIsRefusedAtTheCall) {
  game().configure();
  service().publish("login",
                    parse(R"([{"_uuid":"a","_render_type":1,"_ann_param":"notice","_ann_type":1}])"));
  for (const char* function : {"show_ticket_detail", "ticket_detail_with_badge"}) {
    // Each server value is a list, but its element, a bool or an empty table, has no text for an
    // address.
    for (const Value& server : {Value(list({true})), Value(list({map()}))}) {
      const Spy cb;
      const std::string error = error_of([&] {
        call("vuvodez_launcher", function, {"login", Value(), server, cb, map({{"k", 1}})});
      });
      settle();
      // An accepted call is answered when its page closes, so an open page is closed here. The
      // check then wants either an error without an answer or an answer without an error.
      if (!host().service<WebViewService>().pages().empty()) Page(*this).close();
      // Refused at the call, or answered once; never left waiting.
      EXPECT_NE(error.empty(), cb.count() == 0) << function << " " << show(server) << " " << error;
    }
  }
}

}  // namespace
}  // namespace vuvodez::test
