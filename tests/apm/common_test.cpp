/*
 * Checks the small parts that the apm package is built on: calendar arithmetic, text helpers, a
 * queue, table merging and comparison, protected calls, flags and the choice of a JSON codec.
 * Plain TEST cases call functions and value types directly, while TEST_F cases go through an SDK
 * fixture that supplies shared objects by use, script modules by call and variable, and counts of
 * log lines by logged. The queue and the time library are tested both ways, since scripts reach
 * them through the bridge with tables in place of C++ types. Tables that contain themselves are
 * cleared by hand at the end of a test.
 */
#include "tests/support/fixture.h"
#include "vuvodez/apm/common/container/queue.h"
#include "vuvodez/apm/common/file_utils.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/string_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ApmCommonTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // Several cases count lines with logged(), so the log is opened before a test body runs.
  ApmCommonTest() { use<Log>().open_log(true); }
};

TEST(ApmTimeTest, DatesConvertBothWaysAcrossLeapDaysEpochsAndYearOne) {
  struct Case {
    int64_t seconds;
    apm_time::Date date;
  };
  // Neighbouring rows sit one second apart across a boundary. For -1 the day must be rounded down,
  // not towards zero: day -1 with 86399 seconds left is 23:59:59 on 31 December 1969. Weekdays
  // count from Sunday as 1, so the Thursday of the epoch is 5. Year 0 is a leap year and ends on
  // day 366, while 2100 is not, so 1 March is day 60 there.
  const Case cases[] = {
      {951782400, {2000, 2, 29, 60, 3, 0, 0, 0}},     {951868800, {2000, 3, 1, 61, 4, 0, 0, 0}},
      {-1, {1969, 12, 31, 365, 4, 23, 59, 59}},       {0, {1970, 1, 1, 1, 5, 0, 0, 0}},
      {-62135596800, {1, 1, 1, 1, 2, 0, 0, 0}},       {-62135596801, {0, 12, 31, 366, 1, 23, 59, 59}},
      {4107542399, {2100, 2, 28, 59, 1, 23, 59, 59}}, {4107542400, {2100, 3, 1, 60, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const apm_time::Date d = apm_time::date(c.seconds);
    // Comparing the eight fields as one vector makes a failure print both dates in full.
    EXPECT_EQ(std::vector<int64_t>({d.year, d.month, d.day, d.yday, d.wday, d.hour, d.min, d.sec}),
              std::vector<int64_t>({c.date.year, c.date.month, c.date.day, c.date.yday, c.date.wday,
                                    c.date.hour, c.date.min, c.date.sec}))
        << c.seconds;
    EXPECT_EQ(apm_time::time(d), c.seconds);
    // The way back must work from the table form as well, because that is what scripts hold.
    EXPECT_EQ(apm_time::time(apm_time::to_record(d)), c.seconds);
  }
}

TEST(ApmTimeTest, FormatWritesUtcOrTheFixedZoneAndUtctimeGoesBack) {
  EXPECT_EQ(apm_time::format(0, true), "1970-01-01 00:00:00");
  // The fixed zone is eight hours ahead of UTC and does not depend on the machine's own setting,
  // so second 0 reads 08:00.
  EXPECT_EQ(apm_time::format(0, false), "1970-01-01 08:00:00");
  EXPECT_EQ(apm_time::format(1659423461, false), "2022-08-02 14:57:41");
  // A short year is padded to four places with spaces, not zeros.
  EXPECT_EQ(apm_time::format(-62135596800, true), "   1-01-01 00:00:00");
  // The record is read as a time of the fixed zone: 14:57:41 there is 06:57:41 UTC, which gives
  // back the number formatted above.
  EXPECT_EQ(apm_time::utctime(
                map({{"year", 2022}, {"month", 8}, {"day", 2}, {"hour", 14}, {"min", 57}, {"sec", 41}})),
            1659423461);
}

TEST(ApmTimeTest, TimeReadsYdayOrMonthAndDayAndNamesWhatIsMissing) {
  EXPECT_EQ(apm_time::time(map({{"year", 2000}, {"yday", 60}})), 951782400);
  EXPECT_EQ(apm_time::time(map({{"year", 2000}, {"month", 2}, {"day", 29}})), 951782400);
  // A day past the month's end counts on into the next month.
  EXPECT_EQ(apm_time::time(map({{"year", 2000}, {"month", 2}, {"day", 30}})), 951868800);
  // Turns the outcome into text so that one expectation covers both a throw and its wording. The
  // fallback "none" contains none of the field names searched for below, so a call that fails to
  // throw cannot pass by accident.
  const auto error_of = [](const Value& record) {
    try {
      apm_time::time(record);
    } catch (const Error& error) {
      return std::string(error.what());
    }
    return std::string("none");
  };
  EXPECT_NE(error_of(map({{"month", 1}, {"day", 1}})).find("year"), std::string::npos);
  EXPECT_NE(error_of(map({{"year", 2000}, {"day", 1}})).find("month"), std::string::npos);
  EXPECT_NE(error_of(map({{"year", 2000}, {"month", 1}})).find("day"), std::string::npos);
  // An hour makes the minute compulsory, whereas the records above without an hour count from
  // midnight.
  EXPECT_NE(error_of(map({{"year", 2000}, {"month", 1}, {"day", 1}, {"hour", 1}})).find("min"),
            std::string::npos);
  // Unlike a day past the month's end, a month of 13 is not carried over into the next year.
  EXPECT_NE(error_of(map({{"year", 2000}, {"month", 13}, {"day", 1}})), "none");
  EXPECT_NE(error_of(map({{"year", 1e300}, {"month", 1}, {"day", 1}})), "none");
  EXPECT_THROW(apm_time::date(std::numeric_limits<int64_t>::max()), Error);
}

TEST(ApmTimeTest, ParseFindsTheFirstDateShapeAnywhere) {
  EXPECT_TRUE(
      deep_equal(apm_time::parse("2014-04-02"),
                 map({{"year", 2014}, {"month", 4}, {"day", 2}, {"hour", 0}, {"min", 0}, {"sec", 0}})));
  EXPECT_TRUE(
      deep_equal(apm_time::parse("at 2014-04-02 13:15:26 UTC"),
                 map({{"year", 2014}, {"month", 4}, {"day", 2}, {"hour", 13}, {"min", 15}, {"sec", 26}})));
  EXPECT_EQ(apm_time::parse("x 1-2-3 99:99:99")["hour"], 99);  // No range test.
  // A date followed by half a time is refused as a whole and not read as midnight. A number is no
  // text, even when its digits look like a date.
  for (const Value& nothing : {Value("2014/04/02"), Value("2014-04-02 13:15"), Value(), Value(20140402)}) {
    EXPECT_TRUE(apm_time::parse(nothing).is_nil()) << to_text(nothing);
  }
}

TEST(ApmTextTest, SplitTruncateAndTheBuffer) {
  EXPECT_EQ(split_fields("console|file", "|"), std::vector<std::string>({"console", "file"}));
  // The separators are a set of single characters, not one string: the cut at the comma and the
  // cut at the space leave an empty field between them.
  EXPECT_EQ(split_fields("a, b", ", "), std::vector<std::string>({"a", "", "b"}));
  // Without separators the text is split at white space and empty fields are dropped, so the
  // leading blank and the final newline leave nothing.
  EXPECT_EQ(split_fields(" a\tb\n"), std::vector<std::string>({"a", "b"}));
  // Both characters are taken literally and have no pattern meaning.
  EXPECT_EQ(split_fields("a.b%c", ".%"), std::vector<std::string>({"a", "b", "c"}));
  // A fractional limit is rounded to the nearest whole number, here from 2.5 to 3.
  EXPECT_EQ(truncate("abcdef", 2.5), "abc");
  EXPECT_EQ(truncate("abcdef", -1), "abcdef");
  EXPECT_EQ(truncate("abcdef", -0.5), "abcdef");  // Below 0, though it rounds up to 0.
  // A limit given as text is ignored, even if it reads as a number.
  EXPECT_EQ(truncate("abcdef", "2"), "abcdef");
  EXPECT_EQ(truncate("abc", 0), "");
  EXPECT_EQ(truncate(42, 1), 42);
  StringBuffer buffer;
  buffer.append("a#$#");
  buffer.append("1");
  EXPECT_EQ(buffer.to_string(), "a#$#1");
  // Reading the buffer does not empty it, so a second read gives the same text.
  EXPECT_EQ(buffer.to_string(), "a#$#1");
}

TEST(ApmTextTest, FileNamesAndMetricNames) {
  // A name is found after a separator that has text on both sides. That is why "/a.txt" yields
  // nil, and why "a/b/" is cut at its first slash and keeps the last one in the name.
  const std::pair<Value, Value> names[] = {{"/data/x/a.txt", "a.txt"},
                                           {"C:\\logs\\b.log", "b.log"},
                                           {"a.txt", Value()},
                                           {"/a.txt", Value()},
                                           {"a/b/", "b/"},
                                           {7, Value()}};
  for (const auto& [path, name] : names) EXPECT_EQ(get_file_name(path), name) << to_text(path);
  for (const char* good : {"api_call:total", "_x", ":a9"}) EXPECT_TRUE(is_metric_name_valid(good)) << good;
  for (const Value& bad : {Value("9lives"), Value(""), Value("a-b"), Value("a.b"), Value(3)}) {
    EXPECT_FALSE(is_metric_name_valid(bad)) << to_text(bad);
  }
}

TEST(ApmFifoTest, IndexesStartAgainWhenItEmpties) {
  Fifo<int> queue;
  EXPECT_FALSE(queue.dequeue());
  queue.enqueue(1);
  queue.enqueue(2);
  // Positions count from 1 at the front. One past the end is a null pointer, but 0 is an error.
  EXPECT_EQ(*queue.get_item(2), 2);
  EXPECT_EQ(queue.get_item(3), nullptr);
  EXPECT_THROW(queue.get_item(0), Error);
  EXPECT_EQ(queue.dequeue(), 1);
  EXPECT_EQ(queue.head(), 1);
  // Taking the last item puts both indexes back to the empty state, head 0 and tail -1, where head
  // would otherwise have moved on to 2.
  EXPECT_EQ(queue.dequeue(), 2);
  EXPECT_EQ(queue.qsize(), 0);
  EXPECT_EQ(queue.head(), 0);
  EXPECT_EQ(queue.tail(), -1);
}

TEST_F(ApmCommonTest, TheFifoOnTheBridgeIsAValueOfTheCaller) {
  const auto op = [&](std::string_view name, Args args = {}) {
    return call("apm.common.container.queue", name, args).first();
  };
  // The queue's whole state lives in this table, so the fields read below show what the calls have
  // done to it.
  const Value queue = op("create");
  EXPECT_EQ(queue["head"], 0);
  EXPECT_EQ(queue["tail"], -1);
  EXPECT_TRUE(op("dequeue", {queue}).is_nil());
  op("enqueue", {queue, "a"});
  op("enqueue", {queue, "b"});
  EXPECT_EQ(op("qsize", {queue}), 2);
  EXPECT_EQ(op("get_item", {queue, 2}), "b");
  EXPECT_TRUE(op("get_item", {queue, 3}).is_nil());
  EXPECT_THROW(op("get_item", {queue, 0}), Error);
  EXPECT_EQ(op("dequeue", {queue}), "a");
  EXPECT_EQ(queue["head"], 1);
  // Positions are relative to the front: with "a" gone, "b" is item 1 although head itself has
  // moved to 1.
  EXPECT_EQ(op("get_item", {queue, 1}), "b");
  EXPECT_EQ(op("dequeue", {queue}), "b");
  EXPECT_EQ(op("qsize", {queue}), 0);
  EXPECT_EQ(queue["head"], 0);
  EXPECT_EQ(queue["tail"], -1);
  EXPECT_THROW(op("enqueue", {"no queue", 1}), Error);
}

TEST_F(ApmCommonTest, MergeCopiesTheBaseAndRefusesAChangeOfType) {
  ApmUtils& utils = use<ApmUtils>();
  const Value nested = map({{"x", 1}});
  const Value base = map({{"a", 1}, {"b", nested}});
  // Nested tables are merged key by key, so x survives next to y. The result is a separate table,
  // which the check of base confirms.
  const Value merged = utils.merge_table(base, map({{"b", map({{"y", 2}})}}));
  EXPECT_TRUE(deep_equal(merged, map({{"a", 1}, {"b", map({{"x", 1}, {"y", 2}})}})));
  EXPECT_TRUE(deep_equal(base, map({{"a", 1}, {"b", map({{"x", 1}})}})));

  // On a clash of types the base's value wins and a line is logged that names the incoming type
  // first.
  EXPECT_EQ(utils.merge_table(map({{"a", 1}}), map({{"a", "s"}}))["a"], 1);
  EXPECT_EQ(logged("table merging error: types of a are string and number"), 1);
  // Lists merge by position: 9 replaces the first item and the rest of the longer base stays.
  EXPECT_TRUE(deep_equal(utils.merge_table(list({1, 2, 3}), list({9})), list({9, 2, 3})));

  // Replacing changes the base itself, but a nested table of it never in place.
  utils.merge_table(base, map({{"b", map({{"z", 3}})}, {"c", 4}}), true);
  EXPECT_EQ(base["c"], 4);
  EXPECT_EQ(base["b"]["z"], 3);
  // This table was base's own "b" before the merge. It lacks z because base was given a merged
  // copy instead.
  EXPECT_TRUE(nested["z"].is_nil());
  EXPECT_EQ(utils.merge_table({}, nested), nested);
  EXPECT_EQ(utils.merge_table(nested, {}, false), nested);
}

TEST_F(ApmCommonTest, MergeOfTablesThatHoldThemselvesEnds) {
  const Value a = map();
  a.set("self", a);
  const Value b = map();
  b.set("self", b);
  const Value merged = use<ApmUtils>().merge_table(a, b, true);
  EXPECT_TRUE(merged["self"].is_table());
  // Takes the chain apart so that the tables no longer hold one another. The next table must be
  // read before clear drops the link, and the walk ends at a table that was already cleared, whose
  // "self" is nil.
  for (Value table = merged; table.is_table();) {
    const Value next = table["self"];
    table.clear();
    table = next;
  }
  b.clear();
}

TEST_F(ApmCommonTest, ExecSpreadsAListAndLogsAFailureWithMaskedArguments) {
  ApmUtils& utils = use<ApmUtils>();
  Spy spy;
  utils.exec(spy, list({1, 2}));
  utils.exec(spy, map({{"k", 1}}));
  // An empty list has nothing to spread and arrives as a table argument, unlike the call after it,
  // which passes no argument.
  utils.exec(spy, list());
  utils.exec(spy);
  ASSERT_EQ(spy.count(), 4u);
  EXPECT_EQ(spy.calls()[0].size(), 2u);
  EXPECT_EQ(spy.calls()[0][1], 2);
  EXPECT_EQ(spy.calls()[1][0]["k"], 1);
  EXPECT_TRUE(spy.calls()[2][0].is_table());
  EXPECT_EQ(spy.calls()[3].size(), 0u);

  const Callback doubled = [](int64_t n) { return n * 2; };
  EXPECT_EQ(utils.exec(doubled, list({21})).first(), 42);
  const Callback failing = [](const Value&) -> Value { throw Error("boom"); };
  // The failure is turned into an empty result, and the arguments go into the log with the token's
  // value masked.
  EXPECT_TRUE(utils.exec(failing, map({{"token", "s3cret"}})).empty());
  EXPECT_EQ(logged("Executing function error. Args: "), 1);
  EXPECT_EQ(logged(". Error: boom. Traceback:\n"), 1);
  EXPECT_EQ(logged("s3cret"), 0);
  // An empty callback gives an empty result and does not throw.
  EXPECT_TRUE(utils.exec(Callback(), list({1})).empty());
}

TEST(ApmEqualsTest, DeepEqualityWithMarginsAndCycles) {
  const Value a = map();
  a.set("me", a);
  const Value b = map();
  b.set("me", b);
  // Each table leads back to itself, so the comparison has to recognise a pair it is already
  // comparing or it would not end.
  EXPECT_TRUE(is_table_equals(a, b));
  const Value c = map({{"me", map()}});
  EXPECT_FALSE(is_table_equals(a, c));
  a.clear();
  b.clear();
  // Both orders are tried, because a walk over the keys of one side alone would miss the extra
  // item in one of them.
  EXPECT_FALSE(is_table_equals(list({1, 2}), list({1, 2, 3})));
  EXPECT_FALSE(is_table_equals(list({1, 2, 3}), list({1, 2})));
  EXPECT_TRUE(is_table_equals(1.0, 1.05, 0.1));
  EXPECT_FALSE(is_table_equals(1.0, 1.05));
  // A negative margin is not read as its absolute value: a difference of 0.05 is more than -1, so
  // the numbers differ.
  EXPECT_FALSE(is_table_equals(1.0, 1.05, -1.0));
  EXPECT_FALSE(is_table_equals(1, "1"));
  EXPECT_TRUE(is_table_equals(map({{"x", list({1, map({{"y", "z"}})})}}),
                              map({{"x", list({1, map({{"y", "z"}})})}})));
}

TEST_F(ApmCommonTest, FlagsIgnoreAnythingButABoolean) {
  ApmGlobal& global = use<ApmGlobal>();
  EXPECT_FALSE(global.is_dorix_sdk_initialized());
  for (const Value& ignored : {Value(1), Value("true"), Value()}) {
    global.set_dorix_sdk_initialized(ignored);
    global.set_is_old_unity_project(ignored);
    global.set_disable_debug_stack(ignored);
  }
  EXPECT_FALSE(global.is_dorix_sdk_initialized() || global.is_old_unity_project() ||
               global.disable_debug_stack());
  global.set_disable_debug_stack(true);
  EXPECT_TRUE(global.disable_debug_stack());
  EXPECT_EQ(variable("apm.common.global", "DataCgrEnum")["APM_EVENT_LOG"], "apm_event_log");
  EXPECT_EQ(variable("apm.common.global", "HTTPStatusCodeEnum")["UNKOWN"], -1);
  EXPECT_EQ(variable("apm.common.version", "VERSION"), "v1.2.8");
}

TEST_F(ApmCommonTest, TheCodecIsTheGamesNativeOneWhenWholeElseTheSdksOwn) {
  JsonUtils& codec = use<JsonUtils>();
  EXPECT_FALSE(codec.encode(1));  // Nothing before init.
  // A codec without a decoder is not whole, so choosing it falls back to the built-in one and logs
  // that.
  codec.add_codec("half", {[](const Value&) { return std::optional<std::string>("x"); }, nullptr});
  // The decoder throws on purpose: the last expectation shows that decode turns this into nil.
  codec.add_codec("cjson", {[](const Value&) { return std::optional<std::string>("native"); },
                            [](std::string_view) -> Value { throw Error("bad"); }});
  codec.set_cjson_lib_path("half");
  EXPECT_EQ(logged("using vuvodez_json as json-parser"), 1);
  EXPECT_EQ(codec.encode(list({1})), "[1]");
  EXPECT_EQ(codec.decode(R"({"a":1})")["a"], 1);
  EXPECT_TRUE(codec.decode("").is_nil());
  EXPECT_TRUE(codec.safe_decode("{").is_nil());
  // A path that is no text is passed over, and a usable one can still be chosen after it.
  codec.set_cjson_lib_path(5);
  codec.set_cjson_lib_path("cjson");
  EXPECT_EQ(codec.encode(1), "native");
  EXPECT_TRUE(codec.decode("{}").is_nil());
}

TEST_F(ApmCommonTest, TheBridgeReachesTheTimeLibrary) {
  EXPECT_EQ(call("apm.common.time", "format", {0, true}).first(), "1970-01-01 00:00:00");
  EXPECT_EQ(call("apm.common.time", "date", {951782400}).first()["wday"], 3);
  EXPECT_EQ(call("apm.common.time", "localdate", {0}).first()["hour"], 8);
  EXPECT_EQ(call("apm.common.string_utils", "split", {"a|b", "|"}).first().size(), 2u);
  EXPECT_GT(call("apm.common.time", "now_ms", {}).first().number_or(0), 0);
}

}  // namespace
}  // namespace vuvodez::test
