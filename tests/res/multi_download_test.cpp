#include <filesystem>
#include <functional>

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/res/download_records.h"
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/res/model/download_durations.h"
#include "vuvodez/res/model/http_download_multi_task.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/ui/download_presenter.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kBase = "https://cdn.example.com/files";

class MultiDownloadTest : public SdkTest {
 protected:
  MVHttpMultiModel& model() { return use<ResModelFactory>().get_http_res_multi_model("test"); }

  // `count` files of a few bytes each, published below "/files/list/".
  Value publish(int count) {
    const Value items = list();
    for (int i = 0; i < count; ++i) {
      const std::string name = concat("f", i, ".bin");
      backend().service<DownloadService>().publish("list/" + name, std::string(100 + i, 'a' + i % 26));
      items.push(map({{"path", "list/" + name}, {"name", name}, {"dest_path", folder()}, {"size", 100 + i}}));
    }
    return items;
  }
  std::string folder() const { return os() == Os::kIos ? "Documents/multi" : "multi"; }

  std::shared_ptr<MVHttpMultiTask> create(const Value& items, const Value& opts = map()) {
    const MVHttpMultiModel::Creation created =
        model().create_task(items, map({{"tag", "list"}, {"base_url", kBase}}), opts, states, progress);
    EXPECT_TRUE(created.task) << created.message;
    return created.task;
  }

  std::string records_of_a_list(bool files_heard);

  Spy states, progress;
};
VUVODEZ_ON_EVERY_OS(MultiDownloadTest);

TEST_P(MultiDownloadTest, TenRunAtOnceAFailureStopsTheRestAndAStartFetchesWhatIsMissing) {
  const Value items = publish(30);
  backend().script("/files/list/f7.bin", Response::failure(404), Backend::kAlways);
  backend().delay("/files/list/*", 1s, 10);
  const auto task = create(items);
  EXPECT_EQ(task->get_download_state()["state"], "stopped");
  EXPECT_EQ(states.count(), 0u);
  task->start_download();
  wait(0.5s);
  EXPECT_EQ(backend().requests("/files/list/*").size(), 10u);
  wait(30s);

  EXPECT_TRUE(includes(task->get_download_state(), R"({"state":"failed","err_code":404})"));
  EXPECT_EQ(states.last()[0], "failed");

  backend().clear_scripts();
  backend().forget_requests();
  task->start_download();
  wait(30s);
  EXPECT_EQ(task->get_download_state()["state"], "complete");
  EXPECT_LT(backend().requests("/files/list/*").size(), 30u);
  for (const Value& item : items.items()) {
    EXPECT_EQ(disk::size(item["_mv_ext"]["ex_complete_path"].text()), item["size"].integer());
  }

  Spy removed;
  task->remove_download(removed);
  settle();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(task->get_download_state()["state"], "idle");
  for (const Value& item : items.items())
    EXPECT_FALSE(disk::size(item["_mv_ext"]["ex_complete_path"].text()));

  // A list's debug lines go to the host's plain log under its tag, whatever the log switches say.
  task->stop_download({});
  EXPECT_EQ(logged("MVHttpMultiModel#HTTP_MULTI_DOWNLOAD-test#list#pause in idle state, just return true"),
            1);
}

// Commands given while a list runs, and a start over a finished list.
TEST_P(MultiDownloadTest, CommandsOnARunningOrFinishedListFollowTheirChains) {
  const Value items = publish(3);
  const auto names = [&] {
    std::vector<std::string> all;
    for (const Values& call : states.calls()) all.push_back(call[0].text());
    return all;
  };
  backend().delay("/files/list/*", 2s, 3);
  const auto task = create(items);
  task->start_download();
  settle();
  task->start_download();
  settle();
  EXPECT_EQ(states.last()[1]["state_changed"], false);
  Spy removed;
  task->remove_download(removed);
  wait(3s);
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(names(), (std::vector<std::string>{"downloading", "downloading", "stopped", "idle"}));

  states.clear();
  task->start_download();
  wait(3s);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  states.clear();
  backend().forget_requests();
  task->reset_download();
  wait(3s);
  EXPECT_EQ(names(), (std::vector<std::string>{"idle", "downloading", "complete"}));
  EXPECT_EQ(backend().requests("/files/list/*").size(), 3u);

  states.clear();
  progress.clear();
  const auto done = create(items);
  EXPECT_EQ(done->get_download_state()["state"], "complete");
  EXPECT_EQ(states.count(), 0u);
  done->start_download();
  settle();
  EXPECT_TRUE(includes(progress.last()[0], R"({"percent":100})"));
  EXPECT_EQ(states.only()[0], "complete");
  EXPECT_EQ(states.only()[1]["state_changed"], true);
}

// A host that fails the whole removal, without naming the files, has removed nothing the caller may count on.
TEST_P(MultiDownloadTest, ARemovalTheHostFailsWholeIsNoSuccess) {
  if (os() == Os::kAndroid) GTEST_SKIP() << "the Windows and iOS hosts answer batches through one function";
  const Value items = publish(3);
  const auto task = create(items);
  task->start_download();
  wait(30s);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  host().async_function("batch_remove", [](Reply reply, std::string_view) {
    reply.json(map({{"succ", false}, {"code", 9}, {"msg", "storage busy"}}));
  });

  Spy removed;
  task->remove_download(removed);
  settle();
  EXPECT_EQ(show(removed.only()),
            show(Values{false, DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED, "storage busy"}));
  EXPECT_EQ(task->get_download_state()["state"], "idle");
}

// A finished file that another owner keeps stays, and the removal says so; the rest of the list goes.
TEST_P(MultiDownloadTest, ARemovalLeavesAFileThatAnotherOwnerKeeps) {
  const Value items = publish(3);
  const auto task = create(items);
  task->start_download();
  wait(30s);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  const auto path = [&](int i) { return items.at(i)["_mv_ext"]["ex_complete_path"].text(); };
  use<StorageGuard>().keep("game", path(1));

  Spy removed;
  task->remove_download(removed);
  settle();
  ASSERT_EQ(removed.only()[0], false);
  EXPECT_EQ(removed.only()[1], DOWNLOAD_ERROR_CODES::REMOVE_FILE_FAILED);
  EXPECT_TRUE(removed.only()[2].text().starts_with("kept: ")) << show(removed.only());
  EXPECT_TRUE(disk::exists(path(1)));
  EXPECT_FALSE(disk::exists(path(0)));
  EXPECT_FALSE(disk::exists(path(2)));
}

// The tag names the list's MD5 cache file; one that is no plain file name keeps no file anywhere.
TEST_P(MultiDownloadTest, ATagThatIsNoPlainFileNameKeepsNoDigestCache) {
  const std::string files = host().service<FileService>().files_dir();
  const Value digests = map({{"id1", "92eb5ffee6ae2fec3ad71c777531578f"}});
  for (const std::string_view tag : {"/../../escape", "/../escape", "/sub", "\\..\\..\\escape"}) {
    SCOPED_TRACE(tag);
    model().save_file_list_md5(tag, digests);
    EXPECT_TRUE(model().load_file_list_md5(tag).is_nil());
  }
  EXPECT_FALSE(std::filesystem::exists(files + "/../escape"));
  EXPECT_FALSE(std::filesystem::exists(files + "/escape"));
  model().save_file_list_md5("list", digests);
  EXPECT_EQ(model().load_file_list_md5("list")["id1"], "92eb5ffee6ae2fec3ad71c777531578f");
}

