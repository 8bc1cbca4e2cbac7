#include "vuvodez/res/offline_pages.h"

#include <functional>
#include <limits>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/package_service.h"
#include "sandbox/host/zip_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/webview/web.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kPage = "https://act.example.com/a/index.html";
constexpr std::string_view kCode = "act.example.com/a/index.html";
constexpr std::string_view kModule = "res.brisla.vuvodez_brisla";

class OfflinePagesTest : public GameTest {
 protected:
  std::string files_dir() { return host().service<FileService>().files_dir(); }
  std::string on_disk(std::string_view relative) { return concat(files_dir(), "/", relative); }
  void put(std::string_view relative, std::string_view bytes) {
    ASSERT_TRUE(disk::write(on_disk(relative), bytes));
  }
  bool exists(std::string_view relative) { return disk::exists(on_disk(relative)); }
  // The page cache as a restarted app finds it.
  void cache(const Value& records) { put("vuvodez_brisla_res/config", *json::encode(records)); }
  Value cached() { return parse(disk::read(on_disk("vuvodez_brisla_res/config")).value_or("null")); }
  // A package that the app carries, listed in the carried key list.
  void carry(std::string_view folder, const Value& config, std::string archive) {
    PackageService& package = host().service<PackageService>();
    carried_ += concat(folder, "\n");
    package.put("vuvodez_brisla_res/config", carried_);
    package.put(concat("vuvodez_brisla_res/", folder, "/config"), *json::encode(config));
    package.put(concat("vuvodez_brisla_res/", config["res_key"], "/", config["version"], ".zip"),
                std::move(archive));
  }
  std::string served(std::string_view url) { return use<OfflinePages>().get_url_from_cache(url); }
  // Publishes `version` of the page package "k" for the page, active, with the `ext` fields added; gives the
  // folder of its archive below "/files/res/".
  std::string publish_package(std::string_view version, std::string_view archive, const Value& ext) {
    ResVersions versions{backend(), "bz_h5_res", "k"};
    versions.publish_single(version, "k.zip", archive);
    const Value item = deep_copy(versions.entry());
    item.set("key", "k");
    item.set("handler", "bzH5Handler");
    const Value fields = map({{"_bz_urls", list({kPage})}, {"_bz_activeStatus", 1}});
    for (const Value::Entry& field : ext.entries()) fields.put(field.key, field.value);
    item.set("ext", fields);
    backend().service<ConfigCenterService>().publish("bz_h5_res", map({{"k", item}}));
    return versions.folder(version);
  }
  // Asks the centre for the page packages, as its poll does.
  void poll() {
    Spy fetched;
    use<ConfigCenter>().get_configs_from_server({"bz_h5_res"}, fetched);
    settle();
  }
  // Makes every read of the cache file fail while the file stays; gives the reader that reads it again.
  // Until `read_cache_again_and_restart`, the host's reader answers nothing for the cache file.
  void fail_cache_reads() {
    const std::string reader = os() == Os::kIos ? "read_file" : "lread";
    const Callback read_other = host().function(reader);
    host().define(reader, [read_other](Args args) -> Values {
      if (args[0].is_text() && args[0].text().ends_with("/vuvodez_brisla_res/config")) return {Value()};
      return read_other.apply(args);
    });
    restore_reader_ = [this, reader, read_other] { host().define(reader, read_other); };
  }
  // The cache file reads again, the pages save once more, and the app starts anew.
  void read_cache_again_and_restart() {
    restore_reader_();
    use<OfflinePages>().update_data_with_config(use<ConfigCenter>().get_config("bz_h5_res"));
    game().restart();
    game().init();
  }
  size_t releases() {
    return host().calls(os() == Os::kIos ? "release_bundle_res" : "RELASE_BUILTIN_RES").size();
  }

 private:
  std::string carried_;
  std::function<void()> restore_reader_;
};
VUVODEZ_ON_MOBILE(OfflinePagesTest);

TEST_P(OfflinePagesTest, ServesTheNewestUnpackedCopyWithTheQueryAndFragment) {
  put("vuvodez_brisla_res/k/3/index.html", "<p>3</p>");
  cache(map({{kCode, map({{"key", "k"},
                          {"version", "3"},
                          {"activeStatus", 1},
                          {"paths", map({{"3", "vuvodez_brisla_res/k/3/index.html"}})}})}}));
  const Spy inited = listen(topic::brisla::INITED);
  game().init();
  EXPECT_EQ(inited.count(), 1u);

  const std::string local = concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html"));
  for (const auto* url :
       {"https://act.example.com/a/index.html?x=1#top", "http://act.example.com/a/index.html?x=1#top",
        "file://act.example.com/a/index.html?x=1#top"}) {
    EXPECT_EQ(served(url), local + "?x=1#top") << url;
  }
  for (const auto* other : {"https://act.example.com/a/index.html/", "https://act.example.com/A/index.html",
                            "ftp://act.example.com/a/index.html"}) {
    EXPECT_EQ(served(other), other);
  }
  // The page loads from the network once its copy is gone.
  std::filesystem::remove(on_disk("vuvodez_brisla_res/k/3/index.html"));
  EXPECT_EQ(served(kPage), kPage);
}

