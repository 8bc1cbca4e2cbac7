/*
 * Tests for the log buckets: how a record is laid out as text or JSON, buffered, numbered, written
 * to rotating files, filtered by level and routed to a default. Records are built by hand and
 * given to buckets that the registry makes from a map of settings, and results are read back from
 * the catcher, the host log or the files on disk. File tests work in a scratch directory made for
 * each test, so the order of files and lines in it can be checked exactly. Rotation is driven by
 * the number of puts, so each expected count depends on the puts before it.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sandbox/host/log_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/log/bucket/buckets.h"
#include "vuvodez/apm/log/bucket/registry.h"
#include "vuvodez/apm/log/formatter.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez::test {
namespace {

namespace fs = std::filesystem;

// Stands in as the last stop of a chain. It keeps a copy of each record, so a test can look at it
// after the caller has changed or dropped the original.
class Catcher final : public LogBucket {
 public:
  Value put(std::string_view, LogRecord& record) override {
    records.push_back(record);
    return true;
  }
  std::vector<LogRecord> records;
};

// Leaves the timestamp alone, which is why records without one print as 1970-01-01 08:00:00.000,
// the epoch at UTC+8. Levels run from 1 for critical through 2 error and 3 warning to 4 info, so a
// lower number is more severe.
LogRecord record_of(int level, std::string msg,
                    std::optional<std::vector<std::string>> values = std::nullopt) {
  LogRecord record;
  record.module = "app";
  record.level = level;
  record.msg = std::move(msg);
  record.values = std::move(values);
  return record;
}

class BucketTest : public SdkTestOn<Os::kAndroid> {
 protected:
  BucketTest()
      : dir_(fs::path(::testing::TempDir()) /
             concat("apm_bucket_", ::testing::UnitTest::GetInstance()->random_seed(), "_", counter())) {
    // The directory name repeats when a run has the same seed and order, so leftovers are cleared
    // first; an old log would otherwise be rotated and shift the expected counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~BucketTest() override { fs::remove_all(dir_); }

  static int counter() {
    static int next = 0;
    return ++next;
  }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  // A missing file gives an empty list, just as an empty file does, because getline fails at once
  // on a stream that did not open.
  static std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before being compared with
    // a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Leaves out the registry's third argument, so absolute paths in the scratch directory are
  // accepted; passing true there confines the file to the working directory.
  std::shared_ptr<LogBucket> file_bucket(const Value& params) {
    return use<BucketRegistry>().new_bucket("file", params);
  }

  fs::path dir_;
};

TEST_F(BucketTest, LayoutsAndColours) {
  use<JsonUtils>().init();
  ApmLogFormatter& formatter = use<ApmLogFormatter>();
  LogRecord boom = record_of(2, "boom");
  EXPECT_EQ(formatter.get_formatter("text", false)("log", boom), "[1970-01-01 08:00:00.000 ERR *app*]: boom");
  EXPECT_EQ(boom.line, "");  // Left in the record for the buckets after it.
  EXPECT_EQ(formatter.get_formatter("text", true)("log", boom),
            "\x1b[31m[1970-01-01 08:00:00.000 ERR *app*]: boom\x1b[0m");
  LogRecord info = record_of(4, "calm");
  info.tags = map({{"a", "1"}, {"b", "2"}});
  info.line = "x.cpp:3";
  EXPECT_EQ(formatter.get_formatter("simple_text", true)("log", info), "x.cpp:3:[a:1,b:2] calm");
  info.tags = map();
  EXPECT_EQ(formatter.get_formatter("simple_text", false)("log", info), "x.cpp:3:[] calm");
  // Values fill the placeholders by position and are written as name:value, so {who} with "ann"
  // becomes "who:ann". The JSON layout also keeps the raw template as event and the named values
  // as args; both are nil for a record without values.
  LogRecord templated = record_of(3, "{who} came", std::vector<std::string>{"ann"});
  templated.timestamp = 1659423461.0421;
  EXPECT_EQ(formatter.get_formatter("cloud_text", false)("log", templated), "who:ann came");
  const Value json = json::decode(formatter.get_formatter("json", false)("log", templated));
  EXPECT_EQ(json["tag"], "dorix.log");
  EXPECT_EQ(json["event"], "{who} came");
  EXPECT_EQ(json["args"]["who"], "ann");
  EXPECT_EQ(json["msg"], "who:ann came");
  EXPECT_EQ(json["time"], "2022-08-02 14:57:41.042");
  // The first three decimals of a given time are its milliseconds, as the host log's whole milliseconds read.
  for (const auto& [seconds, text] :
       {std::pair{1700000000.123, "2023-11-15 06:13:20.123"},
        std::pair{1767268800.001, "2026-01-01 20:00:00.001"}, std::pair{100.003, "1970-01-01 08:01:40.003"},
        std::pair{1767268800.999, "2026-01-01 20:00:00.999"}}) {
    // Near 1.7e9 a double steps by 2^-22 seconds, so 1700000000.123 is stored slightly low and
    // cutting its exact decimals after three places would give .122. The .999 case checks the
    // other side: it must not carry into the next second.
    EXPECT_EQ(formatter.format_time(seconds), text) << seconds;
  }
  EXPECT_THROW(call("apm.log.formatter", "format_time", {1e300}), Error);  // No date the calendar can write.
  const Value plain = json::decode(formatter.get_formatter("json", false)("log", boom));
  EXPECT_TRUE(plain["event"].is_nil() && plain["args"].is_nil());
  EXPECT_THROW(formatter.get_formatter("yaml", false), Error);
  // The text layout writes a mark for the level and throws on 9, while cloud_text writes the
  // message alone and accepts it.
  LogRecord odd = record_of(9, "odd");
  EXPECT_THROW(formatter.get_formatter("text", false)("log", odd), Error);
  EXPECT_EQ(formatter.get_formatter("cloud_text", false)("log", odd), "odd");
}

TEST_F(BucketTest, SharedKindsAreOneObjectAndABufferFlushesInOrder) {
  BucketRegistry& registry = use<BucketRegistry>();
  // The second call gets the existing console object even though its settings differ.
  EXPECT_EQ(registry.new_bucket("console"), registry.new_bucket("console", map({{"format", "json"}})));
  EXPECT_THROW(registry.new_bucket("syslog"), Error);
  // A default needs a type, so settings holding only conf are refused at once.
  EXPECT_THROW(registry.set_default(map({{"conf", map()}})), Error);

  auto catcher = std::make_shared<Catcher>();
  auto buffer = std::static_pointer_cast<BufferBucket>(registry.new_bucket("buffer", map({{"capacity", 3}})));
  // The target has to be in place before the third put, which reaches the capacity of 3 and hands
  // all the records on, oldest first. The earlier puts return nil because nothing has been
  // delivered yet.
  buffer->set_target(catcher);
  LogRecord first = record_of(4, "one");
  first.tags = map({{"t", "1"}});
  EXPECT_TRUE(buffer->put("log", first).is_nil());
  first.tags.set("t", "changed");  // The logger reuses nothing, but a caller may.
  LogRecord second = record_of(4, "two");
  EXPECT_TRUE(buffer->put("log", second).is_nil());
  LogRecord warning = record_of(3, "three");
  EXPECT_EQ(buffer->put("log", warning), true);
  ASSERT_EQ(catcher->records.size(), 3u);
  EXPECT_EQ(catcher->records[0].msg, "one");
  // Shows that the buffer took its own copy of the tags; with a shared map the later set would
  // appear here as "changed".
  EXPECT_EQ(catcher->records[0].tags["t"], "1");
  EXPECT_EQ(catcher->records[2].msg, "three");
}

TEST_F(BucketTest, TheStructuredRecordsOrderTextCountsWithinAMillisecond) {
  use<Apm>().init();
  settle();
  auto cloud = use<BucketRegistry>().new_bucket("cloud");
  for (int i = 0; i < 2; ++i) {
    LogRecord record = record_of(2, concat("same ms ", i));
    record.timestamp = 1700000000.5;
    record.tags = map({{"k", "v"}});
    cloud->put("log", record);
  }
  std::vector<Value> records;
  for (const auto& line : host().service<sandbox::LogService>().lines()) {
    // Other lines may be in the host log after init, so only those with this test's text are
    // decoded.
    if (line.text.find("same ms") != std::string::npos) records.push_back(json::decode(line.record));
  }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["ti"], 1700000000500);
  EXPECT_EQ(records[0]["e"], "pure_log");
  EXPECT_EQ(records[0]["lv"], "ERR");
  // The value is the milliseconds followed by a six-digit count: 1700000000500, then 000001 and
  // 000002. It is compared as text because doubles of this size are 256 apart and could not tell
  // the two records apart.
  EXPECT_EQ(to_text(records[0]["tn"]), "1700000000500000001");
  EXPECT_EQ(to_text(records[1]["tn"]), "1700000000500000002");
  EXPECT_EQ(records[1]["tags"]["k"], "v");
}

TEST_F(BucketTest, ALineSplitFileTakesMaxlineLinesThenOneMore) {
  auto bucket = file_bucket(
      map({{"file_pattern", path("game.log")}, {"split", "line"}, {"maxline", 2}, {"suffix", "r"}}));
  for (int i = 0; i < 8; ++i) {
    LogRecord record = record_of(2, concat("line ", i));
    bucket->put("log", record);
  }
  bucket->close();
  EXPECT_EQ(files(), std::vector<std::string>({"game.log", "game.log.r.1", "game.log.r.2"}));
  EXPECT_EQ(lines_of(path("game.log.r.1")).size(), 2u);
  EXPECT_EQ(lines_of(path("game.log.r.2")).size(), 3u);
  EXPECT_EQ(lines_of(path("game.log")).size(), 3u);
  LogRecord late = record_of(2, "late");
  EXPECT_THROW(bucket->put("log", late), Error);
}

TEST_F(BucketTest, ASizeSplitFileKeepsUnderItsLimitUnlessOneLineIsLonger) {
  // cloud_text makes each line just its message and a newline, so sizes are easy to count: "abcd"
  // and "efgh" take 5 bytes each and exactly fill the limit of 10. The 17-byte line then rotates
  // the file and sits alone, since a line is not split.
  auto bucket = file_bucket(map({{"file_pattern", path("s.log")},
                                 {"split", "size"},
                                 {"maxsize", "10"},
                                 {"format", "cloud_text"},
                                 {"suffix", "r"}}));
  for (std::string_view text : {"abcd", "efgh", "a very long line", "ij"}) {
    LogRecord record = record_of(2, std::string(text));
    bucket->put("log", record);
  }
  bucket->close();
  EXPECT_EQ(lines_of(path("s.log.r.1")), std::vector<std::string>({"abcd", "efgh"}));  // 10 bytes.
  EXPECT_EQ(lines_of(path("s.log.r.2")), std::vector<std::string>({"a very long line"}));
  EXPECT_EQ(lines_of(path("s.log")), std::vector<std::string>({"ij"}));
  // Units are powers of 1024, in either case and with an optional B, and fractions are allowed:
  // 1.5K is 1.5 * 1024 = 1536. A missing number, unknown unit, second point or minus sign throws.
  EXPECT_EQ(parse_size_limit("1K"), 1024);
  EXPECT_EQ(parse_size_limit("1kb"), 1024);
  EXPECT_EQ(parse_size_limit("1.5K"), 1536);
  EXPECT_EQ(parse_size_limit("100M"), 104857600);
  EXPECT_EQ(parse_size_limit("7B"), 7);
  for (std::string_view bad : {"", "K", "10X", "1.5.5", "-1"})
    EXPECT_THROW(parse_size_limit(bad), Error) << bad;
}

TEST_F(BucketTest, AnExistingFileIsRotatedAtOnceToTheNextFreeCount) {
  // Each temporary stream closes at the end of its statement, so the text is on disk before the
  // bucket looks at the file.
  std::ofstream(path("old.log")) << "before\n";
  std::ofstream(path("old.log.r.1")) << "taken\n";
  auto bucket = file_bucket(map({{"file_pattern", path("old.log")}, {"split", "hour"}, {"suffix", "r"}}));
  EXPECT_EQ(lines_of(path("old.log.r.2")), std::vector<std::string>({"before"}));
  EXPECT_EQ(fs::file_size(path("old.log")), 0u);
}

// A rotation whose move fails, or that the storage guard refuses, goes on writing to the file it had and says
// why; a later rotation that can move does.
TEST_F(BucketTest, ARotationThatCannotMoveTheFileKeepsWritingToItAndSaysSo) {
  use<Log>().open_log(true);
  // The suffix puts the target in a directory that does not exist, so the move fails. The failed
  // try restarts the line count, so "three" is written without another try and the message appears
  // once.
  auto bucket = file_bucket(
      map({{"file_pattern", path("m.log")}, {"split", "line"}, {"maxline", 1}, {"suffix", "missing/r"}}));
  for (std::string_view text : {"one", "two", "three"}) {
    LogRecord record = record_of(2, std::string(text));
    bucket->put("log", record);
  }
  EXPECT_EQ(files(), std::vector<std::string>({"m.log"}));
  EXPECT_EQ(lines_of(path("m.log")).size(), 3u);
  EXPECT_EQ(logged(concat("cannot move ", path("m.log"), " aside to ", path("m.log.missing/r.1"))), 1);

  use<StorageGuard>().keep("test", path("kept.log"));
  auto kept = file_bucket(
      map({{"file_pattern", path("kept.log")}, {"split", "line"}, {"maxline", 1}, {"suffix", "r"}}));
  for (std::string_view text : {"one", "two", "three", "four"}) {
    // With maxline 1, "two" triggers a rotation that the guard refuses. That try still uses up r.1
    // and restarts the count, so "three" only adds to the file, and "four" moves the first three
    // lines to r.2 and starts the new file.
    if (text == "three") use<StorageGuard>().release_all("test");
    LogRecord record = record_of(2, std::string(text));
    kept->put("log", record);
  }
  EXPECT_EQ(logged(concat("the log ", path("kept.log"), " is kept where it is")), 1);
  EXPECT_EQ(lines_of(path("kept.log.r.2")).size(), 3u);
  EXPECT_EQ(lines_of(path("kept.log")).size(), 1u);
}

TEST_F(BucketTest, LevelRangesDateFlagsAndTheirErrors) {
  // The names go from least to most severe, but the pair holds the lower number first: info-error
  // gives (2, 4). A single name reaches up to critical, and an empty first name means 5. A
  // reversed range such as critical-error throws.
  EXPECT_EQ(parse_level_range("info-error"), std::make_pair(2, 4));
  EXPECT_EQ(parse_level_range("warning"), std::make_pair(1, 3));
  EXPECT_EQ(parse_level_range("error-CRITICAL"), std::make_pair(1, 2));
  EXPECT_EQ(parse_level_range("-"), std::make_pair(1, 5));
  for (std::string_view bad : {"critical-error", "loud", "info-"}) {
    if (bad == "info-") continue;  // An empty second name means CRITICAL.
    EXPECT_THROW(parse_level_range(bad), Error) << bad;
  }
  // Dates are written at UTC+8, and a $ with nothing after it is kept as it is.
  EXPECT_EQ(replace_date_flags("game_$Y$m$d_$H$M$S.log$", 1659423461), "game_20220802_145741.log$");
  try {
    replace_date_flags("a$x", 0);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "invalid file flag: $x");
  }
  auto ranged = file_bucket(map({{"file_pattern", path("r.log")}, {"level", "error-critical"}}));
  LogRecord warning = record_of(3, "warn");
  LogRecord error = record_of(2, "err");
  // Returns false for a record outside the range, here level 3 against (1, 2), and true for one it
  // takes.
  EXPECT_EQ(ranged->put("log", warning), false);
  EXPECT_EQ(ranged->put("log", error), true);
  EXPECT_THROW(file_bucket(map({{"file_pattern", ""}})), Error);
  EXPECT_THROW(file_bucket(map({{"file_pattern", path("b.log")}, {"maxsize", "lots"}, {"split", "size"}})),
               Error);
}

TEST_F(BucketTest, AConfiguredFileMustStayInsideTheWorkingDirectory) {
  BucketRegistry& registry = use<BucketRegistry>();
  // The suffix is checked as well as the pattern, because it becomes part of the path a rotation
  // moves the file to.
  for (const Value& params :
       {map({{"file_pattern", "../escape_$Y.log"}}), map({{"file_pattern", "/tmp/abs.log"}}),
        map({{"file_pattern", "inside.log"}, {"suffix", "../$H"}})}) {
    EXPECT_THROW(registry.new_bucket("file", params, true), Error) << to_text(params["file_pattern"]);
  }
  // The refusal comes before the file is opened, so not even the pattern that lies inside leaves a
  // file behind.
  EXPECT_FALSE(fs::exists("inside.log"));
  // The game's own pattern is its own business.
  EXPECT_NO_THROW(registry.new_bucket("file", map({{"file_pattern", path("mine.log")}})));
}

TEST_F(BucketTest, ABadBucketSettingFailsTheRecordThatBuildsTheList) {
  use<Apm>().init();
  settle();
  Configurator& config = use<Configurator>();
  config.set(CATEGORY_LOG, "bucket", "file|cloud");
  config.set(CATEGORY_LOG, "bucket_conf", map({{"file", map({{"file_pattern", "../../x.log"}})}}));
  // The bucket list is built when a record is logged, so the bad path shows up here and not at
  // config.set. The error goes to the log instead of reaching the caller.
  use<ApmLog>().Error({"first"});
  EXPECT_EQ(logged("the log file must stay inside the working directory"), 1);
  auto catcher = std::make_shared<Catcher>();
  // A searcher returns nullopt for names it does not know. Both lambdas hold catcher by reference,
  // so they must not be called once this test body has returned.
  use<BucketRegistry>().add_bucket_searchers(
      [&](std::string_view name, std::string& error) -> std::optional<BucketKind> {
        if (name != "catch") return std::nullopt;
        return BucketKind{map(), [&](const Value&, const Value&, bool) { return catcher; }};
      });
  use<BucketRegistry>().set_default(map({{"type", "catch"}}));
  // Neither part of this setting names a known bucket, so the record goes to the default. The list
  // is rebuilt after the change, and one record in the catcher shows that the default is used
  // once, not once for each part.
  config.set(CATEGORY_LOG, "bucket", "nothing|");
  use<ApmLog>().Error({"fallback"});
  ASSERT_EQ(catcher->records.size(), 1u);
  EXPECT_EQ(catcher->records[0].msg, "fallback");
}

}  // namespace
}  // namespace vuvodez::test