// An empty digest map clears the cache, also on an older host that names no files folder, where the removal
// by full path would name a file at the top of the disk.
TEST_P(MultiDownloadTest, AnEmptyDigestMapClearsTheCacheWithoutAFilesFolder) {
  host().remove_command("GET_EXT_STG_DIR");
  host().remove("sysinfo_paths");
  host().remove("get_paths");
  restart();
  // The Windows host still writes below its own folder; the mobile ones then keep nothing at all.
  model().save_file_list_md5("list", map({{"id1", "92eb5ffee6ae2fec3ad71c777531578f"}}));
  EXPECT_EQ(model().load_file_list_md5("list").is_map(), os() == Os::kWindows);
  model().save_file_list_md5("list", map());
  EXPECT_TRUE(model().load_file_list_md5("list")["id1"].is_nil());
}

// A tag given again takes the lookups of the first task's id along; the first task goes on unregistered.
TEST_P(MultiDownloadTest, TheRegistryAnswersByTagAndIdAndKnowsNoEmptyTag) {
  const Value items = publish(2);
  const auto first = model().create_task(items, map({{"tag", "t"}, {"base_url", kBase}}), map(), {}).task;
  const auto second = model().create_task(items, map({{"tag", "t"}, {"base_url", kBase}}), map(), {}).task;
  const auto untagged = model().create_task(items, map({{"base_url", kBase}}), map(), {}).task;
  const auto empty = model().create_task(items, map({{"tag", ""}, {"base_url", kBase}}), map(), {}).task;
  ASSERT_TRUE(first && second && untagged && empty);
  EXPECT_EQ(empty->get_download_state()["tag"], "");  // The list carries the tag it was given.
  EXPECT_EQ(untagged->get_download_state()["tag"], untagged->task_id());
  EXPECT_NE(first->task_id(), second->task_id());
  EXPECT_EQ(model().query_runtime_task_with_tag("t").task, second);
  EXPECT_EQ(model().query_runtime_task(first->task_id()).task, second);
  EXPECT_EQ(model().query_runtime_task(untagged->task_id()).task, untagged);
  EXPECT_EQ(model().query_runtime_task_with_tag(untagged->task_id()).task, untagged);
  const struct {
    MVHttpMultiModel::Creation found;
    int code;
    std::string message;
  } refusals[] = {
      {model().query_runtime_task_with_tag(""), DOWNLOAD_ERROR_CODES::INVALID_PARAMS,
       "tag or task_id is nil"},
      {model().query_runtime_task("no-such-id"), DOWNLOAD_ERROR_CODES::INVALID_PARAMS,
       "tag or task_id is nil"},
      {model().query_runtime_task_with_tag("u"), DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task:u"},
      // A task created with an empty tag is registered under it, and so found by no lookup.
      {model().query_runtime_task(empty->task_id()), DOWNLOAD_ERROR_CODES::INVALID_PARAMS,
       "tag or task_id is nil"},
      {model().query_runtime_task_with_tag(empty->task_id()), DOWNLOAD_ERROR_CODES::UNKNOWN_TASK,
       "unknown task:" + empty->task_id()}};
  for (const auto& [found, code, message] : refusals) {
    EXPECT_FALSE(found.task) << message;
    EXPECT_EQ(found.code, code) << message;
    EXPECT_EQ(found.message, message);
  }
  EXPECT_EQ(show(model().get_download_state_by_tag("")),
            concat("[null,", DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, R"(,"unknown task tag:"])"));
  EXPECT_EQ(model().get_download_state_by_tag("t")[0]["tag"], "t");
  Spy stopped, removed;
  model().stop_download("u", stopped);
  model().remove_download_by_tag("u", removed);
  EXPECT_EQ(show(stopped.only()), "[true]");
  EXPECT_EQ(show(removed.only()),
            concat("[false,", DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, R"(,"unknown task tag:u"])"));
}

// The model pushes its own limits on every update, then hands the same record to the shared single-file
// model.
TEST_P(MultiDownloadTest, AConfigurationUpdatePushesEveryTimeAndReachesTheSingleFileModel) {
  model();
  host().forget_calls();
  const Value update = map({{"max_band_width_kbytes_per_sec", 512},
                            {"use_independent_pool", "x"},
                            {"max_downloading_count", 5},
                            {"foreground_notification_enabled", 1}});
  model().update_download_config(update);
  model().update_download_config(update);
  EXPECT_TRUE(includes(
      model().get_global_config(),
      R"({"max_bandwidth_kbytes_per_sec":512,"use_independent_pool":true,"max_downloading_count":5})"));
  EXPECT_TRUE(model().get_global_config()["foreground_notification_enabled"].is_nil());
  const std::string_view name = os() == Os::kAndroid ? "HTTP_UPDATE_CONFIG"
                                : os() == Os::kIos   ? "http_update_config"
                                                     : "http_update_download_config";
  std::vector<std::string> pushed;
  for (const Values& call : host().calls(name)) pushed.push_back(show(json::decode_if_text(call[0])));
  const std::string own = R"({"limit_interval":0.2,"limit_speed":512,"read_buffer_size_bytes":16384})";
  EXPECT_EQ(pushed,
            (std::vector<std::string>{own,
                                      R"({"limit_interval":0.2,"limit_speed":512,)"
                                      R"("progress_notify_interval":1000,"read_buffer_size_bytes":16384})",
                                      own}));
  EXPECT_EQ(use<ResModelFactory>()
                .get_http_res_model("single_model")
                .get_global_config()["max_bandwidth_kbytes_per_sec"],
            512);
}

// The centre's download switch replaces four defaults of a multi-file model and two of a single-file one as
// it stands, a member it lacks included; it is read when a model is built.
TEST_P(MultiDownloadTest, TheCentresDownloadSwitchIsTakenAsItStandsWhenAModelIsBuilt) {
  backend().service<ConfigCenterService>().publish(
      "vuvodez_biz", map({{"cloud_download_switch",
                           map({{"max_downloading_count", 20}, {"use_cache_complete_file_md5", "no"}})}}));
  use<ConfigCenter>().get_configs_from_server({"vuvodez_biz"}, Spy());
  settle();
  const Value multi = use<ResModelFactory>().get_http_res_multi_model("switched").get_global_config();
  EXPECT_EQ(show(multi),
            R"({"connect_timeout":5000,"enable_download_range":false,"enable_limit_speed":true,)"
            R"("log_output_level":0,"max_bandwidth_kbytes_per_sec":-1,"max_downloading_count":20,)"
            R"("max_retry_times":3,"progress_notify_interval_millis":1000,"read_timeout":10000,)"
            R"("use_cache_complete_file_md5":"no"})");
  const Value single = use<ResModelFactory>().get_http_res_model("switched").get_global_config();
  EXPECT_EQ(single["use_cache_complete_file_md5"], "no");
  EXPECT_TRUE(single["use_independent_pool"].is_nil());
  EXPECT_EQ(single["max_retry_times"], 3);
}

// A storage type that names no storage gives every file of the list an invalid destination.
TEST_P(MultiDownloadTest, AListForAStorageThatDoesNotExistFails) {
  const auto task = create(publish(3), map({{"storage_type", "sdcard"}}));
  task->start_download();
  settle();
  EXPECT_TRUE(includes(task->get_download_state(), concat(R"({"state":"failed","err_code":)",
                                                          DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "}")));
  EXPECT_TRUE(backend().requests("/files/*").empty());
}

// The single model's assertion for external storage without a folder refuses the item of a list instead, at
// the start and at the creation's check alike, and the list fails rather than staying half started.
TEST_P(MultiDownloadTest, AnExternalListItemWithoutFolderFailsTheList) {
  for (const size_t without_folder : {0, 1}) {
    SCOPED_TRACE(without_folder);
    const Value items = publish(2);
    for (const Value& item : items.items())
      item.set("dest_path", use<FileSystem>().get_ext_file_dir() + "/outside");
    items.at(without_folder).set("dest_path", Value());
    const auto task = create(items, map({{"storage_type", "external_other"}}));
    ASSERT_TRUE(task);
    task->start_download();
    settle();
    EXPECT_TRUE(includes(task->get_download_state(), concat(R"({"state":"failed","err_code":)",
                                                            DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "}")));
    EXPECT_EQ(states.last()[1]["err_msg"],
              "storage is set to external_other, so dest_path should NOT be nil!!!, storage:external_other, "
              "path:nil");
  }
}

// An item that brings its own task id skips the step that finds its id, and so reaches its destination only
// at submission: a refusal there fails the list too, and the failed list still answers a removal and goes
// idle.
TEST_P(MultiDownloadTest, ARefusedItemWithItsOwnIdFailsTheListAndLeavesItRemovable) {
  const std::string outside = use<FileSystem>().get_ext_file_dir() + "/outside";
  const struct {
    const char* storage;
    Value dest_path, name;
  } cases[] = {{"external_other", Value(), Value("f0.bin")},
               {"internal_app_private", Value(folder()), Value("..")}};
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.storage);
    const Value items = publish(2);
    if (refused.storage == std::string_view("external_other")) {
      for (const Value& item : items.items()) item.set("dest_path", outside);
    }
    items.at(0).put_all({{"dest_path", refused.dest_path}, {"name", refused.name}, {"task_id", "own-id"}});
    const auto task = create(items, map({{"storage_type", refused.storage}}));
    ASSERT_TRUE(task);
    task->start_download();
    settle();
    EXPECT_TRUE(includes(task->get_download_state(), concat(R"({"state":"failed","err_code":)",
                                                            DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "}")));
    if (refused.dest_path.is_nil()) {
      EXPECT_EQ(
          task->get_download_state()["err_msg"],
          "storage is set to external_other, so dest_path should NOT be nil!!!, storage:external_other, "
          "path:nil");
    }
    Spy removed;
    task->remove_download(removed);
    settle();
    EXPECT_EQ(show(removed.only()), "[true]");
    EXPECT_EQ(task->get_download_state()["state"], "idle");
  }
}

