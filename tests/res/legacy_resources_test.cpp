#include <filesystem>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/package_service.h"
#include "sandbox/host/zip_service.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kNamespace = "bz_custom_res", kKey = "maps";

class LegacyResourceTest : public SdkTest {
 protected:
  Resources& res() { return use<Resources>(); }
  std::string root() { return host().service<FileService>().files_dir() + "/vuvodez_res/maps/"; }

  // The answer of a lookup without a namespace.
  Values lookup(const Value& key) {
    Spy found;
    res().get_res({}, key, found);
    settle();
    return found.only();
  }

  // The namespace of the key's name holds the key level1 at version 7, with a file on disk.
  void store_namespace_key() {
    use<LocalResStore>().static_update_cached_res_info(kKey, "level1", map({{"version", "7"}}),
                                                       map({{"version", "7"}, {"state", "complete"}}), map());
    ASSERT_TRUE(disk::write(root() + "level1/7/a.txt", "level"));
  }

  // What a legacy update to `version` answers in a new process, as start-up loads the resources.
  Values update_after_restart(std::string_view version) {
    restart();
    res().init();
    publish(version);
    Spy answered;
    res().res_update(kNamespace, kKey, answered);
    settle();
    return answered.last();
  }

  // The app carries version 1.0; the centre publishes `version` as a download.
  void publish(std::string_view version) {
    PackageService& package = host().service<PackageService>();
    package.put("vuvodez_res/maps/config", R"({"key":"maps","version":"1.0","path":"index.html"})");
    package.put("vuvodez_res/maps/1.0.zip", ZipService::archive_of({{"index.html", "packaged"}}));
    const std::string url = backend().service<DownloadService>().publish(
        concat("maps-", version, ".zip"), ZipService::archive_of({{"index.html", "downloaded"}}));
    backend().service<ConfigCenterService>().publish(
        std::string(kNamespace),
        map({{kKey, map({{"key", kKey}, {"version", version}, {"url", url}, {"path", "index.html"}})}}));
  }
};
VUVODEZ_ON_MOBILE(LegacyResourceTest);

TEST_P(LegacyResourceTest, AReleasedPackageAnswersAtOnceAndANewerDownloadStillReplacesIt) {
  publish("2.0");
  Spy answered;
  res().res_update(kNamespace, kKey, answered);
  settle();
  EXPECT_TRUE(includes(answered.only()[1], R"({"version":"1.0","res_updated":true})"))
      << show(answered.only());
  EXPECT_EQ(backend().requests("/files/maps-2.0.zip").size(), 1u);
  EXPECT_EQ(disk::read(root() + "2.0/index.html"), "downloaded");
  // The older version and both zips are gone.
  EXPECT_EQ(show(disk::listing(root(), false)),
            R"([{"is_dir":true,"path":"2.0"},{"is_dir":false,"path":"config"}])");
  Spy found;
  res().get_res(kNamespace, kKey, found);
  EXPECT_EQ(found.only()[1]["local_url"],
            use<FileSystem>().get_ext_file_dir() + "/vuvodez_res/maps/2.0/index.html");
}

// A kill can leave version folders that no record names (an unpacked version whose record was never
// written, one whose removal never came); an update that writes its record removes them.
TEST_P(LegacyResourceTest, AnUpdateRemovesTheVersionFoldersThatNoRecordNames) {
  disk::write(root() + "1.5/index.html", "older");
  disk::write(root() + "3.0/index.html", "unpacked before a kill");
  publish("2.0");
  res().res_update(kNamespace, kKey, {});
  settle();
  EXPECT_EQ(show(disk::listing(root(), false)),
            R"([{"is_dir":true,"path":"2.0"},{"is_dir":false,"path":"config"}])");
  // Forced updates release nothing first, so only their records name what went before.
  restart();
  backend().service<ConfigCenterService>().publish(
      std::string(kNamespace),
      map({{kKey, map({{"key", kKey},
                       {"version", "2.1"},
                       {"url", backend().service<DownloadService>().publish(
                                   "maps-2.1.zip", ZipService::archive_of({{"index.html", "2.1"}}))},
                       {"path", "index.html"},
                       {"restrict", true}})}}));
  res().res_update(kNamespace, kKey, {});
  settle();
  EXPECT_EQ(show(disk::listing(root(), false)),
            R"([{"is_dir":true,"path":"2.1"},{"is_dir":false,"path":"config"}])");
  EXPECT_EQ(disk::read(root() + "2.1/index.html"), "2.1");
}

