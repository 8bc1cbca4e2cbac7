/*
 * Runs whole start-up updates through the exported facade against the sandbox's backend and host,
 * on several operating systems, and checks what the game hears and which files end up on the disk.
 * A test publishes versions, calls start_up(), which starts the run, lets it settle and gives the
 * last completion heard, and often restarts the app to see what the next start makes of the stored
 * data. Faults come from backend filters, scripted responses, wrapped host functions and restored
 * snapshots of the data directory. The spies outlive a run, so a test clears them where an older
 * result could pass for a new one.
 */
#include <filesystem>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/key_store_service.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kFacade = "res.vuvodez_res_facade";
constexpr std::string_view kNamespace = "game_res", kKey = "maps";

// Holds what the runs of one test share: the completion spy, the topic spy and a publisher for the
// one resource game_res/maps. A test that needs a second resource makes its own ResVersions.
class StartupUpdateTest : public SdkTest {
 protected:
  // Runs a start-up update of these entries and gives what the completion listener heard.
  Values start_up(const Value& entries, const Value& listeners = map()) {
    // The listener is put into the caller's own map, so a map reused for a later start still
    // carries it. The default argument is a fresh map on each call.
    listeners.set("on_startup_update_complete", complete);
    call(kFacade, "init_startup_res", {Value(), map({{"current_res_info_arr", entries}}), map(), listeners});
    settle();
    // Gives an empty list when nothing has been heard yet. After an earlier run in the same test
    // it can give that run's result, if the new one is still going; tests with slow downloads
    // therefore wait() and read the spy themselves.
    return complete.count() ? complete.last() : Values{};
  }
  // The first value of each publication is the state's name, and any further values are its data.
  std::vector<std::string> states() {
    std::vector<std::string> names;
    for (const Values& published : topic.calls()) names.push_back(published[0].text_or(""));
    return names;
  }
  std::string save_dir() const { return os() == Os::kIos ? "Documents/game_maps" : "game_maps"; }
  std::string saved(std::string_view file) {
    const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
    return disk::read(concat(root.value_or(""), "/", save_dir(), "/", file)).value_or("<none>");
  }

  Spy complete;
  Value listeners_ = map();
  // Listens from construction, before any run can publish. A test that compares states after a
  // restart() has to listen again, as the full-resource test does.
  Spy topic = listen(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  ResVersions versions{backend(), std::string(kNamespace), std::string(kKey)};
};
VUVODEZ_ON_EVERY_OS(StartupUpdateTest);

TEST_P(StartupUpdateTest, AnEmptyListStillCompletes) {
  EXPECT_EQ(show(start_up(list())), "[true]");
  EXPECT_EQ(states(), (std::vector<std::string>{"startup_update_preparing", "startup_update_prepare_succ",
                                                "startup_update_ready"}));
  // Drops the states of the first run, whose last one is also "startup_update_ready" and would
  // satisfy the check below by itself.
  topic.clear();
  EXPECT_EQ(show(start_up(Value())), "[true]");
  EXPECT_EQ(states().back(), "startup_update_ready");
}

TEST_P(StartupUpdateTest, AFullResourceLandsInItsSaveDirectoryAndIsNotFetchedAgain) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}, {"dir/b.txt", "bravo"}});
  const Value entry = map({{"namespace", kNamespace},
                           {"res_key", kKey},
                           {"version", "1.0"},
                           {"res_type", "bz_game"},
                           {"res_save_base_path", save_dir()}});
  EXPECT_EQ(show(start_up(list({entry}))), "[true]");
  EXPECT_EQ(states(), (std::vector<std::string>{"startup_update_preparing", "startup_update_prepare_succ",
                                                "startup_res_downloading", "startup_res_download_complete",
                                                "startup_res_applying", "startup_res_apply_succ",
                                                "startup_update_ready"}));
  EXPECT_EQ(saved("dir/b.txt"), "bravo");

  // From here on the test looks at the second start alone, so both the requests and the topic spy
  // begin anew.
  restart();
  backend().forget_requests();
  topic = listen(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED);
  // With "1.0" still in the entry the game's own version would win over the cached one, and 1.1
  // would count as new again. Without it, the version that the first run brought is the one in
  // use.
  entry.set("version", Value());
  EXPECT_EQ(show(start_up(list({entry}))), "[true]");
  // Three states are preparing, prepared and ready; the four for downloading and applying do not
  // occur.
  EXPECT_EQ(states().size(), 3u) << testing::PrintToString(states());
  EXPECT_TRUE(backend().requests("/files/").empty());
}

// Each version lands in the same save directory; applying the next one must not delete it as the older
// version's directory.
TEST_P(StartupUpdateTest, ANewerFullVersionReplacesTheOlderInTheSameSaveDirectory) {
  // The same entry serves each round, with its version moved on at the end, so each run starts
  // from the version that the last one brought.
  const Value entry = map({{"namespace", kNamespace},
                           {"res_key", kKey},
                           {"version", "1.0"},
                           {"res_type", "bz_game"},
                           {"res_save_base_path", save_dir()}});
  // From the second round on, the directory to be replaced holds a version that the update itself
  // put there. Removing "the older version's directory" after the move would then delete the files
  // just placed.
  for (const auto* version : {"1.1", "1.2", "1.3"}) {
    versions.publish_origin(version, {{"a.txt", version}, {concat("dir/", version, ".txt"), version}});
    EXPECT_EQ(show(start_up(list({entry}))), "[true]") << version;
    EXPECT_EQ(saved("a.txt"), version);
    EXPECT_EQ(saved(concat("dir/", version, ".txt")), version);
    restart();
    entry.set("version", version);
  }
}

