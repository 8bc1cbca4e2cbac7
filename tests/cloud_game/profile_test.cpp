#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "sandbox/host/permission_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/debug/profile.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

TEST(ProfileTest, TheDumpHasALinePerRecordInTheProfilersOrder) {
  const Value records = parse(R"([{"point":"C","name":"tick","flag":"L","source":"a.lua","line":12,"count":3,
                                   "all_cost":0.5,"ave_cost":0.25,"percent":0.123456}])");
  EXPECT_EQ(ScriptProfile::dump_text(records),
            "------- dump profile -------\n"
            "[1] C name:tick file:[L]a.lua:12 count:3 total:0.500000s ave:0.250000s percent:12.35%");
  EXPECT_EQ(ScriptProfile::dump_text(list()), "------- dump profile -------");
}

// A profiler of the host that records the options of its start. (The library reaches "/sdcard" directly,
// which the sandbox maps only for its host services, so the renaming is seen in a folder of the device.)
class ScriptProfileTest : public SdkTestOn<Os::kAndroid> {
 protected:
  void SetUp() override {
    host().define("profiler.init", [this](const std::string& options) { options_ = options; });
    host().define("profiler.start", [this] { ++starts_; });
    host().define("profiler.stop", [](int64_t count) {
      return count == ScriptProfile::kDumpRecords ? parse(R"([{"point":"C","name":"tick","line":1}])")
                                                  : Value();
    });
    host().define("profiler.destory", [this] { ++destroyed_; });
  }

  std::string options_;
  int starts_ = 0;
  int destroyed_ = 0;
};

TEST_F(ScriptProfileTest, StartsOnceTheStorageMayBeWrittenAndDumpsItsTopRecordsAtTheStop) {
  host().service<PermissionService>().refuse_prompts();
  ScriptProfile& profile = use<ScriptProfile>();
  profile.script_profile_start();
  settle();
  EXPECT_EQ(starts_, 0);
  EXPECT_EQ(logged("profile_start begin"), 0);

  host().service<PermissionService>().refuse_prompts(false);
  profile.script_profile_start();
  settle();
  profile.script_profile_stop();
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(options_, concat("log_path=", ScriptProfile::output_dir(),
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
  const std::string first = concat(sdk().wall_time(), ".");
  EXPECT_EQ(read(first + calls), "first calls");
  EXPECT_EQ(read(first + frames), "first frames");
  EXPECT_FALSE(fs::exists(dir / calls));
  EXPECT_EQ(logged(concat("output => ", first, frames)), 1);

  // A second profile in the same second leaves the first whole and keeps its own names until a later stop.
  write(calls, "second calls");
  write(frames, "second frames");
  profile.prefix_outputs(dir.string());
  EXPECT_EQ(read(first + calls), "first calls");
  EXPECT_EQ(read(first + frames), "first frames");
  EXPECT_EQ(read(calls), "second calls");
  wait(1s);
  profile.prefix_outputs(dir.string());
  const std::string second = concat(sdk().wall_time(), ".");
  EXPECT_EQ(read(second + calls), "second calls");
  EXPECT_EQ(read(second + frames), "second frames");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vuvodez::test