// A legacy key that names a namespace would write its record over the namespace's list of keys, and then take
// the namespace's resources for versions of its own: it is refused, and the namespace keeps its files.
TEST_P(LegacyResourceTest, ALegacyKeyThatNamesANamespaceIsRefusedAndLeavesItsResourcesAlone) {
  ASSERT_NO_FATAL_FAILURE(store_namespace_key());
  const std::optional<std::string> keys = disk::read(root() + "config");
  ASSERT_EQ(keys, "level1\n");
  for (const std::string_view version : {"2.0", "3.0"}) {
    EXPECT_EQ(show(update_after_restart(version)),
              concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID,
                     ",\"res_key names a folder of namespace resources\"]"));
  }
  EXPECT_EQ(lookup(kKey)[0], false);
  const ExportTable& exports = *sdk().catalog().find("res.vuvodez_res");
  exports.function("remove_resouce")(kKey);
  EXPECT_EQ(disk::read(root() + "level1/7/a.txt"), "level");
  EXPECT_EQ(disk::read(root() + "config"), keys);
  restart();
  EXPECT_EQ(use<LocalResStore>().static_get_local_res_state(kKey, "level1")["using_res_info"]["version"],
            "7");
}

// The list of namespaces may be torn and leave one out: a legacy key of that name still finds the
// namespace's list of keys where its record would lie, and neither writes over it nor removes the folder.
// A record of its own that cannot be read whole is kept too.
TEST_P(LegacyResourceTest, AStoredConfigThatIsNoWholeLegacyRecordIsNeverReplacedOrRemoved) {
  ASSERT_NO_FATAL_FAILURE(store_namespace_key());
  const std::string namespaces = host().service<FileService>().files_dir() + "/vuvodez_res/namespace_config";
  ASSERT_EQ(disk::read(namespaces), "maps\n");
  const std::string torn = R"({"key":"maps","vers)";
  for (const std::string_view stored : {std::string_view("level1\n"), std::string_view(torn)}) {
    ASSERT_TRUE(disk::write(namespaces, "other\nma"));
    ASSERT_TRUE(disk::write(root() + "config", stored));
    EXPECT_EQ(show(update_after_restart("2.0")),
              concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID,
                     ",\"res_key's stored config is no legacy record, it is kept\"]"));
    EXPECT_EQ(lookup(kKey)[0], false);
    sdk().catalog().find("res.vuvodez_res")->function("remove_resouce")(kKey);
    EXPECT_EQ(disk::read(root() + "config"), stored);
    EXPECT_EQ(disk::read(root() + "level1/7/a.txt"), "level");
    EXPECT_FALSE(disk::exists(root() + "2.0")) << stored;
    EXPECT_FALSE(disk::exists(root() + "1.0")) << stored;
  }
}

// An older install may have written a whole legacy record over the namespace's list of keys; while the list
// of namespaces is torn as well, nothing tells that the key's folder holds a namespace, so it is not removed
// whole.
TEST_P(LegacyResourceTest, ALegacyKeyIsNotRemovedWholeWhileTheListOfNamespacesIsTorn) {
  ASSERT_NO_FATAL_FAILURE(store_namespace_key());
  const std::string files = host().service<FileService>().files_dir();
  ASSERT_TRUE(disk::write(files + "/vuvodez_res/namespace_config", "other\nma"));
  ASSERT_TRUE(disk::write(files + "/vuvodez_res/config", "maps\n"));
  ASSERT_TRUE(disk::write(root() + "config", R"({"key":"maps","version":"0.5","path":"index.html"})"));
  host().service<PackageService>().put("vuvodez_res/maps/config",
                                       R"({"key":"maps","version":"1.0","path":"index.html"})");
  restart();
  res().init();
  const ExportTable& exports = *sdk().catalog().find("res.vuvodez_res");
  // The packaged 1.0 is newer than the stored 0.5, so the cache check would remove the stored one.
  exports.function("_check_cache_res_state")();
  exports.function("remove_resouce")(kKey);
  EXPECT_EQ(disk::read(root() + "level1/7/a.txt"), "level");
  // Once the list reads whole again, the key goes as before.
  ASSERT_TRUE(disk::write(files + "/vuvodez_res/namespace_config", "other\n"));
  std::filesystem::remove_all(root() + "level1");
  restart();
  res().init();
  sdk().catalog().find("res.vuvodez_res")->function("remove_resouce")(kKey);
  EXPECT_FALSE(disk::exists(root()));
}