TEST_P(StartupUpdateTest, AnUpdateKilledAtAnyStepCompletesAtTheNextStart) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}, {"b.txt", "bravo"}});
  const Value entry = map({{"namespace", kNamespace},
                           {"res_key", kKey},
                           {"res_type", "bz_game"},
                           {"pkg_res_version", "1.0"},
                           {"res_save_base_path", save_dir()}});
  // The second file comes late, so that the app can end while the first is in and the second is not.
  backend().add_filter([](const Request& request, const Backend::Handler& next) {
    // The request is answered as usual and only its delivery is held back for four seconds, longer
    // than the longest wait in the loop below.
    Response response = next(request);
    if (request.path.ends_with("/b.txt")) response.delay = Seconds(4);
    return response;
  });
  for (const int seconds : {0, 1, 2, 3}) {
    listeners_.set("on_startup_update_complete", complete);
    // Calls the facade directly, because start_up() would settle the run and take away the choice
    // of the moment at which it is cut.
    call(kFacade, "init_startup_res",
         {Value(), map({{"current_res_info_arr", list({entry})}}), map(), listeners_});
    wait(Seconds(seconds));
    restart();
    // A completion from one of the cut runs must not be taken for the result of the last one.
    complete.clear();
  }
  start_up(list({entry}));
  // Covers the four seconds that b.txt still needs, as settling alone need not wait for a delayed
  // response.
  wait(Seconds(10));
  EXPECT_EQ(show(complete.last()), "[true]");
  EXPECT_EQ(saved("a.txt"), "alpha");
  EXPECT_EQ(saved("b.txt"), "bravo");
}

// What the app has stored at one instant of a run: restored after a restart, it is what an app that ended
// at that instant finds at its next start.
class StoredAt {
 public:
  // The copy lies beside the data directory, "data" giving "data.at", because a recursive copy
  // into the directory itself would take in its own output.
  explicit StoredAt(std::filesystem::path data) : data_(std::move(data)), copy_(data_.string() + ".at") {}
  ~StoredAt() { std::filesystem::remove_all(copy_); }
  // The first instant counts and later calls do nothing, so a hook may call this each time it is
  // passed.
  void take() {
    if (taken_) return;
    std::filesystem::copy(data_, copy_, std::filesystem::copy_options::recursive);
    taken_ = true;
  }
  bool taken() const { return taken_; }
  // Call when the app has ended.
  void restore() {
    // The present data is removed first, since copying over it would leave files that were made
    // after the chosen instant. With no copy taken, the second line would throw after the data is
    // already gone, so callers check taken() beforehand.
    std::filesystem::remove_all(data_);
    std::filesystem::copy(copy_, data_, std::filesystem::copy_options::recursive);
  }

 private:
  // The order of declaration matters: the initialiser of copy_ reads data_.
  std::filesystem::path data_, copy_;
  bool taken_ = false;
};

