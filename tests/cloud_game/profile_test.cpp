#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "sandbox/host/disk.h"
#include "sandbox/host/permission_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/debug/profile.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"

namespace vuvodez::test {
namespace {

TEST(ProfileTest, TheDumpHasALinePerRecordInTheProfilersOrder) {
  // The percentage is a fraction in the record: 0.123456 is written as 12.35%, with two decimals,
  // while costs take six.
  const Value records = parse(R"([{"point":"C","name":"tick","flag":"L","source":"a.lua","line":12,"count":3,
                                   "all_cost":0.5,"ave_cost":0.25,"percent":0.123456}])");
  EXPECT_EQ(ScriptProfile::dump_text(records),
            "------- dump profile -------\n"
            "[1] C name:tick file:[L]a.lua:12 count:3 total:0.500000s ave:0.250000s percent:12.35%");
  // Without records the heading stands alone, with no line break after it.
  EXPECT_EQ(ScriptProfile::dump_text(list()), "------- dump profile -------");
}

// A profiler of the host that records the options of its start. (The library reaches "/sdcard" directly,
// which the sandbox maps only for its host services, so the renaming is seen in a folder of the device.)
class ScriptProfileTest : public SdkTestOn<Os::kAndroid> {
 protected:
  void SetUp() override {
    host().define("profiler.init", [this](const std::string& options) { options_ = options; });
    host().define("profiler.start", [this] { ++starts_; });
    // Gives a record only when asked for exactly kDumpRecords, so a stop that passes another count
    // leaves the dump without its line and fails the test.
    host().define("profiler.stop", [](int64_t count) {
      return count == ScriptProfile::kDumpRecords ? parse(R"([{"point":"C","name":"tick","line":1}])")
                                                  : Value();
    });
    // The library looks this name up as text. Under another spelling destroyed_ would stay 0.
    host().define("profiler.destory", [this] { ++destroyed_; });
  }

  std::string options_;
  int starts_ = 0;
  int destroyed_ = 0;
};

TEST_F(ScriptProfileTest, StartsOnceTheStorageMayBeWrittenAndDumpsItsTopRecordsAtTheStop) {
  // With the prompt refused, the start must end before the profiler is touched: no host call and
  // not even the first log line.
  host().service<PermissionService>().refuse_prompts();
  ScriptProfile& profile = use<ScriptProfile>();
  profile.script_profile_start();
  settle();
  EXPECT_EQ(starts_, 0);
  EXPECT_EQ(logged("profile_start begin"), 0);

  host().service<PermissionService>().refuse_prompts(false);
  // The refused start leaves nothing waiting, so a new call is needed, and starts_ ends at 1, not
  // 2.
  profile.script_profile_start();
  settle();
  profile.script_profile_stop();
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(options_, concat("log_path=", profile.output_dir(),
                             "&bool_profile_dmtrace=false&bool_profile_record_item=false"
                             "&bool_profile_optick=false&int_flamegraph_sample_per_sec=50"));
  EXPECT_EQ(logged("------- dump profile -------\n[1] C name:tick"), 1);
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(logged("profile_stop end"), 1);
}

TEST_F(ScriptProfileTest, TheOutputFilesTakeTheTimeAsPrefixAndNeverReplaceAnEarlierProfileOfThatName) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(host().options().data_dir) / "profiler";
  fs::create_directories(dir);
  const std::string calls(host_names::kProfilerCallGraphFile), frames(host_names::kProfilerFlameGraphFile);
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  };
  const auto read = [&](const std::string& name) {
    std::stringstream text;
    text << std::ifstream(dir / name).rdbuf();
    return text.str();
  };
  ScriptProfile& profile = use<ScriptProfile>();
  write(calls, "first calls");
  write(frames, "first frames");
  profile.prefix_outputs(dir.string());
  // Built after the renaming, so it matches only while the wall time still stands at the same
  // second.
  const std::string first = concat(sdk().wall_time(), ".");
  EXPECT_EQ(read(first + calls), "first calls");
  EXPECT_EQ(read(first + frames), "first frames");
  EXPECT_FALSE(fs::exists(dir / calls));
  EXPECT_EQ(logged(concat("output => ", first, frames)), 1);

  // A second and a third profile in the same second leave the first whole and take names of their own.
  for (const std::string_view n : {"-1.", "-2."}) {
    // New files appear under the plain names, as a further profile would leave them. The time is
    // unchanged, so the first free counter is taken: "-1." and then "-2.".
    write(calls, concat("calls ", n));
    write(frames, concat("frames ", n));
    profile.prefix_outputs(dir.string());
    EXPECT_EQ(read(first + calls), "first calls");
    EXPECT_EQ(read(concat(sdk().wall_time(), n, calls)), concat("calls ", n));
    EXPECT_EQ(read(concat(sdk().wall_time(), n, frames)), concat("frames ", n));
    EXPECT_FALSE(fs::exists(dir / calls));
  }
  // Where an earlier profile holds only one of the two names, both files of this one move on.
  wait(1s);
  const std::string second = concat(sdk().wall_time(), ".");
  // Only the flame graph's name is taken in this second. Renaming the files one by one would give
  // the call graph the plain time and split the pair, so both take "-1.".
  write(second + frames, "earlier frames");
  write(calls, "later calls");
  write(frames, "later frames");
  profile.prefix_outputs(dir.string());
  EXPECT_EQ(read(second + frames), "earlier frames");
  EXPECT_FALSE(fs::exists(dir / (second + calls)));
  EXPECT_EQ(read(concat(sdk().wall_time(), "-1.", calls)), "later calls");
  EXPECT_EQ(read(concat(sdk().wall_time(), "-1.", frames)), "later frames");
  fs::remove_all(dir);
}

// An iPhone has no shared storage: the profiler writes, and its outputs are renamed, in the app's own files.
class ScriptProfileOnIosTest : public SdkTestOn<Os::kIos> {};

TEST_F(ScriptProfileOnIosTest, KeepsItsOutputsInTheAppsFiles) {
  std::string folder;
  host().define("profiler.init",
                [&](const std::string& options) { folder = options.substr(9, options.find('&') - 9); });
  host().define("profiler.start", [] {});
  host().define("profiler.stop", [&](int64_t) {
    // Writes into the folder received at init, as a profiler would, so the stop has one file to
    // rename. The flame graph is left out, and the call graph must be renamed without it.
    disk::write(disk::local_path(os(), concat(folder, "/", host_names::kProfilerCallGraphFile)), "calls");
    return Value();
  });
  host().define("profiler.destory", [] {});
  ScriptProfile& profile = use<ScriptProfile>();
  profile.script_profile_start();
  settle();
  profile.script_profile_stop();

  const std::string files = use<File>().to_fullpath("");
  // An empty path would make the prefix comparison below true for any folder.
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(folder.substr(0, files.size()), files);
  const std::string renamed = concat(sdk().wall_time(), ".", host_names::kProfilerCallGraphFile);
  EXPECT_EQ(disk::read(disk::local_path(os(), concat(folder, "/", renamed))), "calls");
  EXPECT_EQ(logged(concat("output => ", renamed)), 1);
}

}  // namespace
}  // namespace vuvodez::test