// A namespace that saves its first records while a legacy download of its name runs keeps its list of keys:
// the record is not written when the download ends.
TEST_P(LegacyResourceTest, ANamespaceSavedDuringALegacyDownloadOfItsNameKeepsItsListOfKeys) {
  const std::string url = backend().service<DownloadService>().publish(
      "maps-2.0.zip", ZipService::archive_of({{"index.html", "downloaded"}}));
  backend().service<ConfigCenterService>().publish(
      std::string(kNamespace), map({{kKey, map({{"key", kKey}, {"version", "2.0"}, {"url", url}})}}));
  backend().delay("/files/maps-2.0.zip", Seconds(20));
  Spy answered;
  res().res_update(kNamespace, kKey, answered);
  wait(5s);
  ASSERT_EQ(answered.count(), 0u) << show(answered.last());
  use<LocalResStore>().static_update_cached_res_info(kKey, "level1", map({{"version", "7"}}), map(), map());
  ASSERT_EQ(disk::read(root() + "config"), "level1\n");
  wait(60s);
  EXPECT_EQ(show(answered.only()), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID,
                                          ",\"res_key's stored config is no legacy record, it is kept\",",
                                          R"({"key":"maps","version":"2.0"}])"));
  EXPECT_EQ(disk::read(root() + "config"), "level1\n");
}

// The other way round, a namespace named like a legacy key would write its list over the key's record, also
// where a file of the key's folder looks like a namespace resource's record.
TEST_P(LegacyResourceTest, ANamespaceThatNamesALegacyKeyIsRefusedAndLeavesItsRecordAlone) {
  publish("2.0");
  res().res_update(kNamespace, kKey, {});
  settle();
  const std::optional<std::string> record = disk::read(root() + "config");
  ASSERT_TRUE(record && record->starts_with("{")) << record.value_or("");
  ASSERT_TRUE(disk::write(root() + "level1/config", R"({"version":"1"})"));
  for (const bool restarted : {false, true}) {
    if (restarted) restart();
    Spy checked;
    res().check_namespace_res_update(kKey, "level1", map(), map(), checked);
    settle();
    EXPECT_EQ(show(checked.only()), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID,
                                           ",\"namespace names a legacy resource\"]"));
    EXPECT_EQ(disk::read(root() + "config"), record);
  }
  // Flows that save a namespace's records themselves, as start-up does, are held to the same rule.
  use<LocalResStore>().static_get_local_res_state(kKey, "level1");
  use<LocalResStore>().static_update_cached_res_info(kKey, "level1", map({{"version", "7"}}), map(), map());
  EXPECT_EQ(disk::read(root() + "config"), record);
  EXPECT_EQ(show(lookup(kKey)[0]), "true");
}

// Whatever the lists say, a folder that holds the records of a namespace resource is no legacy version. An
// older install may have written a legacy record over the namespace's lists.
TEST_P(LegacyResourceTest, TheLegacySweepKeepsAFolderThatHoldsNamespaceRecords) {
  use<LocalResStore>().static_update_cached_res_info(kKey, "level1", map({{"version", "7"}}), map(), map());
  ASSERT_TRUE(disk::write(root() + "level1/7/a.txt", "level"));
  std::filesystem::remove(host().service<FileService>().files_dir() + "/vuvodez_res/namespace_config");
  ASSERT_TRUE(disk::write(root() + "config", R"({"key":"maps","version":"1.5","path":"index.html"})"));
  restart();
  publish("2.0");
  res().res_update(kNamespace, kKey, {});
  settle();
  EXPECT_TRUE(disk::exists(root() + "2.0/index.html"));
  const ExportTable& exports = *sdk().catalog().find("res.vuvodez_res");
  EXPECT_EQ(show(exports.function("_remove_previous_version_resource")(kKey, "level1")), "[false]");
  EXPECT_EQ(disk::read(root() + "level1/7/a.txt"), "level");
}

// The list of legacy keys is replaced through a draft beside it, whose name a key may take: the start-up
// save of the list leaves that key's folder alone.
TEST_P(LegacyResourceTest, AKeyNamedLikeTheListsDraftKeepsItsFolderAtStart) {
  const std::string folder = host().service<FileService>().files_dir() + "/vuvodez_res/config.draft/";
  ASSERT_TRUE(
      disk::write(folder + "config", R"({"key":"config.draft","version":"1.0","path":"index.html"})"));
  ASSERT_TRUE(disk::write(folder + "1.0/index.html", "in use"));
  res().init();
  settle();
  EXPECT_EQ(disk::read(folder + "1.0/index.html"), "in use");
  EXPECT_TRUE(disk::exists(folder + "config"));
}