// A copy on disk stands for the page it copies: it gets the tokens only where the page itself would.
TEST_P(OfflinePagesTest, ACopyGetsTheStartUpDataOnlyOfAPageServedOverHttps) {
  put("vuvodez_brisla_res/k/3/index.html", "<p>3</p>");
  cache(map(
      {{kCode, map({{"activeStatus", 1}, {"paths", map({{"3", "vuvodez_brisla_res/k/3/index.html"}})}})}}));
  game().init();
  for (const std::string_view scheme : {"https", "http"}) {
    use<Web>().open_webview(concat(scheme, "://act.example.com/a/index.html"));
    Page page(*this);
    EXPECT_TRUE(page->url().starts_with("file://"));
    EXPECT_EQ(page.startup_data()["tokens"].is_table(), scheme == "https") << scheme;
    page.close();
    wait(1s);
  }
}

// A cache file cut short by a kill is logged as corrupt; the pages then load from the network.
TEST_P(OfflinePagesTest, ATornCacheFileIsLoggedAsCorrupt) {
  put("vuvodez_brisla_res/k/3/index.html", "<p>3</p>");
  cache(map(
      {{kCode, map({{"activeStatus", 1}, {"paths", map({{"3", "vuvodez_brisla_res/k/3/index.html"}})}})}}));
  const std::string whole = disk::read(on_disk("vuvodez_brisla_res/config")).value_or("");
  put("vuvodez_brisla_res/config", whole.substr(0, whole.size() / 2));
  game().configure();
  use<Log>().open_log(true);
  game().init();
  EXPECT_EQ(logged("record file is corrupt: vuvodez_brisla_res/config"), 1);
  EXPECT_EQ(served(kPage), kPage);
}