// An update ended at any step, or fed a broken file, leaves one whole version in the save directory, and the
// next run brings the new one.
TEST_P(StartupUpdateTest, AnUpdateCutOffAtAnyStepLeavesAWholeVersionAndTheNextRunCompletesIt) {
  // Each value names the instant at which the stored data is captured, in the order in which an
  // update passes them. kCorrupt captures nothing and breaks a downloaded file instead.
  enum class Cut { kAfterQuery, kDuringDownload, kBeforeApply, kDuringRename, kBeforeSave, kCorrupt };
  const struct {
    Cut cut;
    const char* name;
    bool renames_by_host;  // Only the PC moves directories through a host function, where the cut can fall.
  } cases[] = {
      {Cut::kAfterQuery, "after the query", false},     {Cut::kDuringDownload, "during the download", false},
      {Cut::kBeforeApply, "after the download", false}, {Cut::kDuringRename, "between the renames", true},
      {Cut::kBeforeSave, "after the move", true},       {Cut::kCorrupt, "a corrupt file", false},
  };
  const ResVersions::Files old_files = {{"a.txt", "a1"}, {"b.txt", "b1"}};
  const ResVersions::Files new_files = {{"a.txt", "a2"}, {"b.txt", "b2"}, {"c.txt", "c2"}};
  int row = 0;
  for (const auto& test : cases) {
    const Cut cut = test.cut;
    if (test.renames_by_host && os() != Os::kWindows) continue;
    SCOPED_TRACE(test.name);
    // Each row has its own key and directory, such as "maps1" and "game_maps1", so that versions
    // left by one row cannot help or disturb the next. The second initialiser runs after the first
    // and sees the row number already raised.
    const std::string key = concat("maps", ++row), dir = concat(save_dir(), row);
    const auto root = [&] {
      return MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private").value_or("") +
             "/" + dir;
    };
    // Each published file as this version has it, or absent when it has none.
    const auto holds = [&](const ResVersions::Files& files) {
      // Checks all three names for either version. c.txt belongs to the new version alone and has
      // to be absent for the old one, so a mixture such as a2 with b1, or the old files with c.txt
      // added, matches neither.
      for (const auto* path : {"a.txt", "b.txt", "c.txt"}) {
        const auto found = files.find(path);
        const auto wanted = found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
        if (disk::read(disk::local_path(os(), concat(root(), "/", path))) != wanted) return false;
      }
      return true;
    };
    ResVersions published{backend(), std::string(kNamespace), key};
    const Value entry = map({{"namespace", kNamespace},
                             {"res_key", key},
                             {"res_type", "bz_game"},
                             {"pkg_res_version", "0.9"},
                             {"res_save_base_path", dir}});
    published.publish_origin("1.0", old_files);
    // Puts a complete old version in place first, since without it a cut would have nothing to
    // destroy.
    ASSERT_EQ(show(start_up(list({entry}))), "[true]");
    ASSERT_TRUE(holds(old_files));
    restart();

    published.publish_origin("1.1", new_files);
    StoredAt stored(host().options().data_dir);
    // The filter and the listeners can outlive this pass of the loop, while the snapshot they
    // refer to cannot. The shared flag outlives both, and once it is false take() no longer
    // touches the snapshot.
    auto armed = std::make_shared<bool>(true);
    const auto take = [armed, &stored] {
      if (*armed) stored.take();
    };
    const std::string late_file = concat("/files/res/", published.folder("1.1"), "/b.txt");
    // Reacts to the new version's b.txt alone. The snapshot is made when that file is asked for
    // and before it is answered, so it holds a download that is not complete.
    backend().add_filter([=](const Request& request, const Backend::Handler& next) {
      if (!*armed || request.path != late_file) return next(request);
      if (cut == Cut::kDuringDownload) take();
      Response response = next(request);
      if (cut == Cut::kCorrupt) response.body = "broken";
      return response;
    });
    // Wraps the host's own rename and calls it first, so the directories really move and the hook
    // only watches the result.
    if (test.renames_by_host) {
      const Callback rename = host().function("renamefile");
      // The move sets the game's copy aside, then renames the download into its place.
      const std::string placed = cut == Cut::kDuringRename ? root() + ".mivo_aside" : root();
      host().define("renamefile", [=](std::string_view from, std::string_view to) {
        const Values renamed = rename(from, to);
        // A refused rename changes nothing and does not count. The destination is accepted with or
        // without a closing slash.
        if (renamed[0].is_true() && (to == placed || to == placed + "/")) take();
        return renamed;
      });
    }
    const Value listeners =
        map({{"on_receive_res_update_confirm",
              Callback([=](const Value&, const Value&, const Value&, Callback confirm) {
                // The question comes when the query has been answered and before anything is
                // fetched, so the snapshot is made ahead of the confirmation.
                if (cut == Cut::kAfterQuery) take();
                confirm(true);
              })},
             {"on_res_state_change_listener", Callback([=](const Value&, const Value&, const Value& state) {
                // At "complete" the download is whole while the save directory still holds the old
                // version.
                if (cut == Cut::kBeforeApply && state == "complete") take();
              })}});
    start_up(list({entry}), listeners);
    wait(Seconds(30));
    *armed = false;
    // The restart comes before restore(), which must not swap the data under a running app. The
    // corrupt row has no snapshot and goes on with what the broken run left.
    restart();
    if (cut != Cut::kCorrupt) {
      ASSERT_TRUE(stored.taken());
      stored.restore();
    }
    // The next start cannot reach the configuration centre, and the game goes on with what it has.
    backend().script(ConfigCenterService::kRoute, Response::failure(503), 10);
    complete.clear();
    EXPECT_EQ(start_up(list({entry}), listeners)[0], false);
    // Either version is right at this point, because after the move the new files are already in
    // place. What may not be found is a mixture or an empty directory.
    EXPECT_TRUE(holds(old_files) || holds(new_files));
    EXPECT_FALSE(disk::exists(disk::local_path(os(), root() + ".mivo_aside")));  // No copy left behind.

    backend().clear_scripts();
    restart();
    complete.clear();
    EXPECT_EQ(show(start_up(list({entry}), listeners)), "[true]");
    EXPECT_TRUE(holds(new_files)) << show(disk::listing(disk::local_path(os(), root()), true));
    // The files alone would not show that the update was recorded; the version in use has to be
    // the new one as well.
    EXPECT_EQ(call(kFacade, "get_res_state", {kNamespace, key})[0]["using_res_info"]["version"], "1.1");
    restart();
  }
}

