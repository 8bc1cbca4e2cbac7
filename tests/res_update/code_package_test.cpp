#include "sandbox/backend/cdn_service.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/zip_service.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kManager = "res.vuvodez_res_manager";
constexpr std::string_view kUpdate = "res.vuvodez_vesk_update";

class CodePackageTest : public SdkTest {
 protected:
  Value stored_path() {
    return LazyKeyStore(sdk(), std::string(host_names::kCodePackagePath), {.permanent = false}).get();
  }
  // The resource statistics of that action.
  static size_t count(Analytics& analytics, std::string_view action) {
    size_t found = 0;
    for (const Value& event : analytics.events("sdk.vesk.action")) found += event["action"] == action ? 1 : 0;
    return found;
  }
  Values run_init(const Value& params = map()) {
    const Spy reply;
    call(kManager, "init", {params, reply});
    settle();
    return reply.only();
  }
};
VUVODEZ_ON_EVERY_OS(CodePackageTest);

TEST_P(CodePackageTest, WithoutAnUpdateTheHostLoadsThePackagedCode) {
  // Off on a PC, and switched off everywhere until the configuration centre says otherwise.
  backend().service<ConfigCenterService>().publish(
      "bz_custom_res", map({{"vuvodez_vesk", map({{"key", "vuvodez_vesk"}, {"version", "9.0"}})}}));
  Analytics analytics(*this);
  EXPECT_EQ(show(run_init()),
            R"([{"code":200,"data":{"res_updated":false},"result":true,"type":"formatted"}])");
  EXPECT_EQ(show(stored_path()), R"("")");
  EXPECT_TRUE(call(kUpdate, "get_res_location").first().is_nil());
  // Only the phones carry a packaged version file.
  EXPECT_EQ(
      show(call(kUpdate, "get_bundle_res_info")),
      concat(R"([{"key":"vuvodez_vesk","version":")", os() == Os::kWindows ? "" : CODE_VERSION, R"("}])"));
  EXPECT_EQ(count(analytics, "res_update_warn"), 1u);
  EXPECT_EQ(count(analytics, "vesk_update_succ"), 1u);
  EXPECT_TRUE(analytics.actions("res_update").empty());
}

TEST_P(CodePackageTest, APackageNoNewerThanThePackagedCodeIsNotFetched) {
  backend().service<ConfigCenterService>().publish("vuvodez_biz", map({{"mivo_vesk_update_enable", true}}));
  backend().service<ConfigCenterService>().publish(
      "bz_custom_res", map({{"vuvodez_vesk", map({{"key", "vuvodez_vesk"}, {"version", "2.23.37.3"}})}}));
  Analytics analytics(*this);
  const Values reply = run_init();
  EXPECT_TRUE(includes(reply[0], R"({"result":true,"data":{"res_updated":false}})")) << show(reply);
  EXPECT_TRUE(analytics.actions("res_update").empty());
}

TEST_P(CodePackageTest, AFailedGatewayConfigurationFailsTheRunAndKeepsTheStoredLocation) {
  LazyKeyStore(sdk(), std::string(host_names::kCodePackagePath), {.permanent = false}).set("earlier");
  backend().script(CdnService::kRoute, sandbox::Response::failure(503));
  Analytics analytics(*this);
  const Values reply = run_init(map({{"overseas", true}}));
  EXPECT_TRUE(includes(reply[0], R"({"type":"formatted","result":false,"code":503})")) << show(reply);
  EXPECT_FALSE(reply[0].has("data"));
  EXPECT_EQ(show(stored_path()), R"("earlier")");
  EXPECT_EQ(count(analytics, "vesk_update_err"), 1u);
  EXPECT_EQ(count(analytics, "vesk_update_succ"), 0u);
}