TEST_P(MultiDownloadTest, RefusesWhatCannotBeAList) {
  EXPECT_EQ(model().create_task("x", map(), map(), {}).message, "file_list is not a table(array)");
  EXPECT_EQ(model().create_task(list(), map(), map(), {}).message, "file_list is empty");
}

TEST_P(MultiDownloadTest, AListBiggerThanTheFreeSpaceIsRefusedExceptOnAPc) {
  host().service<DeviceService>().profile().free_storage = 1099;
  const MVHttpMultiModel::Creation created =
      model().create_task(publish(2), map({{"base_url", kBase}, {"total_size", 1000}}), map(), {});
  if (os() == Os::kWindows) {
    EXPECT_TRUE(created.task);
    return;
  }
  EXPECT_FALSE(created.task);
  EXPECT_EQ(created.code, DOWNLOAD_ERROR_CODES::DOWNLOAD_DISK_NOT_ENOUGH);
}

TEST_P(MultiDownloadTest, AnExternalListResumesAfterARestartAndReplacesAFileWhoseDigestChanged) {
  const std::string dir = use<FileSystem>().get_ext_file_dir() + "/outside";
  const auto items = [&](std::string_view changed_md5) {
    const Value list_items = list();
    for (int i = 0; i < 6; ++i) {
      const std::string name = concat("e", i, ".bin"), bytes(9000 + i, 'e');
      list_items.push(
          map({{"path", "list/" + name},
               {"name", name},
               {"dest_path", dir},
               {"size", 9000 + i},
               {"md5", i == 0 && !changed_md5.empty() ? std::string(changed_md5) : md5_hex(bytes)}}));
    }
    return list_items;
  };
  for (int i = 0; i < 6; ++i) {
    backend().service<DownloadService>().publish(concat("list/e", i, ".bin"), std::string(9000 + i, 'e'));
  }
  const Value opts = map(
      {{"storage_type", "external_other"}, {"max_downloading_count", 2}, {"enable_download_range", true}});
  const Value ext = map({{"tag", "outside"}, {"base_url", kBase}});
  backend().service<DownloadService>().cut("list/e2.bin", 1000, 4);
  const Value first_items = items("");
  const auto first = model().create_task(first_items, ext, opts, states, progress).task;
  first->start_download();
  for (int i = 0; i < 6; ++i) wait(1s);
  ASSERT_EQ(first->get_download_state()["state"], "failed");

  restart();
  backend().forget_requests();
  const std::string newer(9000, 'z');
  backend().service<DownloadService>().publish("list/e0.bin", newer);
  const auto second = use<ResModelFactory>()
                          .get_http_res_multi_model("test")
                          .create_task(items(md5_hex(newer)), ext, opts, {}, {})
                          .task;
  second->start_download();
  for (int i = 0; i < 3; ++i) wait(1s);
  EXPECT_EQ(second->get_download_state()["state"], "complete");
  EXPECT_EQ(disk::read(dir + "/e0.bin") == newer, true);
  for (const Request& request : backend().requests("/files/list/*")) {
    EXPECT_TRUE(request.path.ends_with("e0.bin") || request.path.ends_with("e2.bin")) << request.path;
  }
}

// The check of a later start takes a finished file of the expected size by the digest that the list stored,
// without reading it: a spoilt file of the same size shows that no file was hashed.
TEST_P(MultiDownloadTest, AStartOverAFinishedListTakesItsFilesByTheirStoredDigests) {
  const auto listed = [this] {
    const Value items = publish(3);
    for (const Value& item : items.items()) {
      const int64_t size = item["size"].integer_or(0);
      item.set("md5", md5_hex(std::string(size_t(size), char('a' + (size - 100) % 26))));
    }
    return items;
  };
  const auto first = create(listed());
  first->start_download();
  settle();
  ASSERT_EQ(first->get_download_state()["state"], "complete");

  restart();
  backend().forget_requests();
  const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
  const std::string file = concat(root.value_or(""), "/", folder(), "/f1.bin");
  ASSERT_EQ(disk::read(file).value_or("").size(), 101u);
  disk::write(file, std::string(101, '#'));
  const auto again = create(listed());
  again->start_download();
  settle();
  EXPECT_EQ(again->get_download_state()["state"], "complete");
  EXPECT_TRUE(backend().requests("/files/list/*").empty());

  // Files cut short are not taken by any stored digest, the list's or the single-file model's.
  restart();
  backend().forget_requests();
  for (const std::string name : {"f0.bin", "f1.bin", "f2.bin"}) {
    disk::write(concat(root.value_or(""), "/", folder(), "/", name), "short");
  }
  const auto cut = create(listed());
  cut->start_download();
  settle();
  EXPECT_EQ(cut->get_download_state()["state"], "complete");
  EXPECT_EQ(backend().requests("/files/list/*").size(), 3u);
  EXPECT_EQ(disk::read(concat(root.value_or(""), "/", folder(), "/f0.bin")), std::string(100, 'a'));
}