// A cache file that is there but cannot be read serves no page, and is not written over: the pages recorded
// meanwhile join the stored ones once it reads again, and the versions stored for them stay known, so that
// the next start removes those it no longer serves.
TEST_P(OfflinePagesTest, ACacheFileThatCannotBeReadIsNotWrittenOver) {
  put("vuvodez_brisla_res/k/3/index.html", "<p>3</p>");
  put("vuvodez_brisla_res/k/1/index.html", "<p>1</p>");
  cache(map(
      {{"host/a", map({{"activeStatus", 1}, {"paths", map({{"3", "vuvodez_brisla_res/k/3/index.html"}})}})},
       {kCode, map({{"activeStatus", 1}, {"paths", map({{"1", "vuvodez_brisla_res/k/1/index.html"}})}})}}));
  fail_cache_reads();
  publish_package("2", ZipService::archive_of({{"index.html", "<p>2</p>"}}),
                  map({{"_bz_path", "/index.html"}}));
  game().init();
  poll();
  use<OfflinePages>().init();  // Started again by the game: the page recorded meanwhile is still held.
  EXPECT_EQ(served("https://host/a"), "https://host/a");
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
  EXPECT_EQ(show(cached()[kCode]["paths"]), R"({"1":"vuvodez_brisla_res/k/1/index.html"})");

  read_cache_again_and_restart();
  EXPECT_EQ(served("https://host/a"), concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html")));
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
  EXPECT_FALSE(exists("vuvodez_brisla_res/k/1"));
  EXPECT_EQ(show(cached()[kCode]["paths"]), R"({"2":"vuvodez_brisla_res/k/2/index.html"})");
}

// While the cache file cannot be read, the folders of the pages stored in it are unknown: a version that a
// page recorded meanwhile no longer serves stays on disk, since a stored page may be served from it.
TEST_P(OfflinePagesTest, NoVersionIsRemovedWhileTheCacheFileCannotBeRead) {
  put("vuvodez_brisla_res/k/3/index.html", "<p>3</p>");
  cache(map({{"host/a",
              map({{"activeStatus", 1}, {"paths", map({{"3", "vuvodez_brisla_res/k/3/index.html"}})}})}}));
  fail_cache_reads();
  game().init();
  for (const std::string_view version : {"3", "4"}) {
    publish_package(version, ZipService::archive_of({{"index.html", concat("<p>", version, "</p>")}}),
                    map({{"_bz_path", "/index.html"}}));
    poll();
  }
  use<OfflinePages>().init();  // The page recorded meanwhile holds versions 3 and 4, and serves 4.
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/4/index.html")));
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/3/index.html"));

  read_cache_again_and_restart();
  EXPECT_EQ(served("https://host/a"), concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html")));
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/4/index.html")));
}

TEST_P(OfflinePagesTest, FindsAPageCodeThatHoldsPatternCharacters) {
  const std::string code = "act.example.com/100%-off.v2/index.html";
  put("vuvodez_brisla_res/k/1/index.html", "x");
  cache(map({{code, map({{"activeStatus", "1"},
                         {"paths", map({{"1", "file://vuvodez_brisla_res/k/1/index.html"}})}})}}));
  game().init();
  EXPECT_EQ(served(concat("https://", code, "?p=%25")),
            concat("file://", on_disk("vuvodez_brisla_res/k/1/index.html"), "?p=%25"));
}

TEST_P(OfflinePagesTest, StartUpKeepsOnlyTheCopyThatIsServed) {
  for (const auto* version : {"1", "2", "3"})
    put(concat("vuvodez_brisla_res/k/", version, "/a/index.html"), version);
  put("vuvodez_brisla_res/old/1/index.html", "old");
  put("vuvodez_brisla_res/off/1/index.html", "1");
  put("vuvodez_brisla_res/off/2/index.html", "2");
  put("outside/keep.txt", "keep");
  const auto paths = [](std::string_view key, std::initializer_list<std::string_view> versions) {
    const Value paths = map();
    for (const auto version : versions)
      paths.set(version, concat("vuvodez_brisla_res/", key, "/", version, "/a/index.html"));
    return paths;
  };
  const Value off_paths =
      map({{"1", "vuvodez_brisla_res/off/1/index.html"}, {"2", "vuvodez_brisla_res/off/2/index.html"}});
  cache(
      map({{"host/live", map({{"activeStatus", 1}, {"expireOn", 0}, {"paths", paths("k", {"1", "3", "2"})}})},
           {"host/expired", map({{"activeStatus", 1},
                                 {"expireOn", 1000},
                                 {"paths", map({{"1", "vuvodez_brisla_res/old/1/index.html"}})}})},
           {"host/off", map({{"activeStatus", 0}, {"paths", off_paths}})},
           {"host/empty", map({{"activeStatus", 1}, {"paths", list()}})},
           {"host/hostile",
            map({{"activeStatus", 0}, {"paths", map({{"9", "outside/keep.txt"}, {"8", "x"}})}})}}));
  Analytics analytics(*this);
  game().init();

  EXPECT_NE(served("https://host/live"), "https://host/live");
  for (const auto* url : {"https://host/expired", "https://host/off", "https://host/empty"})
    EXPECT_EQ(served(url), url);
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/3/a/index.html"));
  EXPECT_FALSE(exists("vuvodez_brisla_res/k/1"));
  EXPECT_FALSE(exists("vuvodez_brisla_res/k/2"));
  EXPECT_FALSE(exists("vuvodez_brisla_res/old/1"));
  EXPECT_TRUE(exists("vuvodez_brisla_res/off/2/index.html"));
  EXPECT_FALSE(exists("vuvodez_brisla_res/off/1"));
  EXPECT_TRUE(exists("outside/keep.txt"));

  const Value saved = cached();
  EXPECT_EQ(show(saved["host/live"]["paths"]), R"({"3":"vuvodez_brisla_res/k/3/a/index.html"})");
  EXPECT_TRUE(saved["host/expired"]["paths"].empty());
  EXPECT_EQ(saved["host/off"]["paths"].size(), 1u);
  std::vector<std::string> results;
  for (const Value& action : analytics.actions("local_path_set_to_webview"))
    results.push_back(show(action["result"]));
  EXPECT_EQ(results.size(), 5u);
}

// A version that another page is still served from stays on storage, and so in the record of the page
// that no longer uses it, which tries again at a later start.
TEST_P(OfflinePagesTest, AVersionAnotherPageIsServedFromStaysInEveryRecord) {
  for (const auto* file : {"k/1/a.html", "k/2/a.html", "k/1/b.html"})
    put(concat("vuvodez_brisla_res/", file), "x");
  cache(map(
      {{"host/a", map({{"activeStatus", 1},
                       {"paths", map({{"1", "vuvodez_brisla_res/k/1/a.html"},
                                      {"2", "vuvodez_brisla_res/k/2/a.html"}})}})},
       {"host/b", map({{"activeStatus", 1}, {"paths", map({{"1", "vuvodez_brisla_res/k/1/b.html"}})}})}}));
  game().init();

  EXPECT_TRUE(exists("vuvodez_brisla_res/k/1/b.html"));
  EXPECT_EQ(show(cached()["host/a"]["paths"]),
            R"({"1":"vuvodez_brisla_res/k/1/a.html","2":"vuvodez_brisla_res/k/2/a.html"})");
}

// The copy a page is served from is kept from every removal through the storage guard, and a version that
// another owner keeps stays on storage and in the record.
TEST_P(OfflinePagesTest, AServedCopyIsKeptAndAVersionAnotherOwnerKeepsStays) {
  for (const auto* version : {"1", "2", "3"}) put(concat("vuvodez_brisla_res/k/", version, "/a.html"), "x");
  cache(map({{"host/a", map({{"activeStatus", 1},
                             {"paths", map({{"1", "vuvodez_brisla_res/k/1/a.html"},
                                            {"2", "vuvodez_brisla_res/k/2/a.html"},
                                            {"3", "vuvodez_brisla_res/k/3/a.html"}})}})}}));
  StorageGuard& guard = use<StorageGuard>();
  guard.keep("game", on_disk("vuvodez_brisla_res/k/1"));
  game().init();

  EXPECT_TRUE(exists("vuvodez_brisla_res/k/1/a.html"));
  EXPECT_FALSE(exists("vuvodez_brisla_res/k/2"));
  EXPECT_EQ(show(cached()["host/a"]["paths"]),
            R"({"1":"vuvodez_brisla_res/k/1/a.html","3":"vuvodez_brisla_res/k/3/a.html"})");
  EXPECT_EQ(guard.remove(on_disk("vuvodez_brisla_res/k/3"), "another sweep").code, StorageGuard::kKeptCode);
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/3/a.html"));
}

// The cache file is replaced through a draft beside it, whose name a package's key may take: a package
// folder that stands in the draft's way is not removed while a page is served from it.
TEST_P(OfflinePagesTest, APackageFolderInTheWayOfTheCacheDraftStaysWhileItIsServed) {
  for (const auto* version : {"1", "2"})
    put(concat("vuvodez_brisla_res/config.draft/", version, "/a.html"), "x");
  cache(map({{kCode, map({{"activeStatus", 1},
                          {"paths", map({{"1", "vuvodez_brisla_res/config.draft/1/a.html"},
                                         {"2", "vuvodez_brisla_res/config.draft/2/a.html"}})}})}}));
  game().init();

  EXPECT_FALSE(exists("vuvodez_brisla_res/config.draft/1"));
  EXPECT_TRUE(exists("vuvodez_brisla_res/config.draft/2/a.html"));
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/config.draft/2/a.html")));
}

// A record whose versions are not a map of version to path (valid JSON of another shape) names no version for
// certain: nothing it lists is removed.
TEST_P(OfflinePagesTest, ARecordOfAnotherShapeRemovesNothingItLists) {
  for (const auto* version : {"1", "3"}) put(concat("vuvodez_brisla_res/k/", version, "/a.html"), "x");
  cache(map({{"host/a",
              map({{"activeStatus", 1},
                   {"paths", list({"vuvodez_brisla_res/k/3/a.html", "vuvodez_brisla_res/k/1/a.html"})}})}}));
  game().init();

  EXPECT_TRUE(exists("vuvodez_brisla_res/k/1/a.html"));
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/3/a.html"));
}

// A switched-off page keeps its newest version on storage for when it is switched on again, also when
// another page drops that version.
TEST_P(OfflinePagesTest, AVersionASwitchedOffPageKeepsStaysOnStorage) {
  for (const auto* file : {"k/2/a.html", "k/3/a.html", "k/2/b.html"})
    put(concat("vuvodez_brisla_res/", file), "x");
  cache(map(
      {{"host/a", map({{"activeStatus", 1},
                       {"paths", map({{"2", "vuvodez_brisla_res/k/2/a.html"},
                                      {"3", "vuvodez_brisla_res/k/3/a.html"}})}})},
       {"host/b", map({{"activeStatus", 0}, {"paths", map({{"2", "vuvodez_brisla_res/k/2/b.html"}})}})}}));
  game().init();

  EXPECT_EQ(served("https://host/b"), "https://host/b");
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/2/b.html"));
  EXPECT_EQ(show(cached()["host/b"]["paths"]), R"({"2":"vuvodez_brisla_res/k/2/b.html"})");
}

// A stored path may carry the "file://" scheme, as an earlier build wrote it: a version served that way
// keeps its directory, and one dropped that way is removed.
TEST_P(OfflinePagesTest, StartUpReadsStoredPathsWithTheFileScheme) {
  for (const auto* file : {"k/1/a.html", "k/1/b.html", "k/2/b.html", "c/1/c.html", "c/2/c.html"})
    put(concat("vuvodez_brisla_res/", file), "x");
  const std::string absolute = concat("file://", on_disk("vuvodez_brisla_res/c/1/c.html"));
  cache(map({{"host/a",
              map({{"activeStatus", 1}, {"paths", map({{"1", "file://vuvodez_brisla_res/k/1/a.html"}})}})},
             {"host/b", map({{"activeStatus", 1},
                             {"paths", map({{"1", "vuvodez_brisla_res/k/1/b.html"},
                                            {"2", "vuvodez_brisla_res/k/2/b.html"}})}})},
             {"host/c", map({{"activeStatus", 1},
                             {"paths", map({{"1", absolute}, {"2", "vuvodez_brisla_res/c/2/c.html"}})}})}}));
  game().init();

  EXPECT_EQ(served("https://host/a"), concat("file://", on_disk("vuvodez_brisla_res/k/1/a.html")));
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/2/b.html"));
  EXPECT_FALSE(exists("vuvodez_brisla_res/c/1"));
  EXPECT_TRUE(exists("vuvodez_brisla_res/c/2/c.html"));
}

// A page served from a path that an earlier build wrote in another form (a leading or doubled separator,
// "." or ".." components, the absolute files directory) keeps its version directory when another page
// drops that version; what a dropped path names after those forms are read is what is removed.
TEST_P(OfflinePagesTest, AServedVersionIsKeptWhateverFormItsPathWasStoredIn) {
  const std::string dir = files_dir();
  const struct {
    std::string served;
    std::string dropped;
  } cases[] = {
      {"/vuvodez_brisla_res/k/1/b.html", "vuvodez_brisla_res/k/1/a.html"},
      {"vuvodez_brisla_res//k/1/b.html", "vuvodez_brisla_res/k/1/a.html"},
      {"./vuvodez_brisla_res/k/./1/b.html", "vuvodez_brisla_res/k/1/a.html"},
      {"vuvodez_brisla_res/k/0/../1/b.html", "vuvodez_brisla_res/k/1/a.html"},
      {concat(dir, "//vuvodez_brisla_res/k/1/b.html"), "vuvodez_brisla_res/k/1/a.html"},
      {"vuvodez_brisla_res/k/1/b.html", "vuvodez_brisla_res/k/0/../1/a.html"},
  };
  for (const auto& [served_path, dropped_path] : cases) {
    std::filesystem::remove_all(on_disk("vuvodez_brisla_res"));
    for (const auto* file : {"k/1/a.html", "k/2/a.html", "k/1/b.html", "k/0/keep.html"})
      put(concat("vuvodez_brisla_res/", file), "x");
    cache(
        map({{"host/a", map({{"activeStatus", 1},
                             {"paths", map({{"1", dropped_path}, {"2", "vuvodez_brisla_res/k/2/a.html"}})}})},
             {"host/b", map({{"activeStatus", 1}, {"paths", map({{"1", served_path}})}})}}));
    game().restart();
    game().init();

    EXPECT_NE(served("https://host/b"), "https://host/b") << served_path;
    EXPECT_TRUE(exists("vuvodez_brisla_res/k/1/b.html")) << served_path << " " << dropped_path;
    EXPECT_TRUE(exists("vuvodez_brisla_res/k/0/keep.html")) << dropped_path;
  }
}

TEST_P(OfflinePagesTest, ReleasesACarriedPackageOnceForAllItsPages) {
  carry("pkg",
        map({{"urls", list({"https://act.example.com/a/index.html", "https://act.example.com/b/"})},
             {"version", "3"},
             {"res_key", "k"},
             {"path", "/index.html"}}),
        ZipService::archive_of({{"index.html", "<p>carried</p>"}}));
  game().init();

  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html")));
  EXPECT_NE(served("https://act.example.com/b/"), "https://act.example.com/b/");
  EXPECT_EQ(releases(), 1u);
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/3.zip"));
  EXPECT_TRUE(includes(cached()[kCode], R"({"key":"k","version":"3","activeStatus":1,
                                           "paths":{"3":"vuvodez_brisla_res/k/3/index.html"}})"));

  // The next start finds the same version recorded and releases nothing.
  game().restart();
  host().forget_calls();
  game().init();
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html")));
  EXPECT_EQ(releases(), 0u);
}

// Versions and keys given as numbers count in their text form.
TEST_P(OfflinePagesTest, ANumericVersionComparesAsItsText) {
  carry("pkg", map({{"urls", list({kPage})}, {"version", 3}, {"res_key", "k"}, {"path", "/index.html"}}),
        ZipService::archive_of({{"index.html", "<p>carried</p>"}}));
  carry("numbered",
        map({{"urls", list({"https://act.example.com/n"})},
             {"version", "1"},
             {"res_key", 42},
             {"path", "/n.html"}}),
        ZipService::archive_of({{"n.html", "<p>42</p>"}}));
  game().init();
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html")));
  EXPECT_EQ(served("https://act.example.com/n"),
            concat("file://", on_disk("vuvodez_brisla_res/42/1/n.html")));
  EXPECT_EQ(releases(), 2u);
  EXPECT_EQ(cached()[kCode]["paths"]["3"], "vuvodez_brisla_res/k/3/index.html");

  // The next start finds that version recorded.
  game().restart();
  host().forget_calls();
  game().init();
  EXPECT_EQ(releases(), 0u);
}

TEST_P(OfflinePagesTest, ABrokenCarriedArchiveRecordsNoPage) {
  carry("pkg",
        map({{"urls", list({kPage, "https://act.example.com/c"})},
             {"version", "2"},
             {"res_key", "k"},
             {"path", "/index.html"}}),
        "not a zip");
  carry("bad", map({{"urls", list({"https://act.example.com/z"})}, {"version", ".."}, {"res_key", "k"}}),
        "x");
  // An entry path that climbs out of its version, by either separator, refuses the package however sound
  // its archive is.
  for (const std::string_view climb : {"/../../../x.html", "\\..\\..\\x.html"}) {
    carry(concat("climb", climb.size()),
          map({{"urls", list({concat("https://act.example.com/", climb.size())})},
               {"version", "2"},
               {"res_key", "j"},
               {"path", climb}}),
          ZipService::archive_of({{"x.html", "<p>x</p>"}}));
  }
  const Spy inited = listen(topic::brisla::INITED);
  game().init();
  EXPECT_EQ(inited.count(), 1u);
  EXPECT_EQ(served(kPage), kPage);
  EXPECT_TRUE(cached().empty());
  EXPECT_EQ(releases(), 1u);  // The broken archive only.
}

TEST_P(OfflinePagesTest, SwitchedOffItemsSendThePageBackToTheNetwork) {
  put("vuvodez_brisla_res/k/3/index.html", "x");
  cache(map({{kCode, map({{"key", "k"},
                          {"version", "3"},
                          {"activeStatus", 1},
                          {"paths", map({{"3", "vuvodez_brisla_res/k/3/index.html"}})}})}}));
  game().init();
  ASSERT_NE(served(kPage), kPage);

  const auto item = [](std::string_view version, const Value& active) {
    return map(
        {{"key", "k"},
         {"version", version},
         {"handler", "bzH5Handler"},
         {"ext",
          map({{"_bz_urls", list({kPage})}, {"_bz_activeStatus", active}, {"_bz_path", "/index.html"}})}});
  };
  // An older switched-off item changes nothing; one of the same version unmaps the page.
  use<OfflinePages>().update_data_with_config(
      map({{"namespace", "bz_h5_res"}, {"config", map({{"k", item("2", 0)}})}}));
  EXPECT_NE(served(kPage), kPage);
  use<OfflinePages>().update_data_with_config(
      map({{"namespace", "bz_h5_res"},
           {"config", map({{"initConf", map({{"addressList", list()}})}, {"k", item("3", "0")}})}}));
  EXPECT_EQ(served(kPage), kPage);
  EXPECT_EQ(show(use<ConfigCenter>().get_ex_info("bz_h5_res")), R"({"k":{"version":"3"}})");
  EXPECT_TRUE(
      includes(cached()[kCode],
               R"({"version":"3","activeStatus":"0","paths":{"3":"vuvodez_brisla_res/k/3/index.html"}})"));
}

TEST_P(OfflinePagesTest, AskingForTheNetworkFollowsThePublishedConfiguration) {
  const auto item = [](const Value& version, const Value& ext) {
    ext.set("_bz_urls", list({kPage}));
    return map({{"version", version}, {"ext", ext}});
  };
  const struct {
    Value config;
    bool remote;
  } cases[] = {
      {map(), false},
      {map({{"a", item("1", map({{"_bz_activeStatus", 1}, {"_bz_restrict", true}}))}}), true},
      {map({{"a", item("1", map({{"_bz_activeStatus", 1}, {"_bz_restrict", "true"}}))}}), false},
      {map({{"a", item("1", map({{"_bz_activeStatus", 1}, {"_bz_restrict", 1}}))}}), false},
      {map({{"a", item("1", map({{"_bz_activeStatus", 0}}))}}), true},
      {map({{"a", item("1", map({{"_bz_activeStatus", 1}, {"_bz_expireOn", "1000"}}))}}), true},
      {map({{"a", item("1.2", map({{"_bz_activeStatus", 0}}))},
            {"b", item("1.10", map({{"_bz_activeStatus", 1}}))}}),
       false},
      {map({{"a", item("2", map({{"_bz_activeStatus", 0}}))},
            {"b", item("1.10", map({{"_bz_activeStatus", 1}}))}}),
       true},
      {map({{"a", item(2, map({{"_bz_activeStatus", 0}}))},
            {"b", item("1.10", map({{"_bz_activeStatus", 1}}))}}),
       true},
  };
  game().init();
  for (const auto& [config, remote] : cases) {
    backend().service<ConfigCenterService>().publish("bz_h5_res", config);
    poll();
    const Value infos = call(kModule, "get_url_infos_from_cache", {kPage}).first();
    EXPECT_EQ(show(infos),
              concat(R"({"url":")", kPage, R"(","use_remote_res":)", remote ? "true" : "false", "}"))
        << show(config);
  }
}

TEST_P(OfflinePagesTest, APublishedPackageIsDownloadedUnpackedAndServed) {
  const std::string folder = publish_package("2", ZipService::archive_of({{"index.html", "<p>2</p>"}}),
                                             map({{"_bz_path", "./index.html"}}));
  game().init();
  poll();

  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
  EXPECT_EQ(show(use<ConfigCenter>().get_ex_info("bz_h5_res")), R"({"k":{"version":"2"}})");
  EXPECT_TRUE(includes(cached()[kCode],
                       R"({"key":"k","version":"2","paths":{"2":"vuvodez_brisla_res/k/2/index.html"}})"));

  // The next start serves the same copy and downloads nothing.
  game().restart();
  backend().forget_requests();
  game().init();
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
  EXPECT_TRUE(backend().requests(concat("/files/res/", folder, "/k.zip")).empty());
}

// An expiry that is no finite time is none: the page is served and its record saved, also at the next start.
TEST_P(OfflinePagesTest, AnExpiryThatIsNoTimeSavesTheRecordWithout) {
  for (const Value& expiry : {Value("1e999"), Value(map({{"at", 1}}))}) {
    SCOPED_TRACE(show(expiry));
    publish_package("2", ZipService::archive_of({{"index.html", "<p>2</p>"}}),
                    map({{"_bz_path", "./index.html"}, {"_bz_expireOn", expiry}}));
    game().init();
    poll();
    EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
    EXPECT_TRUE(cached()[kCode].is_map());
    EXPECT_TRUE(cached()[kCode]["expireOn"].is_nil());
    game().restart();
  }
}

// An app that ends while a package downloads or before the host reports its unpacking serves the page from
// the network, and a later start brings the package.
TEST_P(OfflinePagesTest, AnUpdateEndedAtAnyStepIsServedAfterALaterStart) {
  const std::string folder = publish_package("2", ZipService::archive_of({{"index.html", "<p>2</p>"}}),
                                             map({{"_bz_path", "/index.html"}}));
  const std::string unzip = os() == Os::kIos ? "unzip" : "UNZIP";
  for (const bool during_download : {true, false}) {
    SCOPED_TRACE(during_download);
    if (during_download) backend().delay(concat("/files/res/", folder, "/k.zip"), Seconds(4));
    host().hold_replies(unzip);
    game().init();
    poll();
    wait(Seconds(during_download ? 2 : 10));
    EXPECT_EQ(served(kPage), kPage);
    host().release_replies(unzip);  // Queued, and gone with the process.
    game().restart();
  }
  game().init();
  poll();
  wait(Seconds(10));
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
  game().restart();
  game().init();
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/2/index.html")));
}

// A carried page is served until a poll brings a newer package; the next start deletes the carried copy.
TEST_P(OfflinePagesTest, ANewerPublishedPackageTakesOverFromTheCarriedOne) {
  carry("pkg", map({{"urls", list({kPage})}, {"version", "3"}, {"res_key", "k"}, {"path", "/index.html"}}),
        ZipService::archive_of({{"index.html", "<p>3</p>"}}));
  game().init();
  ASSERT_EQ(served(concat(kPage, "?x=1#top")),
            concat("file://", on_disk("vuvodez_brisla_res/k/3/index.html"), "?x=1#top"));

  publish_package("4", ZipService::archive_of({{"index.html", "<p>4</p>"}}),
                  map({{"_bz_path", "index.html"}}));
  poll();
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/4/index.html")));
  EXPECT_TRUE(exists("vuvodez_brisla_res/k/3/index.html"));

  game().restart();
  host().forget_calls();
  game().init();
  settle();
  EXPECT_EQ(served(kPage), concat("file://", on_disk("vuvodez_brisla_res/k/4/index.html")));
  EXPECT_FALSE(exists("vuvodez_brisla_res/k/3"));
  EXPECT_EQ(releases(), 0u);
  EXPECT_EQ(show(cached()[kCode]["paths"]), R"({"4":"vuvodez_brisla_res/k/4/index.html"})");
}

// Each failed test of a pending item ends its handling before anything is downloaded.
TEST_P(OfflinePagesTest, APendingItemThatFailsATestIsNotDownloaded) {
  host().service<DeviceService>().profile().free_storage = 600LL * 1024 * 1024;
  game().init();
  const auto item = [](std::string_view key, std::string_view version, const Value& ext) {
    const Value fields =
        map({{"_bz_urls", list({kPage})}, {"_bz_activeStatus", 1}, {"_bz_path", "/index.html"}});
    for (const auto& [name, value] : ext.entries()) fields.put(name, value);
    return map({{"key", key}, {"version", version}, {"handler", "bzH5Handler"}, {"ext", fields}});
  };
  struct Case {
    Value item;
    std::string_view action;  // Empty: no request action at all.
  };
  const Value untyped = item("k", "2", map());
  untyped.set("handler", Value());
  const auto sized = [&item](const Value& size) {
    const Value sized_item = item("k", "2", map());
    sized_item.set("origin", map({{"size", size}}));
    return sized_item;
  };
  const Value small = item("k", "2", map());
  small.set("origin", map({{"size", 100LL * 1024 * 1024 - 1}}));
  small.set("key", "../k");
  const std::vector<Case> cases = {
      {untyped, "webview_preload_request_no_type"},
      {item("k", "2", map({{"_bz_urls", list()}})), "webview_preload_request_no_key_code"},
      {sized(100LL * 1024 * 1024), "webview_preload_request_no_device_memory_left"},
      // Sizes beyond any free space, which the sum with the margin must not wrap.
      {sized(std::numeric_limits<int64_t>::max()), "webview_preload_request_no_device_memory_left"},
      {sized(1e300), "webview_preload_request_no_device_memory_left"},
      {sized(std::numeric_limits<double>::infinity()), "webview_preload_request_no_device_memory_left"},
      {item("../k", "2", map()), ""},
      {item("k", "../2", map()), ""},
      {item("k", "2", map({{"_bz_path", "/../../index.html"}})), ""},
      {small, ""},
  };
  Analytics analytics(*this);
  for (const Case& test : cases) {
    analytics.clear();
    use<OfflinePages>().update_data_with_config(
        map({{"namespace", "bz_h5_res"}, {"config", map({{test.item["key"].text_or("k"), test.item}})}}));
    settle();
    EXPECT_TRUE(analytics.actions("webview_preload_download_start").empty()) << show(test.item);
    for (std::string_view name : {"webview_preload_request_no_type", "webview_preload_request_no_key_code",
                                  "webview_preload_request_no_device_memory_left"}) {
      EXPECT_EQ(analytics.actions(name).size(), name == test.action ? 1u : 0u) << name << show(test.item);
    }
  }
}

TEST_P(OfflinePagesTest, AnArchiveThatCannotBeUnpackedRecordsNothing) {
  publish_package("2", "not a zip", map({{"_bz_path", "/index.html"}}));
  Analytics analytics(*this);
  game().init();
  poll();

  EXPECT_EQ(served(kPage), kPage);
  EXPECT_TRUE(cached()[kCode].is_nil()) << show(cached());
  std::string results;
  for (std::string_view name :
       {"webview_preload_download_unzip", "webview_preload_request", "webview_preload_download"}) {
    for (const Value& action : analytics.actions(name))
      results += concat(name, ":", show(action["result"]), " ");
  }
  EXPECT_EQ(results,
            "webview_preload_download_unzip:null webview_preload_download_unzip:false "
            "webview_preload_request:false webview_preload_download:false ");
}

// While a newer version is on its way, strict mode sends the page to the network; otherwise the older
// copy goes on serving. A failed update leaves it so.
TEST_P(OfflinePagesTest, StrictModeUnmapsOlderCopiesUntilTheNewOneIsRecorded) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict);
    game().restart();
    put("vuvodez_brisla_res/k/1/index.html", "x");
    cache(map({{kCode, map({{"key", "k"},
                            {"version", "1"},
                            {"activeStatus", 1},
                            {"paths", map({{"1", "vuvodez_brisla_res/k/1/index.html"}})}})}}));
    publish_package("2", "not a zip", map({{"_bz_path", "/index.html"}, {"_bz_restrict", strict}}));
    game().init();
    poll();
    EXPECT_EQ(served(kPage) == kPage, strict);
  }
}