class CodePackagePhoneTest : public CodePackageTest {
 protected:
  // Switches the self-update on and publishes `version` of the code package as one archive; in its entry
  // the version is a number when told so.
  void publish_package(std::string_view version,
                       std::string archive = ZipService::archive_of({{"vuvodez/init.json", "{}"}}),
                       bool as_number = false) {
    backend().service<ConfigCenterService>().publish("vuvodez_biz", map({{"mivo_vesk_update_enable", true}}));
    ResVersions versions{backend(), "bz_custom_res", "vuvodez_vesk"};
    versions.publish_single(version, "vesk.zip", std::move(archive));
    const Value entry = deep_copy(versions.entry());
    entry.set("key", "vuvodez_vesk");
    if (as_number) entry.set("version", to_number(Value(version)));
    backend().service<ConfigCenterService>().publish("bz_custom_res", map({{"vuvodez_vesk", entry}}));
  }
  // Where the host is told to load the package of that version from.
  std::string package_dir(std::string_view version) {
    const std::string relative = concat("vuvodez_res/vuvodez_vesk/", version);
    return os() == Os::kIos ? relative : concat(host().service<FileService>().files_dir(), "/", relative);
  }
};
VUVODEZ_ON_MOBILE(CodePackagePhoneTest);

TEST_P(CodePackagePhoneTest, ANewerPackageIsUnzippedAndItsLocationStoredForTheHost) {
  publish_package("9.0");
  EXPECT_EQ(show(run_init()),
            R"([{"code":200,"data":{"res_updated":true},"result":true,"type":"formatted"}])");
  const std::string files = host().service<FileService>().files_dir();
  const std::string location = package_dir("9.0");
  EXPECT_EQ(show(stored_path()), show(Value(location)));
  EXPECT_EQ(disk::read(concat(files, "/vuvodez_res/vuvodez_vesk/9.0/vuvodez/init.json")), "{}");

  // A package that does not unzip keeps the stored location, and the next start still finds the old one.
  publish_package("9.1", "not a zip");
  const Values failed = run_init();
  EXPECT_TRUE(includes(failed[0], R"({"result":false})")) << show(failed);
  EXPECT_EQ(show(stored_path()), show(Value(location)));
  // The archive stays in place; the next attempt finds it there and unzips it again.
  const Values again = run_init();
  EXPECT_TRUE(includes(
      again[0], concat(R"({"result":false,"code":)", RESOURCE_UPDATE_ERROR_CODES::RES_UNZIP_FAILED, "}")))
      << show(again);
  restart();
  EXPECT_EQ(show(call(kUpdate, "get_res_location")), "[null]");
  call(kUpdate, "init", {Spy()});
  EXPECT_EQ(show(call(kUpdate, "get_res_location")), show(Values{location}));
  call(kUpdate, "_check_cache_res_state");  // The packaged code is older: the downloaded copy stays.
  EXPECT_EQ(show(call(kUpdate, "get_res_location")), show(Values{location}));

  // 9.0.0 is newer than 9.0 here, but the resource layer counts them equal and downloads nothing.
  publish_package("9.0.0");
  const Values same = run_init();
  EXPECT_TRUE(includes(same[0], R"({"result":true,"data":{"res_updated":false}})")) << show(same);
  EXPECT_EQ(show(stored_path()), show(Value(location)));
}

// A version that the configuration centre publishes as a number is compared, fetched and stored as its text.
TEST_P(CodePackagePhoneTest, AVersionPublishedAsANumberIsFetched) {
  publish_package("9", ZipService::archive_of({{"vuvodez/init.json", "{}"}}), true);
  EXPECT_EQ(show(run_init()),
            R"([{"code":200,"data":{"res_updated":true},"result":true,"type":"formatted"}])");
  EXPECT_EQ(show(stored_path()), show(Value(package_dir("9"))));
  restart();
  call(kUpdate, "init", {Spy()});
  EXPECT_EQ(show(call(kUpdate, "get_res_location")), show(Values{package_dir("9")}));
}