// The check at creation takes a finished file's stored digest only while both switches allow it, as they
// stand at each check: the configuration's, and the host's MAKE_DIRS.
TEST_P(MultiDownloadTest, EachCheckReadsTheDigestSwitchesAsTheyStandThen) {
  const Value items = publish(3);
  for (const Value& item : items.items()) {
    const int64_t size = item["size"].integer_or(0);
    item.set("md5", md5_hex(std::string(size_t(size), char('a' + (size - 100) % 26))));
  }
  const auto first = create(items);
  first->start_download();
  settle();
  ASSERT_EQ(first->get_download_state()["state"], "complete");
  const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
  disk::write(concat(root.value_or(""), "/", folder(), "/f1.bin"), std::string(101, '#'));

  const auto digest_cache = [this](bool on) {
    model().update_download_config(map({{"use_cache_complete_file_md5", on}}));
  };
  // A host's features are read once a run: a run on a host without MAKE_DIRS begins at a restart.
  const auto host_digests_off = [this] {
    restart();
    os() == Os::kIos ? host().remove("make_dirs")
                     : host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS, false);
  };
  const struct {
    std::function<void()> change;
    std::string_view state;
  } steps[] = {
      {[] {}, "complete"},
      {[&] { digest_cache(false); }, "stopped"},
      {[&] { digest_cache(true); }, "complete"},
      {host_digests_off, "stopped"},
  };
  for (const auto& [change, state] : steps) {
    change();
    EXPECT_EQ(create(items)->get_download_state()["state"], state);
  }
}

// The library's own calls on the disk for each file of a list, a new one and one checked again once it is
// finished: the difference between a list of 2n files and one of n, so that what a list does once is left
// out. A new file takes the size of its temporary file and its rename beside it (on a PC the host renames,
// and the library reads the digest instead); a finished one takes one look, for its size, which the digest
// history then vouches for.
TEST_P(MultiDownloadTest, AListGoesToTheDiskOnlyAsOftenAsItsFilesNeed) {
  struct Calls {
    int64_t fresh = 0, checked_again = 0;
  };
  const auto calls_for = [this](int count) {
    const Value items = publish(count);
    for (const Value& item : items.items()) {
      const int64_t size = item["size"].integer_or(0);
      item.set("md5", md5_hex(std::string(size_t(size), char('a' + (size - 100) % 26))));
      item.set("dest_path", concat(folder(), "_", count));
    }
    const Value ext = map({{"tag", concat("list", count)}, {"base_url", kBase}});
    const StdFile& files = use<StdFile>();
    Calls calls;
    const int64_t before = files.file_calls();
    const auto fresh = model().create_task(items, ext, map({{"max_downloading_count", -1}}), {}, {}).task;
    fresh->start_download();
    settle();
    EXPECT_EQ(fresh->get_download_state()["state"], "complete");
    calls.fresh = files.file_calls() - before;
    const int64_t finished = files.file_calls();
    const auto again = model().create_task(items, ext, map(), {}, {}).task;
    again->start_download();
    settle();
    EXPECT_EQ(again->get_download_state()["state"], "complete");
    calls.checked_again = files.file_calls() - finished;
    return calls;
  };
  // What a list does now and then (a log line, a progress record, some of them as often as time allows) is
  // less than half a call a file either way; one call more or less for each file is a whole one.
  constexpr int kFiles = 24;
  const auto per_file = [](int64_t calls) { return static_cast<double>(calls) / kFiles; };
  calls_for(1);  // What the model does once.
  const Calls few = calls_for(kFiles), more = calls_for(2 * kFiles);
  constexpr double fresh = 2;
  EXPECT_GT(per_file(more.fresh - few.fresh), fresh - 0.5) << few.fresh << " and " << more.fresh;
  EXPECT_LT(per_file(more.fresh - few.fresh), fresh + 1) << few.fresh << " and " << more.fresh;
  EXPECT_GT(per_file(more.checked_again - few.checked_again), 0.5)
      << few.checked_again << " and " << more.checked_again;
  EXPECT_LT(per_file(more.checked_again - few.checked_again), 2)
      << few.checked_again << " and " << more.checked_again;
}

// Files whose digests cannot be read are kept, and the list's digest history does not vouch for them later:
// once digests can be read again, the wrong bytes are found and fetched anew.
TEST_P(MultiDownloadTest, FilesWhoseDigestsCannotBeReadAreKeptAndNotVouchedFor) {
  const Value items = publish(2);
  const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
  std::vector<std::string> files;
  for (const Value& item : items.items()) {
    const int64_t size = item["size"].integer_or(0);
    item.set("md5", md5_hex(std::string(size_t(size), char('a' + (size - 100) % 26))));
    files.push_back(concat(root.value_or(""), "/", folder(), "/", item["name"].text()));
    ASSERT_TRUE(disk::write(files.back(), std::string(size_t(size), '#')));
  }
  const Callback finish = host().function("crypt.md5.finish_md5c");
  host().define("crypt.md5.finish_md5c", [](const Value&) { return Value(); });
  for (const Value& item : items.items())
    backend().script("/files/" + item["path"].text(), Response::failure(500), Backend::kAlways);
  const auto unread = create(items);
  unread->start_download();
  for (int i = 0; i < 5; ++i) wait(1s);
  EXPECT_NE(unread->get_download_state()["state"], "complete");
  for (const std::string& file : files) EXPECT_EQ(disk::read(file).value_or(" ")[0], '#') << file;

  host().define("crypt.md5.finish_md5c", finish);
  backend().clear_scripts();
  restart();
  backend().forget_requests();
  const auto again = create(items);
  again->start_download();
  settle();
  EXPECT_EQ(again->get_download_state()["state"], "complete");
  EXPECT_EQ(backend().requests("/files/list/*").size(), 2u);
  EXPECT_EQ(disk::read(files[0]), std::string(100, 'a'));
}

// The check at creation works out each item's place afresh, whatever the item checked before it: a deep
// folder, the default folder, a name taken from the URL.
TEST_P(MultiDownloadTest, TheCheckAtCreationFindsEachItemWhereItGoes) {
  const std::string deep = folder() + "/a/much/deeper/folder/than/the/others";
  const Value items = list();
  const auto add = [&](const std::string& name, const Value& item_name, const Value& dest_path) {
    const std::string bytes = "the bytes of " + name;
    backend().service<DownloadService>().publish("list/" + name, bytes);
    const Value item = map({{"path", "list/" + name}, {"size", bytes.size()}, {"md5", md5_hex(bytes)}});
    item.set("name", item_name);
    item.set("dest_path", dest_path);
    items.push(item);
  };
  add("one.bin", "one.bin", deep);
  add("two.bin", Value(), folder());
  add("three.bin", "three.bin", Value());
  add("four.bin", "four.bin", deep);
  const auto first = create(items);
  first->start_download();
  settle();
  ASSERT_EQ(first->get_download_state()["state"], "complete");

  EXPECT_EQ(create(items)->get_download_state()["state"], "complete");
  const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
  ASSERT_TRUE(std::filesystem::remove(concat(root.value_or(""), "/", deep, "/one.bin")));
  EXPECT_EQ(create(items)->get_download_state()["state"], "stopped");
}