// A record that is torn all the same is told apart from a missing one, by its path.
TEST_P(LegacyResourceTest, ATornRecordIsLoggedAsCorrupt) {
  publish("2.0");
  res().res_update(kNamespace, kKey, {});
  settle();
  const std::string whole = disk::read(root() + "config").value_or("");
  ASSERT_TRUE(disk::write(root() + "config", whole.substr(0, whole.size() / 2)));
  use<Log>().open_log(true);
  EXPECT_EQ(lookup(kKey)[0], false);
  EXPECT_EQ(logged("record file is corrupt: vuvodez_res/maps/config"), 1);
}

TEST_P(LegacyResourceTest, TheCacheCheckRemovalAndKeyTablesAreReachedByName) {
  publish("2.0");
  res().res_update(kNamespace, kKey, {});
  settle();
  const ExportTable& exports = *sdk().catalog().find("res.vuvodez_res");
  EXPECT_EQ(exports.variable("RES_CONFIG_KEY")["KEY_NEED_RELEASE_FROM_BUNDLE"], "need_release_from_bundle");
  EXPECT_EQ(exports.variable("RES_TYPE")["ZINDRA_USER_CENTER"], "zindra_usercenter");
  EXPECT_EQ(exports.variable("RES_TYPE")["VUVODEZ_VESK"], "vuvodez_vesk");
  // The downloaded 2.0 is newer than the packaged 1.0, so the cache check keeps it.
  exports.function("_check_cache_res_state")();
  EXPECT_TRUE(disk::exists(root() + "2.0/index.html"));
  EXPECT_EQ(show(exports.function("_remove_previous_version_resource")(kKey, "..")), "[null]");
  EXPECT_EQ(show(exports.function("_remove_previous_version_resource")(kKey, "2.0")), "[true]");
  EXPECT_FALSE(disk::exists(root() + "2.0"));
  EXPECT_TRUE(disk::exists(root() + "config"));
}

TEST_P(LegacyResourceTest, TwoUpdatesDuringOneDownloadFetchTheZipOnceAndBothSucceed) {
  publish("2.0");
  backend().delay("/files/maps-2.0.zip", Seconds(10));
  Spy first, second;
  res().res_update(kNamespace, kKey, first);
  wait(5s);  // The packaged copy is released and answered; the download still runs.
  res().res_update(kNamespace, kKey, second);
  wait(60s);
  EXPECT_EQ(backend().requests("/files/maps-2.0.zip").size(), 1u);
  EXPECT_EQ(first.only()[0], true) << show(first.only());
  EXPECT_TRUE(includes(second.only()[1], R"({"version":"2.0","res_updated":true})")) << show(second.only());
  EXPECT_EQ(disk::read(root() + "2.0/index.html"), "downloaded");
  EXPECT_FALSE(disk::exists(root() + "1.0"));
}

TEST_P(LegacyResourceTest, ALookupByAKeyThatCannotNameAFolderFindsNothing) {
  PackageService& package = host().service<PackageService>();
  package.put("vuvodez_res/../outside/config", R"({"key":"x","version":"1.0","path":"index.html"})");
  package.put("vuvodez_res/../outside/1.0.zip", ZipService::archive_of({{"index.html", "packaged"}}));
  EXPECT_EQ(lookup("../outside")[0], false);
  EXPECT_FALSE(disk::exists(host().service<FileService>().files_dir() + "/outside"));
}

TEST_P(LegacyResourceTest, LocationsAreRelativeOnIosOnlyAndARemovalDropsTheResource) {
  publish("1.0");
  const Values found = lookup(kKey);
  ASSERT_EQ(found[0], true) << show(found);
  const std::string full = use<FileSystem>().get_ext_file_dir() + "/vuvodez_res/maps/1.0/index.html";
  EXPECT_EQ(found[1]["local_url"], full);
  EXPECT_EQ(res().get_res_location(kKey), os() == Os::kIos ? "vuvodez_res/maps/1.0/index.html" : full);
  EXPECT_EQ(res().get_all_res_locations()[kKey], full);
  res().remove_resouce(kKey);
  EXPECT_FALSE(disk::exists(root()));
  EXPECT_TRUE(res().get_res_location(kKey).is_nil());
}

// What a lookup or an update answers is the caller's: the cached and packaged records keep their own fields.
TEST_P(LegacyResourceTest, AnswersAddTheirFieldsToTheCallersRecordOnly) {
  publish("2.0");
  const Values found = lookup(kKey);
  ASSERT_EQ(found[0], true) << show(found);
  EXPECT_TRUE(found[1].has("local_url"));
  EXPECT_EQ(show(res().get_all_cached_resources()[kKey]),
            R"({"key":"maps","need_release_from_bundle":true,"path":"index.html","version":"1.0"})");
  EXPECT_FALSE(res().get_bundle_res_info(kKey).has("local_url"));

  Spy updated;
  res().res_update(kNamespace, kKey, updated);
  settle();
  EXPECT_TRUE(includes(updated.only()[1], R"({"version":"2.0","res_updated":true})")) << show(updated.only());
  EXPECT_EQ(show(res().get_all_cached_resources()[kKey]),
            R"({"key":"maps","path":"index.html","version":"2.0"})");
}