// The same holds for a save directory that the published entry names: a start that goes no further than the
// query still finds the version that was there before the cut.
TEST_P(StartupUpdateTest, AMoveIntoAPublishedSaveDirectoryCutBetweenItsRenamesLeavesTheOldVersion) {
  // Unlike the test above, the game's entry names no save directory here. It comes from the
  // published entry, which the start after the cut does not receive because its query fails.
  if (os() != Os::kWindows) GTEST_SKIP() << "only the PC moves directories through a host function";
  const std::string root =
      MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private").value_or("") +
      "/pub_maps";
  const auto publish = [&](std::string_view version, const ResVersions::Files& files) {
    versions.publish_origin(version, files);
    // Works on a copy, so that the publisher's own entry does not pick up the save directory.
    const Value entry = deep_copy(versions.entry());
    entry["origin"].set("ext", map({{"to_folder", "pub_maps"}, {"to_storage_type", "internal_app_private"}}));
    backend().service<ConfigCenterService>().publish(kNamespace, map({{kKey, entry}}));
  };
  const auto read = [&](std::string_view file) {
    return disk::read(disk::local_path(os(), concat(root, "/", file))).value_or("<none>");
  };
  const Value entry = map({{"namespace", kNamespace}, {"res_key", kKey}, {"pkg_res_version", "0.9"}});
  publish("1.0", {{"a.txt", "a1"}});
  ASSERT_EQ(show(start_up(list({entry}))), "[true]");
  ASSERT_EQ(read("a.txt"), "a1");
  restart();

  publish("1.1", {{"a.txt", "a2"}});
  StoredAt stored(host().options().data_dir);
  const Callback rename = host().function("renamefile");
  host().define("renamefile", [&, rename](std::string_view from, std::string_view to) {
    const Values renamed = rename(from, to);
    // Captured right after the old directory is set aside: the folder in use is gone and a.txt
    // exists in the copy alone.
    if (renamed[0].is_true() && to == root + ".mivo_aside") stored.take();
    return renamed;
  });
  start_up(list({entry}));
  restart();
  ASSERT_TRUE(stored.taken());
  stored.restore();
  backend().script(ConfigCenterService::kRoute, Response::failure(503), 10);
  complete.clear();
  // The run fails at the query, yet the old version has to be back by then. That is possible only
  // if the location was stored by an earlier run.
  EXPECT_EQ(start_up(list({entry}))[0], false);
  EXPECT_EQ(read("a.txt"), "a1");
  EXPECT_FALSE(disk::exists(disk::local_path(os(), root + ".mivo_aside")));
}

// The save directories that published entries name are one stored record, which restores a copy set aside
// at the next start: one remembered while the record cannot be read must not replace the others.
TEST_P(StartupUpdateTest, ASaveDirectoryPublishedWhileTheRecordCannotBeReadKeepsTheOthers) {
  if (os() != Os::kIos) GTEST_SKIP() << "only iOS tells a failed read from an empty store";
  // A second resource in the same namespace, whose save directory has to be added to the record
  // that already holds the first one's.
  ResVersions roads{backend(), std::string(kNamespace), "roads"};
  const auto publish = [&](ResVersions& resource, std::string_view folder) {
    resource.publish_origin("1.0", {{"a.txt", "a"}});
    const Value entry = deep_copy(resource.entry());
    entry["origin"].set("ext", map({{"to_folder", folder}, {"to_storage_type", "internal_app_private"}}));
    return entry;
  };
  const Value maps_entry = publish(versions, "pub_maps");
  backend().service<ConfigCenterService>().publish(kNamespace, map({{kKey, maps_entry}}));
  const auto start = [&](std::string_view key) {
    return show(start_up(list({map({{"namespace", kNamespace}, {"res_key", key}, {"version", "0.9"}})})));
  };
  ASSERT_EQ(start(kKey), "[true]");
  // Reads the host's store directly and not through the SDK, so it still shows what is stored
  // while the SDK's reads are made to fail.
  const auto remembered = [&] {
    return show(parse(host().service<KeyStoreService>().stored("STARTUP_PUBLISHED_SAVE_DIRS").text_or("")));
  };
  ASSERT_TRUE(contains_text(remembered(), "pub_maps")) << remembered();
  restart();

  backend().service<ConfigCenterService>().publish(
      kNamespace, map({{kKey, maps_entry}, {"roads", publish(roads, "pub_roads")}}));
  // Only the record's own reads fail: the download and its records are read as ever.
  KeyStoreService& stores = host().service<KeyStoreService>();
  stores.fail_reads([] { return true; });
  // The run itself succeeds although the reads fail, so the loss of a record would go unnoticed
  // without the checks on its content.
  EXPECT_EQ(start("roads"), "[true]");
  stores.fail_reads({});
  unrecoverable_key_store(sdk()).get("any");  // A whole read joins what waited.
  // Had the failed read been taken for an empty record, writing it back would have left pub_roads
  // alone.
  EXPECT_TRUE(contains_text(remembered(), "pub_maps")) << remembered();
}

// The first answer marks the app as under review with product code REVIEW1, so the configuration
// is asked for a second time under that code.
TEST_P(StartupUpdateTest, AReviewConfigurationWithAnotherProductCodeIsAskedAgainUnderThatCode) {
  ConfigCenterService& center = backend().service<ConfigCenterService>();
  center.publish("bz_config",
                 map({{"review_config", map({{"is_review", true}, {"product_code", "REVIEW1"}})}}));
  // The second configuration is published under the code in lower case, which is how the request
  // names it. The data given to the game keeps "REVIEW1" as it was published.
  center.publish_for("review1", "bz_config", map({{"marker", "review"}}));
  EXPECT_EQ(show(start_up(list())), "[true]");

  std::vector<std::string> products;
  for (const Request& request : backend().requests(ConfigCenterService::kRoute)) {
    products.push_back(request.json()["client"]["env"].text_or(""));
  }
  ASSERT_GE(products.size(), 2u);
  EXPECT_EQ(products.back(), "review1");
  // Publication 1 is the second one, "startup_update_prepare_succ", and its value 1 is the data
  // that follows the state's name.
  const Value prepared = topic.calls()[1][1];
  EXPECT_TRUE(includes(prepared, R"({"is_review":true,"review_startup_data":{"product_code":"REVIEW1",
                                     "config":{"marker":"review"}}})"))
      << show(prepared);
}