// Two items with one destination share one single-file task: the list counts them once and fetches once.
// The list's lines are written under its model and its tag.
TEST_P(MultiDownloadTest, TwoItemsWithOneDestinationAreOneFile) {
  use<Log>().open_log(true);
  const Value items = publish(3);
  items.push(deep_copy(items.at(0)));
  const auto task = create(items);
  task->start_download();
  settle();
  EXPECT_EQ(task->get_download_state()["state"], "complete");
  EXPECT_EQ(progress.last()[0]["total_count"], 3);
  EXPECT_EQ(backend().requests("/files/list/f0.bin").size(), 1u);
  EXPECT_EQ(logged(concat("MVHttpMultiModel#", model().get_model_name(),
                          "#list#no complete_invalid_file_list, now directly callback complete")),
            1);
}

// A list's files are fetched into the temporary beside their destination that its check works out, whatever
// folder the single-file model keeps for temporaries of its own tasks.
TEST_P(MultiDownloadTest, AListKeepsItsTemporariesBesideItsFilesWhateverTheTemporaryFolder) {
  const std::string elsewhere = host().service<FileService>().files_dir() + "/elsewhere";
  model().update_download_config(map({{"temp_download_dir", elsewhere}}));
  const Value items = publish(2);
  const auto task = create(items);
  task->start_download();
  settle();
  EXPECT_EQ(task->get_download_state()["state"], "complete");
  for (const Value& item : items.items()) {
    const Value paths = item["_mv_ext"];
    EXPECT_EQ(paths["ex_tmp_path"].text(), paths["ex_complete_path"].text() + "_dl_bak_");
    EXPECT_EQ(disk::size(paths["ex_complete_path"].text()), item["size"].integer());
  }
  EXPECT_FALSE(disk::exists(elsewhere));
}

// The paths that a removal deletes are the ones the check worked out; an item whose name is refused has none,
// whatever paths it came with.
TEST_P(MultiDownloadTest, ARemovalDeletesNoPathThatAnItemBroughtWithIt) {
  const std::string kept = host().service<FileService>().files_dir() + "/kept.txt";
  ASSERT_TRUE(disk::write(kept, "the game's bytes"));
  const Value items = publish(1);
  items.push(map({{"path", "list/x.bin"},
                  {"name", ".."},
                  {"dest_path", folder()},
                  {"_mv_ext", map({{"ex_complete_path", kept}, {"ex_tmp_path", kept}})}}));
  const auto task = create(items);
  Spy removed;
  task->remove_download(removed);
  settle();
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(disk::read(kept), "the game's bytes");
}

// An item whose name is refused, or that is no record, fails the list when its turn comes, also as the last
// one: the list is not complete without it.
TEST_P(MultiDownloadTest, ARefusedItemFailsTheListAlsoWhenItComesLast) {
  const Value items = publish(2);
  items.push(map({{"path", "list/x.bin"}, {"name", ".."}, {"dest_path", folder()}}));
  items.push(7);
  const auto task = create(items, map({{"max_downloading_count", 1}}));
  task->start_download();
  wait(5s);
  EXPECT_TRUE(includes(task->get_download_state(), concat(R"({"state":"failed","err_code":)",
                                                          DOWNLOAD_ERROR_CODES::INVALID_PARAMS, "}")));
}

// A storage type that is no name of one is the default one, for the list's file check as for its files.
TEST_P(MultiDownloadTest, AnEmptyStorageTypeChecksTheFilesWhereTheyAre) {
  const Value opts = map({{"storage_type", ""}});
  const auto first = create(publish(3), opts);
  first->start_download();
  settle();
  ASSERT_EQ(first->get_download_state()["state"], "complete");
  backend().forget_requests();
  const auto again = create(publish(4), opts);
  again->start_download();
  settle();
  EXPECT_EQ(again->get_download_state()["state"], "complete");
  EXPECT_EQ(backend().requests("/files/list/*").size(), 1u);
}

// Only a stored duration above 0 is carried on: a spoilt record gives no negative seconds.
TEST_P(MultiDownloadTest, ANegativeStoredDurationIsNotCarriedOn) {
  use<DownloadDurations>().set(concat(model().get_model_name(), 1000), -500);
  const MVHttpMultiModel::Creation created = model().create_task(
      publish(2), map({{"tag", "list"}, {"base_url", kBase}, {"total_size", 1000}}), map(), {});
  ASSERT_TRUE(created.task);
  wait(3s);
  created.task->start_download();
  settle();
  EXPECT_GE(created.task->get_download_state()["duration"].number_or(-1), 0);
}

// A list's seconds stored while the record cannot be read (a locked device) go, and the other lists' stay.
TEST_P(MultiDownloadTest, ADurationStoredWhileTheRecordCannotBeReadKeepsTheOthers) {
  use<DownloadDurations>().set("earlier", 30);
  restart();
  host().service<KeyStoreService>().fail_reads([] { return true; });
  use<DownloadDurations>().set("later", 5);
  EXPECT_EQ(use<DownloadDurations>().get("earlier"), 0);
  host().service<KeyStoreService>().fail_reads({});
  // A read that succeeds again writes what the stores held meanwhile.
  LazyKeyStore(sdk(), "VUVODEZ_DOWNLOAD_INFO", {.is_json = true, .permanent = false}).get();
  restart();
  EXPECT_EQ(use<DownloadDurations>().get("earlier"), 30);
  EXPECT_EQ(use<DownloadDurations>().get("later"), 0);
}

// Sizes from a server's list, however large, give a percent and no overflow.
TEST_P(MultiDownloadTest, AHugeSizeInTheListGivesAPercent) {
  host().service<DeviceService>().profile().free_storage = int64_t(9e17);
  const std::string bytes(100, 'h');
  const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
  disk::write(concat(root.value_or(""), "/", folder(), "/huge.bin"), bytes);
  const Value items = list({map({{"path", "list/huge.bin"},
                                 {"name", "huge.bin"},
                                 {"dest_path", folder()},
                                 {"md5", md5_hex(bytes)},
                                 {"size", int64_t(4e17)}})});
  const MVHttpMultiModel::Creation created = model().create_task(
      items, map({{"tag", "list"}, {"base_url", kBase}, {"total_size", int64_t(8e17)}}), map(), {}, progress);
  ASSERT_TRUE(created.task);
  created.task->start_download();
  settle();
  EXPECT_EQ(created.task->get_download_state()["state"], "complete");
  EXPECT_EQ(progress.last()[0]["percent"], 100);
}