// An absent URL has no page code: asked by name, it is answered with itself.
TEST_P(OfflinePagesTest, AnAbsentUrlIsAnsweredWithItself) {
  EXPECT_EQ(call(kModule, "get_url_from_cache", {Value()}).first(), Value());
}

class OfflinePagesPcTest : public GameTestOn<Os::kWindows> {};

// A PC keeps no offline copies: start-up leaves every stored version and the page cache as they are, even
// those that a phone's start-up would remove.
TEST_F(OfflinePagesPcTest, APcServesEveryPageFromTheNetwork) {
  const std::string dir = host().service<FileService>().files_dir();
  const std::string stored =
      *json::encode(map({{kCode, map({{"activeStatus", 1},
                                      {"paths", map({{"1", "vuvodez_brisla_res/K/1/index.html"},
                                                     {"2", "vuvodez_brisla_res/K/2/index.html"}})}})},
                         {"host/b", map({{"activeStatus", 1},
                                         {"expireOn", 1000},
                                         {"paths", map({{"1", "vuvodez_brisla_res/b/1/b.html"}})}})}}));
  for (const auto* file : {"config", "K/1/index.html", "K/2/index.html", "b/1/b.html"})
    ASSERT_TRUE(disk::write(concat(dir, "/vuvodez_brisla_res/", file),
                            file == std::string_view("config") ? stored : "x"));
  const Spy done;
  const Spy inited = listen(topic::brisla::INITED);
  call(kModule, "init", {done});
  EXPECT_EQ(show(done.only()), "[true]");
  EXPECT_EQ(inited.count(), 1u);
  EXPECT_EQ(use<OfflinePages>().get_url_from_cache(kPage), kPage);
  for (const auto* file : {"K/1/index.html", "K/2/index.html", "b/1/b.html"})
    EXPECT_TRUE(disk::exists(concat(dir, "/vuvodez_brisla_res/", file))) << file;
  EXPECT_EQ(disk::read(concat(dir, "/vuvodez_brisla_res/config")), stored);
}

}  // namespace
}  // namespace vuvodez::test