// The folder that the host loads the current package from is kept from every removal through the storage
// guard, in the run that unzipped it and after a restart.
TEST_P(CodePackagePhoneTest, TheCurrentPackageFolderIsKept) {
  publish_package("9.0");
  run_init();
  const std::string folder =
      concat(host().service<FileService>().files_dir(), "/vuvodez_res/vuvodez_vesk/9.0");
  ASSERT_TRUE(disk::exists(folder + "/vuvodez/init.json"));
  EXPECT_EQ(use<StorageGuard>().remove(folder, "another sweep").code, StorageGuard::kKeptCode);
  restart();
  call(kUpdate, "init", {Spy()});
  EXPECT_EQ(use<StorageGuard>().remove(folder, "another sweep").code, StorageGuard::kKeptCode);
  EXPECT_TRUE(disk::exists(folder + "/vuvodez/init.json"));
}

// Of two checks made while one download runs, each is answered once, when the download ends.
TEST_P(CodePackagePhoneTest, TwoChecksDuringOneDownloadAreAnsweredOnceEach) {
  publish_package("9.0");
  backend().delay("/files/res/bz_custom_res/vuvodez_vesk/9.0/vesk.zip", Seconds(10));
  const Spy first, second;
  call(kManager, "init", {map(), first});
  wait(Seconds(2));
  ASSERT_EQ(backend().requests("/files/res/bz_custom_res/vuvodez_vesk/9.0/vesk.zip").size(), 1u);
  call(kUpdate, "res_update", {"vuvodez_vesk", second});
  wait(Seconds(30));
  EXPECT_EQ(show(first.only()),
            R"([{"code":200,"data":{"res_updated":true},"result":true,"type":"formatted"}])");
  EXPECT_EQ(show(second.only()), R"([true,{"key":"vuvodez_vesk","res_updated":true,"version":"9.0"}])");

  // A start made again while the download runs takes the place of the first, and is answered once.
  publish_package("9.1");
  backend().delay("/files/res/bz_custom_res/vuvodez_vesk/9.1/vesk.zip", Seconds(10));
  const Spy replaced, again;
  call(kManager, "init", {map(), replaced});
  wait(Seconds(2));
  call(kManager, "init", {map(), again});
  wait(Seconds(30));
  EXPECT_EQ(replaced.count(), 0u);
  EXPECT_EQ(show(again.only()),
            R"([{"code":200,"data":{"res_updated":true},"result":true,"type":"formatted"}])");
}

// A published entry that names another key, or none, still answers the check: there is no package of the
// asked key to report.
TEST_P(CodePackagePhoneTest, APublishedEntryOfAnotherKeyIsAnswered) {
  backend().service<ConfigCenterService>().publish("vuvodez_biz", map({{"mivo_vesk_update_enable", true}}));
  call(kUpdate, "init", {Spy()});
  for (const Value& key : {Value(), Value("other"), Value(5)}) {
    SCOPED_TRACE(show(key));
    const Value entry = map({{"version", "1.0"}});
    if (!key.is_nil()) entry.set("key", key);
    backend().service<ConfigCenterService>().publish("bz_custom_res", map({{"vuvodez_vesk", entry}}));
    const Spy answer;
    call(kUpdate, "res_update", {"vuvodez_vesk", answer});
    settle();
    EXPECT_EQ(show(answer.only()), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RES_CONFIG_INVALID,
                                          R"(,"vuvodez vesk res_key not exist"])"));
    EXPECT_TRUE(includes(run_init()[0], R"({"result":true,"data":{"res_updated":false}})"));
  }
}