// The percent is the whole part of the exact ratio: 29 bytes of 100 are 29 percent, where a ratio taken in
// floating point first would give 28.
TEST_P(MultiDownloadTest, ThePercentIsTheWholePartOfTheExactRatio) {
  const std::string whole(29, 'w');
  const auto root = MivoResModelBase::static_get_storage_path_by_type(sdk(), "internal_app_private");
  disk::write(concat(root.value_or(""), "/", folder(), "/whole.bin"), whole);
  backend().service<DownloadService>().publish("list/late.bin", std::string(71, 'l'));
  backend().delay("/files/list/late.bin", 100s, Backend::kAlways);
  const Value items =
      list({map({{"path", "list/whole.bin"},
                 {"name", "whole.bin"},
                 {"dest_path", folder()},
                 {"md5", md5_hex(whole)},
                 {"size", 29}}),
            map({{"path", "list/late.bin"}, {"name", "late.bin"}, {"dest_path", folder()}, {"size", 71}})});
  const auto task =
      model()
          .create_task(items, map({{"tag", "list"}, {"base_url", kBase}, {"total_size", 100}}), map(), {})
          .task;
  ASSERT_TRUE(task);
  task->start_download();
  settle();
  const Value state = task->get_download_state();
  EXPECT_EQ(state["state"], "downloading");
  EXPECT_EQ(state["downloading_size"], 29);
  EXPECT_EQ(state["percent"], 29);
}

// Bytes that the host reports received, however many, add up to a size that saturates and a percent within
// 0 to 100.
TEST_P(MultiDownloadTest, ReceivedBytesBeyondAnyTotalAddUpWithoutOverflow) {
  if (os() != Os::kAndroid) GTEST_SKIP() << "the Android host's events are records as it sends them";
  std::vector<int64_t> replies;
  host().async_command("HTTP_GET",
                       [&replies](const sandbox::Command&, Reply reply) { replies.push_back(reply.id()); });
  const auto task =
      model()
          .create_task(publish(2), map({{"tag", "list"}, {"base_url", kBase}, {"total_size", 1000}}), map(),
                       {})
          .task;
  ASSERT_TRUE(task);
  task->start_download();
  settle();
  ASSERT_EQ(replies.size(), 2u);
  for (const int64_t reply : replies) {
    host().post(
        "HTTP_EVENT",
        {reply, R"({"type":"progress","received":9000000000000000000,"total":9000000000000000000})", ""});
    settle();
  }
  const Value state = task->get_download_state();
  EXPECT_EQ(state["downloading_size"], std::numeric_limits<int64_t>::max());
  EXPECT_EQ(state["percent"], 100);
}

// A stop asked for while a stop is being handled is answered with it, also when that stop has nothing to
// stop.

// A host without a batch stop stops each file alone. When the files finish before the host answers their
// stops, the list still hears each stop, and its later commands run.
TEST_P(MultiDownloadTest, AStopThatTheHostAnswersAfterItsFilesFinishedIsAnswered) {
  const std::string_view downloads[] = {"HTTP_GET", "http_get_file", "http_get_file_limit_speed",
                                        "http_get_file_range", "http_get_file_range_v1"};
  const std::string_view stops[] = {"HTTP_STOP", "http_stop", "http_stop_file"};
  host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_BATCH_STOP, false);
  host().remove(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_BATCH_STOP);
  for (const std::string_view name : downloads) host().hold_replies(name);
  const auto task = create(publish(2));
  task->start_download();
  settle();
  ASSERT_EQ(task->get_download_state()["state"], "downloading");
  for (const std::string_view name : stops) host().hold_replies(name);
  Spy stopped, removed;
  task->stop_download(stopped);
  task->remove_download(removed);
  settle();
  for (const std::string_view name : downloads) host().release_replies(name);
  settle();
  EXPECT_EQ(task->get_download_state()["state"], "complete");
  for (const std::string_view name : stops) host().release_replies(name);
  settle();
  EXPECT_EQ(show(stopped.only()), "[true]");
  EXPECT_EQ(show(removed.only()), "[true]");
  EXPECT_EQ(task->get_download_state()["state"], "idle");
}

TEST_P(MultiDownloadTest, AStopAskedForFromAStopsAnswerIsAnswered) {
  const auto task = create(publish(2));
  Spy second;
  task->stop_download(Callback([&](Args) { task->stop_download(second); }));
  settle();
  EXPECT_EQ(show(second.only()), "[true]");
}

// A file whose temporary copy is whole only needs its name, and finishes while the first batch is still being
// submitted; it must still hand its place to the next file.
TEST_P(MultiDownloadTest, AFileThatOnlyNeedsItsNameStillStartsTheNextOne) {
  const Value items = publish(2);
  const Value first = items.at(0);
  MivoHttpDownloadModel& single = use<ResModelFactory>().get_http_res_model("single_model");
  const Value params = single.get_task_init_params(first["path"].text(), first, map());
  ASSERT_TRUE(disk::write(params["file_temp_path"].text(), std::string(100, 'a')));
  single._update_file_range_info(params["task_id"].text(),
                                 map({{"url", concat(kBase, "/", first["path"].text())}}));
  const auto task = create(items, map({{"max_downloading_count", 1}}));
  task->start_download();
  wait(5s);
  EXPECT_EQ(task->get_download_state()["state"], "complete");
  EXPECT_EQ(backend().requests("/files/list/*").size(), 1u);
  EXPECT_EQ(disk::read(first["_mv_ext"]["ex_complete_path"].text()), std::string(100, 'a'));
}

// What a game hears of a list: each file's state and progress under the single-file model's name, with the
// live records, and the list's own listeners, in one order; a file that fails once is retried.
TEST_P(MultiDownloadTest, EachFileOfAListIsHeardUnderTheSingleFileModelsName) {
  const Value items = publish(3);
  backend().script("/files/list/f1.bin", Response::failure(500));
  std::string heard;
  const auto file_of = [&](const Value& id) {
    for (size_t at = 0; at < items.size(); ++at) {
      if (items.at(at)["task_id"] == id) return concat("f", int64_t(at));
    }
    return std::string("?");
  };
  use<Topics>().subscribe(topic::download::DOWNLOAD_STATE_CHANGED,
                          Callback([&](const Value& model, const Value& tag, const Value& record) {
                            heard += concat("state ", model, " ", file_of(tag), " ", record["state"], " ",
                                            record["percent"], " ", record["recv_bytes"], " ", record["size"],
                                            " ", record["err_code"], " ", record["state_changed"], "\n");
                          }));
  use<Topics>().subscribe(topic::download::DOWNLOAD_PROGRESS_CHANGED,
                          Callback([&](const Value& model, const Value& tag, const Value& record) {
                            heard +=
                                concat("progress ", model, " ", file_of(tag), " ", record["percent"], " ",
                                       record["recv_bytes"], " ", record["size"], " ", record["speed"], " ",
                                       file_of(record["task_id"]), " ", record.size(), "\n");
                          }));
  const auto task =
      model()
          .create_task(
              items, map({{"tag", "list"}, {"base_url", kBase}}), map({{"max_downloading_count", 2}}),
              Callback([&](const Value& state, const Value& record) {
                heard += concat("list ", state, " ", record["finish_count"], " ", record["percent"], "\n");
              }),
              Callback([&](const Value& record) {
                heard +=
                    concat("list progress ", record["finish_count"], " ", record["downloading_size"], "\n");
              }))
          .task;
  task->start_download();
  wait(5s);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  EXPECT_EQ(heard, R"(list downloading 0 0
list progress 0 0
state HTTP_RES-single_model f0 downloading -1 0 100 0 true
state HTTP_RES-single_model f1 downloading -1 0 101 0 true
progress HTTP_RES-single_model f0 100 100 100 0 f0 7
state HTTP_RES-single_model f0 downloading 100 100 100 0 false
state HTTP_RES-single_model f0 complete 100 100 100 0 true
state HTTP_RES-single_model f2 downloading -1 0 102 0 true
progress HTTP_RES-single_model f2 100 102 102 0 f2 7
state HTTP_RES-single_model f2 downloading 100 102 102 0 false
state HTTP_RES-single_model f2 complete 100 102 102 0 true
list progress 2 303
progress HTTP_RES-single_model f1 100 101 101 0 f1 7
state HTTP_RES-single_model f1 downloading 100 101 101 0 false
state HTTP_RES-single_model f1 complete 100 101 101 0 true
list progress 3 0
list complete 3 100
)");
}