TEST_P(StartupUpdateTest, ASaveDirectoryThatThePublishedEntryNamesMustStayInsideTheAppsStorage) {
  const std::string root =
      MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private").value_or("");
  // Outside every storage root, yet inside the host's own folder: a check that let it through harms nothing.
  const std::string outside = (std::filesystem::absolute(host().options().data_dir) / "elsewhere").string();
  // The first two rows lead out of the storage, one by climbing and one by an absolute path. The
  // next three spell the root itself in different ways, so comparing the text with the root would
  // not catch them. The last row is an ordinary folder and is accepted.
  const struct {
    Value ext;
    bool applied;
  } cases[] = {
      {map({{"to_folder", "../../elsewhere"}, {"to_storage_type", "internal_app_private"}}), false},
      {map({{"to_folder", outside}, {"to_storage_type", "external_other"}}), false},
      // The storage root itself is not a folder inside it.
      {map({{"to_folder", "."}, {"to_storage_type", "internal_app_private"}}), false},
      {map({{"to_folder", "./."}, {"to_storage_type", "external_app_private"}}), false},
      {map({{"to_folder", concat(root, "/./")}, {"to_storage_type", "external_other"}}), false},
      {map({{"to_folder", "published_maps"}, {"to_storage_type", "internal_app_private"}}), true},
  };
  // Grows by one digit per round, 1.1, 1.11 and so on, so each round publishes a version that no
  // earlier round has left in the cache.
  std::string version = "1.1";
  // A full version is moved there; a patch is handed to the engine, which writes it there.
  for (const bool patch : {false, true}) {
    for (const auto& [ext, applied] : cases) {
      versions.publish_origin(version, {{"a.txt", "alpha"}});
      const Value entry = deep_copy(versions.entry());
      entry["origin"].set("ext", ext);
      if (patch) {
        const std::string folder = concat(versions.folder(version), "_patch");
        DownloadService& downloads = backend().service<DownloadService>();
        downloads.publish(concat("res/", folder, "/p.diff"), "delta");
        // The index lists the patch file with its MD5 sum and its size of 5, the length of
        // "delta".
        downloads.publish(concat("res/", folder, "/index.json"),
                          concat(R"([{"from":"p.diff","md5":")", md5_hex("delta"), R"(","size":5}])"));
        entry.set("patch", map({{"folder", folder}, {"indexFile", "index.json"}, {"size", 5}}));
      }
      backend().service<ConfigCenterService>().publish(kNamespace, map({{kKey, entry}}));
      Spy engine;
      const Value listeners = map();
      // A full version is moved by the update itself, so the handler is given for patches only.
      if (patch) {
        listeners.set("on_res_complete_apply", Callback([&](const Value&, const Value&, const Value&,
                                                            const Value&, Callback apply_cb) {
                        engine.callback()();
                        apply_cb(true);
                      }));
      }
      // A file directly in the storage root: if the root were taken as the save directory and
      // replaced, this file would go with it.
      ASSERT_TRUE(disk::write(concat(root, "/kept.txt"), "kept"));
      const Values outcome = start_up(
          list({map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}})}), listeners);
      EXPECT_EQ(disk::read(concat(root, "/kept.txt")).value_or("<lost>"), "kept") << show(ext);
      if (applied) {
        EXPECT_EQ(show(outcome), "[true]") << patch;
      } else {
        // A refused directory gives the same error for a full version and for a patch, although
        // only the first would be renamed.
        EXPECT_EQ(show(outcome), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                                        R"(,"rename to dest path failed"])"))
            << patch;
      }
      // With a refused directory the engine is not called at all, as it would otherwise write the
      // patch to that place.
      EXPECT_EQ(engine.count(), patch && applied ? 1u : 0u) << show(ext);
      restart();
      version += "1";
    }
  }
}

// A save directory of an app-private storage type is a folder below that storage's root; one that climbs out
// of it is refused before anything there is replaced.
TEST_P(StartupUpdateTest, AGameSaveDirectoryOfAnAppPrivateTypeMustStayBelowItsRoot) {
  // The directory that a fault would replace lies in the test's own temporary tree.
  const std::string outside = kept_folder_beside_internal_root(sdk());
  // Without the folder and its file the checks below would have nothing to lose.
  ASSERT_FALSE(outside.empty());
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  const Values outcome = start_up(list({map({{"namespace", kNamespace},
                                             {"res_key", kKey},
                                             {"version", "1.0"},
                                             {"res_save_base_path", "../outside_maps"},
                                             {"res_save_storage_type", "internal_app_private"}})}));
  EXPECT_EQ(show(outcome), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                                  R"(,"rename to dest path failed"])"));
  // Two ways of failing are told apart: the folder replaced as a whole, which loses kept.txt, and
  // the new files written in beside it.
  EXPECT_EQ(disk::read(outside + "/kept.txt").value_or("<lost>"), "kept");
  EXPECT_FALSE(disk::exists(outside + "/a.txt"));
}