// A run that found nothing newer stays pending: a newer package that a later poll brings replies again.
TEST_P(CodePackagePhoneTest, APackagePublishedLaterInTheProcessRepliesAgain) {
  publish_package(CODE_VERSION);
  const Spy reply;
  call(kManager, "init", {map(), reply});
  settle();
  ASSERT_EQ(reply.count(), 1u);
  EXPECT_TRUE(includes(reply.last()[0], R"({"result":true,"data":{"res_updated":false}})"))
      << show(reply.last());

  publish_package("9.0");
  use<ConfigCenter>().get_configs_from_server({"bz_custom_res"}, Spy());  // As the centre's poll does.
  settle();
  ASSERT_EQ(reply.count(), 2u);
  EXPECT_TRUE(includes(reply.last()[0], R"({"result":true,"data":{"res_updated":true}})"))
      << show(reply.last());
  EXPECT_EQ(show(stored_path()), show(Value(package_dir("9.0"))));
}

// An app that ends while the package downloads, or before the host reports its unzip, keeps the packaged
// code, and the next start installs the package and replies once: the update that the start resumes from the
// cached entry may end before the check's own fetch has come back.
TEST_P(CodePackagePhoneTest, AnUpdateEndedAtAnyStepIsInstalledAtTheNextStart) {
  publish_package("9.0");
  const std::string unzip = os() == Os::kIos ? "unzip" : "UNZIP";
  for (const bool during_download : {true, false}) {
    SCOPED_TRACE(during_download);
    if (during_download) backend().delay("/files/res/bz_custom_res/vuvodez_vesk/9.0/vesk.zip", Seconds(4));
    host().hold_replies(unzip);
    const Spy cut;
    call(kManager, "init", {map(), cut});
    wait(Seconds(during_download ? 2 : 10));
    EXPECT_EQ(cut.count(), 0u);
    host().release_replies(unzip);  // Queued, and gone with the process.
    restart();
    EXPECT_TRUE(call(kUpdate, "get_res_location").first().is_nil());
  }
  EXPECT_EQ(show(run_init()),
            R"([{"code":200,"data":{"res_updated":true},"result":true,"type":"formatted"}])");
  const std::string files = host().service<FileService>().files_dir();
  EXPECT_EQ(disk::read(concat(files, "/vuvodez_res/vuvodez_vesk/9.0/vuvodez/init.json")), "{}");
  EXPECT_EQ(show(stored_path()), show(Value(package_dir("9.0"))));
}

// A downloaded copy older than the packaged code is forgotten at the start; its files stay.
TEST_P(CodePackagePhoneTest, APackagedCodeNewerThanTheDownloadedCopyWins) {
  const std::string files = host().service<FileService>().files_dir();
  for (const auto* version : {"2.23.30", "2.23.37.3"}) {
    SCOPED_TRACE(version);
    restart();
    ASSERT_TRUE(
        disk::write(concat(files, "/vuvodez_res/vuvodez_vesk/", version, "/vuvodez/init.json"), "{}"));
    use<Resources>().publish_using_res_version("bz_custom_res", "vuvodez_vesk", version, "", "vuvodez_vesk");
    restart();
    call(kUpdate, "init", {Spy()});
    const bool older = std::string_view(version) != CODE_VERSION;
    EXPECT_EQ(call(kUpdate, "get_res_location").first().is_nil(), older);
    EXPECT_EQ(disk::exists(concat(files, "/vuvodez_res/bz_custom_res/vuvodez_vesk/config")), !older);
    EXPECT_TRUE(disk::exists(concat(files, "/vuvodez_res/vuvodez_vesk/", version, "/vuvodez/init.json")));
  }
}

// Nothing is fetched for a configured version that is absent or empty, and the check says so as a success;
// a newer version that cannot name a directory is refused.
TEST_P(CodePackagePhoneTest, AConfiguredVersionIsCheckedOnlyWhenItIsFetched) {
  backend().service<ConfigCenterService>().publish("vuvodez_biz", map({{"mivo_vesk_update_enable", true}}));
  const struct {
    Value version;
    std::string answer;
  } cases[] = {
      {Value(), R"([true,{"key":"vuvodez_vesk","res_updated":false}])"},
      {"", R"([true,{"key":"vuvodez_vesk","res_updated":false,"version":""}])"},
      {"../x", concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RES_CONFIG_INVALID,
                      R"(,"update config invalid"])")},
  };
  for (const auto& [version, expected] : cases) {
    const Value entry = map({{"key", "vuvodez_vesk"}});
    if (!version.is_nil()) entry.set("version", version);
    backend().service<ConfigCenterService>().publish("bz_custom_res", map({{"vuvodez_vesk", entry}}));
    call(kUpdate, "init", {Spy()});
    const Spy answer;
    call(kUpdate, "res_update", {"vuvodez_vesk", answer});
    settle();
    EXPECT_EQ(show(answer.only()), expected);
  }
}