// Every record that a game sees of a list and of its files, at each step, in the order of their fields: a
// file that fails stops the list, a start resumes it, and a list made again over its files is complete. With
// `files_heard` the files' topics are heard too; the list hears its files the same either way.
std::string MultiDownloadTest::records_of_a_list(bool files_heard) {
  const Value items = publish(3);
  backend().script("/files/list/f1.bin", Response::failure(404), Backend::kAlways);
  std::string heard;
  const auto note = [&heard](std::string_view what, const Value& record) {
    heard += concat(what, " ", json::encode(record).value_or("?"), "\n");
  };
  std::vector<std::string_view> topics = {topic::download::DOWNLOAD_MULTI_TASK_STATE_CHANGED,
                                          topic::download::DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED};
  if (files_heard)
    topics.insert(topics.end(),
                  {topic::download::DOWNLOAD_STATE_CHANGED, topic::download::DOWNLOAD_PROGRESS_CHANGED});
  Value held;  // The first record that a file's topic gives, which follows its file.
  for (const std::string_view topic : topics) {
    use<Topics>().subscribe(topic, Callback([&, topic](const Value&, const Value&, const Value& record) {
                              note(topic, record);
                              if (topic == topic::download::DOWNLOAD_STATE_CHANGED && held.is_nil())
                                held = record;
                            }));
  }
  const auto created = [&] {
    const auto task = model()
                          .create_task(items, map({{"tag", "list"}, {"base_url", kBase}}),
                                       map({{"max_downloading_count", 2}}),
                                       Callback([&](const Value& state, const Value& record) {
                                         note(concat("state ", state), record);
                                       }),
                                       Callback([&](const Value& record) { note("progress", record); }))
                          .task;
    EXPECT_TRUE(task);
    if (task) note("created", task->get_download_state());
    return task;
  };
  const auto task = created();
  task->start_download();
  wait(5s);
  note("failed", task->get_download_state());
  backend().clear_scripts();
  task->start_download();
  wait(5s);
  note("resumed", task->get_download_state());
  note("info", task->task_info());
  const auto again = created();
  again->start_download();
  settle();
  note("again", again->get_download_state());
  if (files_heard) note(concat(topic::download::DOWNLOAD_STATE_CHANGED, " held"), held);
  // The folders of a test's device and the ids made of them differ from one run to the next.
  const std::string root =
      *MivoResModelBase::static_get_storage_path_by_type(sdk(), STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  heard = replace_all(heard, concat(root, "/", folder()), "<folder>");
  heard = replace_all(heard, concat(R"("dest_path":")", folder()), R"("dest_path":"<folder>)");
  heard = replace_all(heard, task->task_id(), "<list>");
  for (size_t at = 0; at < items.size(); ++at)
    heard = replace_all(heard, items.at(at)["task_id"].text(), concat("<f", int64_t(at), ">"));
  return heard;
}

TEST_P(MultiDownloadTest, EachRecordOfAListHoldsItsFieldsInTheirOrderAtEveryStep) {
  const std::string heard = records_of_a_list(/*files_heard=*/true);
  EXPECT_EQ(heard, kListRecords);
}

// Every record that a game sees of a list whose items carry digests, made again over its finished files in
// the same run and after a restart, and the digest history that the first run stored: the check at creation
// takes each file by its stored digest.
TEST_P(MultiDownloadTest, EachRecordOfAListMadeAgainOverFilesWithDigestsHoldsItsFields) {
  const Value items = publish(2);
  for (const Value& item : items.items()) {
    const int64_t size = item["size"].integer_or(0);
    item.set("md5", md5_hex(std::string(size_t(size), char('a' + (size - 100) % 26))));
  }
  std::string heard;
  const auto note = [&heard](std::string_view what, const Value& record) {
    heard += concat(what, " ", json::encode(record).value_or("?"), "\n");
  };
  const auto made_again = [&](std::string_view when) {
    const auto task =
        model()
            .create_task(items, map({{"tag", "list"}, {"base_url", kBase}}), map(),
                         Callback([&](const Value& state, const Value& record) {
                           note(concat(when, " state ", state), record);
                         }),
                         Callback([&](const Value& record) { note(concat(when, " progress"), record); }))
            .task;
    ASSERT_TRUE(task);
    note(concat(when, " created"), task->get_download_state());
    task->start_download();
    settle();
    note(concat(when, " started"), task->get_download_state());
  };
  const auto first = create(items);
  first->start_download();
  settle();
  ASSERT_EQ(first->get_download_state()["state"], "complete");
  const std::string history =
      concat(host().service<FileService>().files_dir(), "/_mv_", model().get_model_name(), "_md5_cache_list");
  heard += concat("history ", disk::read(history).value_or("?"), "\n");
  made_again("again");
  restart();
  backend().forget_requests();
  made_again("restarted");
  EXPECT_TRUE(backend().requests("/files/list/*").empty());
  for (size_t at = 0; at < items.size(); ++at)
    heard = replace_all(heard, items.at(at)["task_id"].text(), concat("<f", int64_t(at), ">"));
  EXPECT_EQ(heard, kDigestListRecords);
}

// Files that no one hears make no records of their own, and tell their list the same.
TEST_P(MultiDownloadTest, AListHearsTheSameOfFilesThatNoOneElseHears) {
  std::string expected;
  for (const std::string& line : split(kListRecords, '\n')) {
    if (!line.empty() && !line.starts_with("mivo_download_")) expected += concat(line, "\n");
  }
  EXPECT_EQ(records_of_a_list(/*files_heard=*/false), expected);
}

// A handler added while a list runs hears the files that move after it came, and a hook on the publications
// hears each file of a list as a handler would.
TEST_P(MultiDownloadTest, ALateHandlerAndAHookOnPublicationsHearEachFileOfAList) {
  const Value items = publish(3);
  std::string heard;
  const Callback late = [&](const Value& model, const Value&, const Value& record) {
    heard += concat("late ", model, " ", record["recv_bytes"], " ", record.size(), "\n");
  };
  bool subscribed = false;
  use<Topics>().subscribe(topic::download::DOWNLOAD_STATE_CHANGED,
                          Callback([&](const Value&, const Value&, const Value& record) {
                            if (record["state"] != "complete" || std::exchange(subscribed, true)) return;
                            use<Topics>().subscribe(topic::download::DOWNLOAD_PROGRESS_CHANGED, late);
                          }));
  const auto task = create(items, map({{"max_downloading_count", 1}}));
  task->start_download();
  wait(5s);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  use<Topics>().unsubscribe(topic::download::DOWNLOAD_PROGRESS_CHANGED, late);

  use<Topics>().publish_args.wrap([&](Args args) {
    if (args[1] == topic::download::DOWNLOAD_PROGRESS_CHANGED)
      heard += concat("hooked ", args[2], " ", args[4]["recv_bytes"], " ", args[4].size(), "\n");
    args[0].callback().apply(args.from(1));
  });
  task->reset_download();
  wait(5s);
  ASSERT_EQ(task->get_download_state()["state"], "complete");
  EXPECT_EQ(heard, R"(late HTTP_RES-single_model 101 7
late HTTP_RES-single_model 102 7
hooked HTTP_RES-single_model 100 7
hooked HTTP_RES-single_model 101 7
hooked HTTP_RES-single_model 102 7
)");
}

class PassiveMultiDownloadTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // A passive host with the single pool, and a list of `count` one-byte files "<prefix><i>.bin" that the
  // backend serves, each holding the prefix.
  Value passive_items(std::string_view prefix, int count) {
    host().service<DeviceService>().profile().passive_mode = true;
    host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::DOWNLOAD_SINGLE_POOL, true);
    const Value items = list();
    for (int i = 0; i < count; ++i) {
      const std::string name = concat(prefix, i, ".bin");
      backend().service<DownloadService>().publish("list/" + name, std::string(prefix));
      items.push(map({{"path", "list/" + name}, {"name", name}, {"dest_path", "passive"}, {"size", 1}}));
    }
    return items;
  }

  // The progress of a downloaded two-file list whose caller gives these base figures; nil, with a failure,
  // when the list did not complete.
  Value progress_with_base(std::string_view prefix, const Value& base) {
    const Value setup = presenter_of_download(
        passive_items(prefix, 2), 2,
        map({{"notification_present_ext", base},
             {"max_downloading_count", MivoHttpDownloadMultiTask::DOWNLOADING_COUNT_ALL}}),
        10s);
    return setup["progress_info"];
  }

  // Downloads the list and gives the record of the one presenter set up for it; nil, with a failure, when the
  // list did not complete or the host was not asked once.
  Value presenter_of_download(const Value& items, int total_size, const Value& options, Seconds time) {
    const auto task =
        use<ResModelFactory>()
            .get_http_res_multi_model("passive")
            .create_task(items, map({{"base_url", kBase}, {"total_size", total_size}}), options, {})
            .task;
    task->start_download();
    wait(time);
    EXPECT_EQ(task->get_download_state()["state"], "complete");
    const std::vector<Values> setup = host().calls("SETUP_PASSIVE_MODE_PROGRESS_NOTI_PRESENTER_INFO");
    EXPECT_EQ(setup.size(), 1u);
    return setup.size() == 1 ? setup[0][0] : Value();
  }
};