// A host that names no storage root leaves a published save directory nowhere to lie inside.
TEST_P(StartupUpdateTest, APublishedSaveDirectoryIsRefusedWhenTheHostNamesNoStorageRoot) {
  if (os() != Os::kWindows) GTEST_SKIP() << "only the PC's host names its root through one function";
  // Without a root the resource store's folders begin at the top of the disk: what this run makes there goes.
  struct MadeAtTheTop {
    std::filesystem::path store = "/vuvodez_res";
    // Noted before the run creates anything, so a folder that was there already is left alone by
    // the destructor. It reads store, which is declared first for that reason.
    bool made = !std::filesystem::exists(store);
    ~MadeAtTheTop() {
      // The overload with an error code is used so that a failed removal does not throw out of a
      // destructor.
      std::error_code ignored;
      if (made) std::filesystem::remove_all(store, ignored);
    }
  } top;
  // Takes away the function that names the root, and does so before the run, which asks for it.
  host().remove("get_paths");
  std::vector<std::string> saves;
  const Callback rename = host().function("renamefile");
  host().define("renamefile", [&, rename](std::string_view from, std::string_view to) {
    if (!contains_text(to, "published_maps")) return rename(from, to);
    // Records each attempt to move something into the published directory. Other renames go
    // through, so the download before it works as usual.
    saves.emplace_back(to);
    return Values{false, "refused by the test"};  // Nothing is written outside the app's data.
  });
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  const Value entry = deep_copy(versions.entry());
  entry["origin"].set("ext",
                      map({{"to_folder", "published_maps"}, {"to_storage_type", "internal_app_private"}}));
  backend().service<ConfigCenterService>().publish(kNamespace, map({{kKey, entry}}));
  EXPECT_EQ(show(start_up(list({map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}})}))),
            concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_RENAME_PATH_FAILED,
                   R"(,"rename to dest path failed"])"));
  // The outcome alone does not tell whether a rename was tried and refused or not tried at all;
  // the empty list does. The front() is evaluated only when the check fails, when the list has an
  // element.
  EXPECT_TRUE(saves.empty()) << saves.front();
}

// A refusal is not a failure: the run completes with true and fetches nothing. The acceptance that
// follows it must neither start a download nor be reported as a second answer.
TEST_P(StartupUpdateTest, OnlyTheGamesFirstAnswerToAConfirmationCounts) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  Analytics analytics(*this);
  const Value listeners = map({{"on_receive_res_update_confirm",
                                Callback([](const Value&, const Value&, const Value&, Callback confirm) {
                                  confirm(false);
                                  confirm(true);
                                })}});
  EXPECT_EQ(show(start_up(list({map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}})}),
                          listeners)),
            "[true]");
  EXPECT_TRUE(backend().requests("/files/*").empty());
  std::vector<Value> answers;
  for (const Value& event : analytics.events("sdk.vesk.action")) {
    // Picks out the answers among the other events of the run. One event with msg "false" shows
    // that the first answer was sent and the second was not.
    if (event["action"] == "su_update_wait_confirm_ret") answers.push_back(event);
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(includes(answers[0], R"({"msg":"false"})")) << show(answers[0]);
}

TEST_P(StartupUpdateTest, CurrentResourcesNeedOneQueryAndNoDownload) {
  const Value published = map();
  const Value entries = list();
  for (const auto* key : {"r1", "r2", "r3"}) {
    // These entries are written by hand and have no files behind them, so a resource wrongly taken
    // as outdated could not complete by accident.
    published.set(key, map({{"version", "1.0"},
                            {"baseUrl", "https://cdn.example.com/files/res"},
                            {"basePath", "files/res"},
                            {"origin", map({{"folder", key}, {"indexFile", "index.json"}})}}));
    entries.push(map({{"namespace", kNamespace}, {"res_key", key}, {"version", "1.0"}}));
  }
  backend().service<ConfigCenterService>().publish(kNamespace, published);
  EXPECT_EQ(show(start_up(entries)), "[true]");
  // Three resources of one namespace share a single query instead of causing one each.
  EXPECT_EQ(backend().requests(ConfigCenterService::kRoute).size(), 1u);
  EXPECT_TRUE(backend().requests("/files/*").empty());
}

// The configuration centre may publish a version as a number. The version that it brought is the one in use
// at the next start: nothing is fetched again, and a start with the downloads failing still succeeds.
TEST_P(StartupUpdateTest, AVersionPublishedAsANumberIsInUseAtTheNextStart) {
  versions.publish_origin("2", {{"a.txt", "alpha"}});
  const Value published = deep_copy(versions.entry());
  // Only the version in the entry turns into a number; the files stay published under the text
  // "2".
  published.set("version", 2);
  backend().service<ConfigCenterService>().publish(kNamespace, map({{kKey, published}}));
  const Value entry = map({{"namespace", kNamespace},
                           {"res_key", kKey},
                           {"pkg_res_version", "1"},
                           {"res_type", "bz_game"},
                           {"res_save_base_path", save_dir()}});
  EXPECT_EQ(show(start_up(list({entry}))), "[true]");
  EXPECT_EQ(saved("a.txt"), "alpha");

  restart();
  backend().forget_requests();
  backend().add_filter([](const Request& request, const Backend::Handler& next) {
    // With the downloads failing, fetching again would not only leave a request but also fail the
    // run.
    return request.path.starts_with("/files/") ? Response::failure(503) : next(request);
  });
  EXPECT_EQ(show(start_up(list({entry}))), "[true]");
  EXPECT_TRUE(backend().requests("/files/*").empty());
  // The number 2 has become the text "2" in the record, so later comparisons see text however it
  // was published.
  EXPECT_EQ(show(call("res.startup_res_manager", "game_res_local_infos")[0][kNamespace][kKey]["version"]),
            R"("2")");
}