// An entry whose key or version cannot be a folder, or whose path climbs out, is refused for its key; an
// update of a key that no entry carries says so.
TEST_P(LegacyResourceTest, AnEntryThatWouldLeaveItsFolderIsRefusedAndAMissingKeyIsNamed) {
  const std::string url = backend().service<DownloadService>().publish(
      "maps-2.0.zip", ZipService::archive_of({{"index.html", "downloaded"}}));
  const auto entry = [&](const Value& key, const Value& version, const Value& path) {
    return map({{"key", key}, {"version", version}, {"url", url}, {"path", path}});
  };
  const Value invalid =
      list({false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_CONFIG_INVALID, "update config invalid"});
  const struct {
    Value entry;
    Value answer;
  } cases[] = {
      {entry("..", "2.0", "index.html"), invalid},        {entry(kKey, "..", "index.html"), invalid},
      {entry(kKey, "a\nb", "index.html"), invalid},       {entry(kKey, "2.0", "a/../../x.html"), invalid},
      {entry(kKey, "2.0", "a\\..\\..\\x.html"), invalid},
  };
  for (const auto& each : cases) {
    backend().service<ConfigCenterService>().publish(std::string(kNamespace), map({{kKey, each.entry}}));
    Spy answered;
    res().res_update(kNamespace, each.entry["key"], answered);
    settle();
    EXPECT_EQ(show(Args(answered.only()).to_list()), show(each.answer)) << show(each.entry);
  }
  EXPECT_TRUE(backend().requests("/files/maps-2.0.zip").empty());

  backend().service<ConfigCenterService>().publish(std::string(kNamespace),
                                                   map({{kKey, entry(kKey, "2.0", "index.html")}}));
  Spy other;
  res().res_update(kNamespace, "other", other);
  settle();
  EXPECT_EQ(
      show(Args(other.only()).to_list()),
      show(list({false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "update config not match"})));
}

// A packaged config whose version cannot be a folder, or whose path climbs out, is no packaged config: it is
// neither released nor answered, and an update downloads without a release.
TEST_P(LegacyResourceTest, APackagedConfigThatWouldLeaveItsFolderCountsAsNone) {
  const std::string files = host().service<FileService>().files_dir();
  const struct {
    std::string_view config, zip;
  } cases[] = {
      {R"({"key":"maps","version":"../../../esc","path":"index.html"})", "vuvodez_res/maps/../../../esc.zip"},
      {R"({"key":"maps","version":{"v":1},"path":"index.html"})", "vuvodez_res/maps/table.zip"},
      {R"({"key":"maps","version":"1.0","path":"../../../../../../etc/passwd"})", "vuvodez_res/maps/1.0.zip"},
      {R"({"key":"maps","version":"1.0","path":"a\\..\\..\\x.html"})", "vuvodez_res/maps/1.0.zip"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.config);
    restart();
    Analytics analytics(*this);
    analytics.clear();
    PackageService& package = host().service<PackageService>();
    package.put("vuvodez_res/maps/config", std::string(each.config));
    package.put(std::string(each.zip), ZipService::archive_of({{"index.html", "packaged"}}));
    EXPECT_TRUE(res().get_bundle_res_info(kKey).is_nil());
    EXPECT_EQ(show(Args(lookup(kKey)).to_list()), "[false,null]");
    const std::vector<Value> releases = analytics.actions("res_release");
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[1]["result"], false);
    EXPECT_FALSE(disk::exists(files + "/../esc.zip"));
    EXPECT_FALSE(disk::exists(files + "/../esc"));
    EXPECT_FALSE(disk::exists(root()));
  }

  restart();
  publish("2.0");
  host().service<PackageService>().put("vuvodez_res/maps/config", std::string(cases[0].config));
  Analytics analytics(*this);
  analytics.clear();
  Spy updated;
  res().res_update(kNamespace, kKey, updated);
  settle();
  EXPECT_TRUE(includes(updated.only()[1], R"({"version":"2.0","res_updated":true})")) << show(updated.only());
  EXPECT_TRUE(analytics.actions("res_release").empty());
  EXPECT_FALSE(disk::exists(files + "/../esc"));
}

}  // namespace
}  // namespace vuvodez::test