TEST_F(PassiveMultiDownloadTest, APassiveHostWithThePoolGetsAHundredAtOnceAndTheRestByTimer) {
  const Value items = passive_items("p", 500);
  backend().delay("/files/list/*", 100s, Backend::kAlways);
  const auto task = use<ResModelFactory>()
                        .get_http_res_multi_model("passive")
                        .create_task(items, map({{"base_url", kBase}, {"total_size", 500}}), map(), {})
                        .task;
  task->start_download();
  settle();
  EXPECT_EQ(backend().requests("/files/list/*").size(), 100u);
  wait(1.05s);
  EXPECT_EQ(backend().requests("/files/list/*").size(), 110u);  // One more every 100 ms.
}

// The host is told which transfers it must follow; without native-only updates the SDK keeps presenting, and
// the end shows the finish texts and stops the foreground service.
TEST_F(PassiveMultiDownloadTest, APassiveListHandsTheHostItsIdsAndEndsTheNotification) {
  const Value items = passive_items("q", 120);
  const Value setup = presenter_of_download(items, 120, map(), 30s);
  ASSERT_TRUE(setup.is_table());
  EXPECT_EQ(setup["downloading_list_info"]["task_ids"].size(), 120u);
  const std::vector<Values> updates = host().calls("UPDATE_LOCAL_PROGRESS_NOTIFICATION");
  ASSERT_FALSE(updates.empty());
  EXPECT_TRUE(includes(updates.back()[0], R"({"title":"Game resources download completed","progress":100,)"
                                          R"("progress_visibility":false,"right_text":""})"));
  EXPECT_EQ(host().calls("STOP_FOREGROUND_SERVICE").size(), 1u);
}

// The ids the host is told to follow are those of the files still to fetch, each once, in the order of their
// first items: a file already whole is not among them, and a second item with the same destination adds none.
TEST_F(PassiveMultiDownloadTest, ThePassiveRecordNamesEachFileToFetchOnceInListOrder) {
  const Value items = passive_items("r", 4);
  const Value whole = items.at(1);
  const Value params = use<ResModelFactory>()
                           .get_http_res_model("single_model")
                           .get_task_init_params(whole["path"].text(), whole, map());
  ASSERT_TRUE(disk::write(params["dest_file_path"].text(), "r"));
  items.push(deep_copy(items.at(2)));
  const Value setup = presenter_of_download(
      items, 5, map({{"max_downloading_count", MivoHttpDownloadMultiTask::DOWNLOADING_COUNT_ALL}}), 10s);
  ASSERT_TRUE(setup.is_table());
  std::vector<std::string> ids;
  for (const auto& [id, flag] : setup["downloading_list_info"]["task_ids"].entries()) {
    EXPECT_EQ(flag, true);
    ids.push_back(id.text());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{items.at(0)["task_id"].text(), items.at(2)["task_id"].text(),
                                           items.at(3)["task_id"].text()}));
}

// The caller's base figures add to the list's without overflow, and the percent shown stays within 0 to 100.
TEST_F(PassiveMultiDownloadTest, HugeBaseFiguresShowAWholePercent) {
  const Value progress = progress_with_base(
      "s",
      map({{"base_finish_downloading_size", std::numeric_limits<int64_t>::max()}, {"base_total_size", 10}}));
  ASSERT_TRUE(progress.is_table());
  EXPECT_EQ(progress["progress"], 100);
  EXPECT_EQ(progress["downloading_size"], std::numeric_limits<int64_t>::max());
}

// The percent shown is the whole part of the exact ratio of the caller's base figures and the list's own.
TEST_F(PassiveMultiDownloadTest, ThePercentShownIsTheWholePartOfTheExactRatio) {
  const Value progress =
      progress_with_base("t", map({{"base_finish_downloading_size", 29}, {"base_total_size", 100}}));
  ASSERT_TRUE(progress.is_table());
  EXPECT_EQ(progress["downloading_size"], 29);
  EXPECT_EQ(progress["progress"], 29);
}

// The host's own presentation gets 0 for a number the caller's progress record leaves out.
TEST_F(PassiveMultiDownloadTest, ThePassiveRecordCountsAnAbsentNumberAsZero) {
  use<AndroidNotifPresenter>().setup_passive_mode_progress_presenter_info(
      map({{"downloading_size", 1048576}}), map({{"task_ids", map({{"a", true}})}}), map());
  const std::vector<Values> sent = host().calls("SETUP_PASSIVE_MODE_PROGRESS_NOTI_PRESENTER_INFO");
  ASSERT_EQ(sent.size(), 1u);
  const Value record = sent[0][0];
  EXPECT_EQ(show(record["present_info_data"]),
            R"({"downloading_size_in_mega":"1.0","progress":0,"speed":0,"total_size_in_mega":"0.0"})");
  EXPECT_EQ(show(record["progress_info"]), R"({"downloading_size":1048576})");
}

}  // namespace
}  // namespace vuvodez::test