// A cached version stored as a number is compared as its text: an install over a newer package is told of
// the cache, as with a version stored as text.
TEST_P(StartupUpdateTest, ACachedVersionStoredAsANumberIsComparedWithThePackagesVersion) {
  LocalResStore& store = use<LocalResStore>();
  // Both records of the cache hold the version as a number, as a start after such an update could
  // find them.
  store.static_update_cached_res_info_by_type(kNamespace, kKey, INFO_TYPE_KEY::TYPE_USING_RES_INFO,
                                              map({{"version", 2}, {"res_type", "bz_game"}}));
  store.static_update_cached_res_info_by_type(kNamespace, kKey, INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE,
                                              map({{"version", 2}}));
  Spy told;
  const Value listeners =
      map({{"on_cache_res_incompatible",
            Callback([&](const Value&, const Value&, const Value& data, const Value&, Callback cb) {
              told.callback()(data);
              cb(true);
            })}});
  start_up(list({map({{"namespace", kNamespace}, {"res_key", kKey}, {"pkg_res_version", "3"}})}), listeners);
  // 2 is below the package's 3, so the question is asked once, and the game is given the version
  // as text.
  ASSERT_EQ(told.count(), 1u);
  EXPECT_EQ(show(told.only()[0]),
            R"({"cache_res_key":"maps","is_res_key_incompatible":false,"is_version_incompatible":true,)"
            R"("pkg_res_version":"3","res_key":"maps","res_version":"2"})");
}

TEST_P(StartupUpdateTest, AFailedConfigurationRequestFailsTheRunAndTheNextCallSucceeds) {
  backend().script("/client/api.config.query", Response::failure(503), 10);
  const Values failed = start_up(list());
  // A failure is heard as three values, false, a code and a message, where success is a single
  // true.
  ASSERT_EQ(failed.size(), 3u) << show(failed);
  EXPECT_EQ(failed[0], false);
  EXPECT_EQ(states().back(), "startup_update_failed");
  backend().clear_scripts();
  // There is no restart() in between: the failed run must leave the manager ready to begin a new
  // one in the same process.
  EXPECT_EQ(show(start_up(list())), "[true]");
}

TEST_P(StartupUpdateTest, AResourceThatFailsWhileAnotherRunsIsRetriedByTheGame) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  ResVersions other{backend(), "game_sounds", "sounds"};
  other.publish_origin("2.0", {{"s.ogg", "sound"}});
  // The maps fail until the game retries; the sounds take long enough to be in progress then.
  const std::string failing = concat("/files/res/", versions.folder("1.1"), "/a.txt");
  const std::string slow = concat("/files/res/", other.folder("2.0"), "/s.ogg");
  // Shared by the filter and the retry listener, which clears it so that the same file succeeds on
  // the next request.
  auto broken = std::make_shared<bool>(true);
  backend().add_filter([=, this](const Request& request, const Backend::Handler& next) {
    if (request.path == failing && *broken) return Response::failure(500);
    Response response = next(request);
    if (request.path == slow) response.delay = Seconds(8);
    return response;
  });
  Spy retried;
  const Value listeners =
      map({{"on_res_failed_retry_listener", Callback([&](const Value&, const Value& key, Callback retry) {
              retried.callback()(key);
              *broken = false;
              // The fault is removed before this call, since the retry may request the file at
              // once.
              retry();
            })}});
  const Value entries =
      list({map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}}),
            map({{"namespace", "game_sounds"}, {"res_key", "sounds"}, {"version", "1.0"}})});
  start_up(entries, listeners);
  // Gives the sounds their eight seconds and the maps their second attempt; the result is then
  // read from the spy and not from start_up().
  wait(Seconds(60));
  ASSERT_EQ(retried.count(), 1u) << show(complete.last());
  EXPECT_EQ(show(retried.only()), R"(["maps"])");
  EXPECT_EQ(show(complete.last()), "[true]");
}

TEST_P(StartupUpdateTest, AResourceThatFailedEarlierAndIsNoLongerPublishedDoesNotHoldUpTheNextRun) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  // The failures are enough to outlast the attempts of this run, so that it ends as failed and
  // leaves the maps marked that way.
  backend().script(concat("/files/res/", versions.folder("1.1"), "/a.txt"), Response::failure(500), 50);
  const Value maps = map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}});
  start_up(list({maps}));
  wait(Seconds(60));
  ASSERT_EQ(complete.last()[0], false) << show(complete.last());

  // The namespace is still published but names just one resource, which the game did not declare,
  // so there is neither news of the maps nor anything to fetch for it.
  backend().service<ConfigCenterService>().publish(kNamespace,
                                                   map({{"undeclared", map({{"version", "1"}})}}));
  ResVersions other{backend(), "game_sounds", "sounds"};
  other.publish_origin("2.0", {{"s.ogg", "sound"}});
  // The game forces a fresh query, whose answer no longer names the maps.
  const Value sounds = map({{"namespace", "game_sounds"}, {"res_key", "sounds"}, {"version", "1.0"}});
  // Uses the facade directly because start_up() passes no options. The app is not restarted, so
  // the manager still knows of the failed maps when this run starts.
  call(kFacade, "init_startup_res",
       {Value(), map({{"current_res_info_arr", list({sounds})}}), map({{"force_check_update", true}}),
        map({{"on_startup_update_complete", complete}})});
  wait(Seconds(60));
  // The last completion was a failure, so a true here can only come from the second run, which
  // must not count the maps among what it waits for.
  EXPECT_EQ(show(complete.last()), "[true]");
}