// An archive whose digest cannot be read is kept where it was downloaded: once it reads again, the next start
// unzips it without fetching it anew.
TEST_P(CodePackagePhoneTest, AnArchiveWhoseDigestCannotBeReadIsKeptForTheNextStart) {
  publish_package("9.0");
  const std::string digest = os() == Os::kIos ? "file_md5" : "crypt.md5.finish_md5c";
  const Callback reads = host().function(digest);
  host().define(digest, [](const Value&) { return Value(); });
  const Values unread = run_init();
  EXPECT_TRUE(includes(unread[0], R"({"result":false})")) << show(unread);
  const std::string archive = concat(host().service<FileService>().files_dir(),
                                     "/vuvodez_res/bz_custom_res/vuvodez_vesk/9.0/vesk.zip");
  EXPECT_TRUE(disk::exists(archive));

  host().define(digest, reads);
  restart();
  backend().forget_requests();
  EXPECT_EQ(show(run_init()),
            R"([{"code":200,"data":{"res_updated":true},"result":true,"type":"formatted"}])");
  EXPECT_TRUE(backend().requests("/files/res/bz_custom_res/vuvodez_vesk/9.0/vesk.zip").empty());
  EXPECT_EQ(show(stored_path()), show(Value(package_dir("9.0"))));
}

TEST_P(CodePackagePhoneTest, AnArchiveWithoutItsDigestOrASwitchGivenAsTextInstallsNothing) {
  const std::string archive = ZipService::archive_of({{"vuvodez/init.json", "{}"}});
  const struct {
    Value enable;
    bool listed_md5;
    std::string reply;
  } cases[] = {
      {"true", true, R"({"result":true,"data":{"res_updated":false}})"},
      {true, false,
       concat(R"({"result":false,"code":)", RESOURCE_UPDATE_ERROR_CODES::RES_UNZIP_FAILED,
              R"(,"msg":"archive md5 mismatch"})")},
  };
  int n = 0;
  for (const auto& [enable, listed_md5, expected] : cases) {
    backend().service<ConfigCenterService>().publish("vuvodez_biz",
                                                     map({{"mivo_vesk_update_enable", enable}}));
    ResVersions versions{backend(), "bz_custom_res", "vuvodez_vesk"};
    const std::string version = concat("9.", ++n);
    backend().service<sandbox::DownloadService>().publish(
        concat("res/", versions.folder(version), "/vesk.zip"), archive);
    const Value item = map({{"from", "vesk.zip"}, {"size", int64_t(archive.size())}});
    if (listed_md5) item.set("md5", md5_hex(archive));
    versions.publish_raw_index(version, json::encode(list({item})).value_or("[]"));
    const Value entry = deep_copy(versions.entry());
    entry.set("key", "vuvodez_vesk");
    backend().service<ConfigCenterService>().publish("bz_custom_res", map({{"vuvodez_vesk", entry}}));

    const Values reply = run_init();
    EXPECT_TRUE(includes(reply[0], expected)) << show(reply);
    EXPECT_EQ(show(stored_path()), R"("")");
    const std::string files = host().service<FileService>().files_dir();
    EXPECT_FALSE(disk::exists(concat(files, "/vuvodez_res/vuvodez_vesk/", version, "/vuvodez/init.json")));
  }
}

}  // namespace
}  // namespace vuvodez::test