TEST_P(StartupUpdateTest, RetriesOfAFailingResourceStopAtTheGamesLimit) {
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  ResVersions other{backend(), "game_sounds", "sounds"};
  other.publish_origin("2.0", {{"s.ogg", "sound"}});
  const std::string failing = concat("/files/res/", versions.folder("1.1"), "/a.txt");
  const std::string slow = concat("/files/res/", other.folder("2.0"), "/s.ogg");
  backend().add_filter([=](const Request& request, const Backend::Handler& next) {
    if (request.path == failing) return Response::failure(500);
    Response response = next(request);
    // Longer than the wait below, so the sounds are in progress throughout and the run can only
    // end because of the maps.
    if (request.path == slow) response.delay = Seconds(100);
    return response;
  });
  const Value entries =
      list({map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}}),
            map({{"namespace", "game_sounds"}, {"res_key", "sounds"}, {"version", "1.0"}})});
  // With a limit of 0 the first offer already leads to the end of the run. With 2, the first and
  // second offers lead to new attempts, both fail, and the third retry is refused: three offers in
  // all.
  for (const int limit : {0, 2}) {
    int offered = 0;
    const Value listeners =
        map({{"on_startup_update_complete", complete},
             {"on_res_failed_retry_listener", Callback([&](const Value&, const Value&, Callback retry) {
                ++offered;
                retry();
              })}});
    complete.clear();
    call(kFacade, "init_startup_res",
         {Value(), map({{"current_res_info_arr", entries}}), map({{"max_retry_times", limit}}), listeners});
    wait(Seconds(50));
    // Each retry that the limit allows fails again and is offered again; the one after the last fails the
    // run.
    EXPECT_EQ(offered, limit + 1) << limit;
    ASSERT_EQ(complete.last().size(), 3u) << limit;
    EXPECT_EQ(complete.last()[0], false);
    // Also ends the download of the sounds, which is still pending, so that it does not reach into
    // the next pass.
    restart();
  }
}

// A patch is the engine's to apply: it gets the downloaded patch directory, and its answer ends the run.
TEST_P(StartupUpdateTest, APatchGoesToTheEnginesApplyHandlerWhoseAnswerEndsTheRun) {
  // The first answer says whether the patch was applied and the second whether its directory may
  // be removed. A failure passes its code and message on to the completion listener and keeps the
  // directory. In the last row the second call would allow the removal, but it comes too late to
  // count.
  const struct {
    std::vector<Values> answers;  // The engine's answers, in order: only the first counts.
    std::string outcome;
    bool kept;  // Whether the patch directory is still there afterwards.
  } cases[] = {
      {{{true, false}}, "[true]", true},
      {{{true, true}}, "[true]", false},
      {{{false, 7001, "engine refused"}}, R"([false,7001,"engine refused"])", true},
      {{{true, false}, {true, true}}, "[true]", true},
  };
  std::string version = "1.1";
  for (const auto& [answers, outcome, kept] : cases) {
    versions.publish_origin(version, {{"a.txt", "alpha"}});
    const std::string folder = concat(versions.folder(version), "_patch");
    DownloadService& downloads = backend().service<DownloadService>();
    downloads.publish(concat("res/", folder, "/p.diff"), "delta");
    downloads.publish(concat("res/", folder, "/index.json"),
                      concat(R"([{"from":"p.diff","md5":")", md5_hex("delta"), R"(","size":5}])"));
    const Value entry = deep_copy(versions.entry());
    // The entry offers both the full version and a patch; the handler below checks that the patch
    // is the one chosen.
    entry.set("patch", map({{"folder", folder}, {"indexFile", "index.json"}, {"size", 5}}));
    backend().service<ConfigCenterService>().publish(kNamespace, map({{kKey, entry}}));

    std::string location;
    bool had_patch = false;
    const Value listeners =
        map({{"on_res_complete_apply", Callback([&](const Value&, const Value& key, const Value& where,
                                                    const Value& state, Callback apply_cb) {
                EXPECT_EQ(key, kKey);
                EXPECT_EQ(state["res_downloading_info"]["file_list_type"], "patch");
                location = where.text_or("");
                // Read inside the handler, because an answer of true, true lets the directory be
                // removed before the run returns.
                had_patch = disk::read(location + "/p.diff") == "delta";
                for (const Values& answer : answers) apply_cb.apply(answer);
              })}});
    const Value start = map({{"namespace", kNamespace}, {"res_key", kKey}, {"version", "1.0"}});
    EXPECT_EQ(show(start_up(list({start}), listeners)), outcome) << show(answers[0]);
    // Also shows that the handler was called at all; without that, the location would be empty and
    // the next check would say nothing about the patch.
    EXPECT_TRUE(had_patch) << location;
    EXPECT_EQ(disk::exists(location), kept) << show(answers.back());
    restart();
    // The next row needs a version of its own, as the app may already have recorded this one as
    // applied.
    version += "1";
  }
}

}  // namespace
}  // namespace vuvodez::test
