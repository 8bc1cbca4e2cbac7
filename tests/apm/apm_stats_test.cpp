/*
 * Exercises the statistics side of the monitor on several layers: single counters, aggregates and
 * gauges, groups that pick a member by its labels, modules that gather metrics under a namespace,
 * and the collector that reads those modules on a timer. A case gets its objects through use<>(),
 * so what it configures or registers is what the later steps of the same case meet. Updates flow
 * from a metric or group into a collection, then into the store or a JSON text, and the checks
 * look at returned values, logged messages and series counts. Steps build on one another: many
 * reads clear what they read, and a few checks depend on how much time has been waited.
 */
#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tests/apm/monitor_test.h"
#include "tests/support/fixture.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/stats/common.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ApmStatsTest : public MonitorTest {
 protected:
  Metrics& metrics() { return use<Metrics>(); }
  // Runs init() before set(), so a case that changes a single statistics setting needs no set-up
  // of its own.
  void configure(std::string_view key, const Value& value) {
    use<Configurator>().init();
    use<Configurator>().set(CATEGORY_STATS, key, value);
  }
  // What the collector reads and clears once.
  template <class M>
  auto collect_once(M& metric) {
    // The reading has to be taken before clear(), which sets a counter back: after inc(3) the
    // first call returns 3 and the next one 0.
    auto reading = metric.get();
    metric.clear();
    return reading;
  }
};
VUVODEZ_ON_EVERY_OS(ApmStatsTest);

TEST_P(ApmStatsTest, NamesAreUniqueAndTheCapRefusesAndCountsFurtherSeries) {
  ASSERT_NE(metrics().new_counter("taken"), nullptr);
  EXPECT_EQ(metrics().new_aggregate("taken"), nullptr);
  EXPECT_EQ(logged("metric already exists: taken"), 1);

  // The counter of refusals is itself a series, so it has to be made while there is still room
  // under the cap.
  const std::shared_ptr<Counter> exceeded = metrics().new_counter("exceeded", true);
  metrics().register_exceed_max_series_counter(exceeded);
  // Keeps the gauges within reach, as the last of them is deleted further down to free a place.
  std::vector<std::shared_ptr<Metric>> held;
  // Fills whatever room is left instead of making a fixed number, so the loop stays right however
  // many series exist already. It relies on each gauge being accepted, since a refused one would
  // not raise the count.
  while (metrics().get_series_count() < DEFAULT_MAX_SERIES_LIMIT) {
    held.push_back(metrics().new_gauge(concat("g", held.size())));
  }
  EXPECT_EQ(metrics().new_counter("one_more"), nullptr);
  // The group can still be made at the cap; only its members count as series, so it is the two
  // updates below that are refused.
  const std::shared_ptr<AggregateGroup> group = metrics().new_aggregate_group("calls");
  group->update(5, map({{"api", "/a"}}));
  group->update(5, map({{"api", "/b"}}));
  // One refusal for the counter "one_more" and one for each of the two label sets, /a and /b,
  // makes 3.
  EXPECT_EQ(exceeded->count(), 3);
  EXPECT_EQ(logged("get_or_create_metric return a nil aggr,update opr is ignored,value:5"), 1);  // Once.
  // Deleting one gauge takes the count just below the cap, so the name refused before is now
  // accepted, and the cap is reached again.
  held.back()->delete_metric();
  EXPECT_NE(metrics().new_counter("one_more"), nullptr);

  configure("max_series_num", 200);  // Read afresh at each creation.
  EXPECT_NE(metrics().new_counter("beyond"), nullptr);
}

// A name is made of key#$#value pairs joined by "|", in the order of their keys. Within a value
// "|" becomes "_", and within a key "#$#" becomes "____", while "#$#" in a value and "|" in a key
// stay as they are. A whole double loses its fraction, so 200.0 gives "200".
TEST_P(ApmStatsTest, TheLabelHashSortsKeysAndEscapesItsSeparators) {
  const struct {
    Value labels;
    std::string hash;
  } cases[] = {
      {map({{"b", 1}, {"a", "x|y"}}), "a#$#x_y|b#$#1"},
      {map({{"srv", "a.b"}, {"api", "/x|y"}, {"rm", 2}}), "api#$#/x_y|rm#$#2|srv#$#a.b"},
      {map({{"k#$#1", "v#$#"}, {"k|", 2.5}}), "k____1#$#v#$#|k|#$#2.5"},
      {map({{"rc", 200.0}, {"ok", true}}), "ok#$#true|rc#$#200"},
      {map(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hash_labels(c.labels), c.hash);
  // Absent labels have no name at all, unlike an empty table, whose name is the empty text.
  EXPECT_EQ(hash_labels({}), std::nullopt);
}

TEST_P(ApmStatsTest, CountersAggregatesAndGaugesFollowTheirIdleRules) {
  // The second argument decides whether a counter that stays at zero falls silent; "plain" is the
  // same counter without it.
  const std::shared_ptr<Counter> idle = metrics().new_counter("idle", true);
  const std::shared_ptr<Counter> plain = metrics().new_counter("plain", false);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(collect_once(*idle), 0);
    EXPECT_EQ(collect_once(*plain), 0);
  }
  // Five readings of 0 are let through and the sixth is left out, whereas the plain counter goes
  // on answering 0.
  EXPECT_EQ(collect_once(*idle), std::nullopt);
  EXPECT_EQ(collect_once(*plain), 0);
  idle->inc(3);
  EXPECT_EQ(collect_once(*idle), 3);
  // The 3 counted in between starts the idle count afresh, so zeros are reported again.
  EXPECT_EQ(collect_once(*idle), 0);

  const std::shared_ptr<Aggregate> empty = metrics().new_aggregate("empty");
  const auto reading = empty->get();
  // An aggregate without values still gives a reading: the count is 0, the least value is absent
  // rather than 0, and the average is 0 although there is nothing to divide by.
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->count, 0);
  EXPECT_EQ(reading->min, std::nullopt);
  EXPECT_EQ(empty->get_avg(), 0);
  for (double value : {20.0, 10.0, 30.0}) empty->update(value);
  EXPECT_EQ(empty->get()->min, 10);
  EXPECT_EQ(empty->get()->max, 30);
  EXPECT_EQ(empty->get_avg(), 20);

  const std::shared_ptr<Gauge> gauge = metrics().new_gauge("gauge");
  gauge->set(7);
  // Called without a value, set() hands back the 7 stored before, and the gauge then reads 0.
  EXPECT_EQ(gauge->set(), 7);
  EXPECT_EQ(gauge->get(), 0);
  // An error thrown by the function stays inside get(), which logs it and answers with no value.
  gauge->set_calc_func([]() -> Value { throw Error("broken"); });
  EXPECT_EQ(gauge->get(), std::nullopt);
  EXPECT_EQ(logged("Executing function error."), 1);

  // A function given no further arguments gets one empty list, as every function of the package does.
  Spy bare;
  // Wraps a spy so that the arguments are recorded and a number is still returned for the gauge to
  // read. The lambda holds a copy of the spy, and the outer one sees its calls, so copies share
  // one record.
  const auto counted = [](const Spy& spy) {
    return Callback([spy](Args args) {
      spy.callback().apply(args);
      return 4;
    });
  };
  EXPECT_EQ(metrics().new_gauge_with_func("bare", false, counted(bare))->get(), 4);
  ASSERT_EQ(bare.only().size(), 1u);
  EXPECT_TRUE(bare.only()[0].is_table() && bare.only()[0].empty());
  Spy spread;
  // The list is spread, so its two elements arrive as two arguments and not as one table.
  metrics().new_gauge_with_func("spread", false, counted(spread), list({1, 2}))->get();
  EXPECT_EQ(spread.only().size(), 2u);
}

// While the setting is off both kinds answer no value, but they treat input differently. The
// aggregate drops the 5, so its count is 0 once the setting is on; the counter keeps the 2 and
// shows it then.
TEST_P(ApmStatsTest, VerboseMetricsWaitForTheVerboseSetting) {
  const std::shared_ptr<Aggregate> aggregate = metrics().new_aggregate("verbose_aggr", true);
  const std::shared_ptr<Counter> counter = metrics().new_counter("verbose_counter", false, true);
  aggregate->update(5);
  counter->inc(2);
  EXPECT_EQ(aggregate->get(), std::nullopt);
  EXPECT_EQ(counter->get(), std::nullopt);
  configure("verbose", true);
  EXPECT_EQ(aggregate->get()->count, 0);
  EXPECT_EQ(counter->get(), 2);
}

TEST_P(ApmStatsTest, GroupsShareMemberNamesAndPurgeIdleMembers) {
  const std::shared_ptr<CounterGroup> first = metrics().new_counter_group("first");
  const std::shared_ptr<CounterGroup> second = metrics().new_counter_group("second");
  const Value labels = map({{"k", "v"}});
  EXPECT_EQ(first->inc(1, labels), 1);
  // A member is named by its labels alone, without the group's name. The first group already holds
  // that name, so the second can make no member and returns no value.
  EXPECT_EQ(second->inc(1, labels), std::nullopt);
  EXPECT_EQ(first->get_or_create_metric({}), nullptr);
  EXPECT_EQ(logged("get_or_create_metric| recv nil labels"), 1);

  // Taken while the member exists, so that its purge can be seen in the total as well as in the
  // group.
  const size_t before = metrics().get_series_count();
  for (int i = 0; i < 6; ++i) {  // A clear with data, then five idle ones.
    first->clear();
    // At i = 0 the clear meets the value 1, and i = 1 to 5 are the idle ones; the member goes with
    // the fifth of these.
    EXPECT_EQ(first->get_all().size(), i < 5 ? 1u : 0u);
  }
  EXPECT_EQ(metrics().get_series_count(), before - 1);
  EXPECT_EQ(first->inc(1, labels), 1);  // A new member under the purged one's name.
}

// A label whose value is a table has no text, so the whole set has no name, even when its other
// labels are plain. Creating, finding and deleting each refuse such a set and log it under a
// prefix of their own.
TEST_P(ApmStatsTest, LabelsHoldingATableNameNoMember) {
  const std::shared_ptr<CounterGroup> group = metrics().new_counter_group("kinds");
  const Value nested = map({{"api", map({{"path", "/a"}})}});
  EXPECT_EQ(hash_labels(nested), std::nullopt);
  EXPECT_EQ(hash_labels(map({{"api", list({1})}, {"rc", 200}})), std::nullopt);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(group->inc(1, nested), std::nullopt);  // Past the fast paths' first looks.
  EXPECT_EQ(group->find(nested), nullptr);
  group->delete_member(nested);
  EXPECT_TRUE(group->get_all().empty());
  // Three refused inc() calls give three messages; unlike the refusal at the cap, this one is
  // logged each time.
  EXPECT_EQ(logged("get_or_create_metric| labels hold a value that is not a text, number or boolean"), 3);
  EXPECT_EQ(logged("get| labels hold a value that is not a text, number or boolean"), 1);
  EXPECT_EQ(logged("delete| labels hold a value that is not a text, number or boolean"), 1);

  const Value plain =
      map({{"api", "/a"}, {"rc", 200}, {"ok", true}, {"ms", 1.5}});  // Every kind that has a text.
  EXPECT_EQ(group->inc(1, plain), 1);
  // The const applies to the handle and not to the table behind it, so the set changes in place.
  // The group has to look at the contents again here, as the same table was accepted one call
  // earlier.
  plain.set("api", map({{"path", "/a"}}));  // The same table, now holding one.
  EXPECT_EQ(group->inc(1, plain), std::nullopt);
  // The member made under the plain labels remains; the refused call neither adds to it nor
  // removes it.
  EXPECT_EQ(group->get_all().size(), 1u);
}

// A table may be changed between two calls, so recognising the table is not enough to know its
// member. Each step below changes or rebuilds one table and expects the update to land on the
// series of its present contents.
TEST_P(ApmStatsTest, AGroupFindsTheMemberOfALabelTableThatChangedInPlace) {
  const std::shared_ptr<AggregateGroup> group = metrics().new_aggregate_group("calls");
  const Value labels = map({{"api", "/a"}, {"rc", 200}});
  group->update(1, labels);
  group->update(2, map({{"rc", 200}, {"api", "/a"}}));  // Another order, the same series.
  labels.set("api", "/b");
  group->update(3, labels);
  // 200.0 and 200 have the same text, so the 4 joins the 3 under /b with rc 200 and the sum is 7.
  labels.set("rc", 200.0);
  group->update(4, labels);
  ASSERT_EQ(group->get_all().size(), 2u);
  EXPECT_EQ(group->find(map({{"api", "/a"}, {"rc", 200}}))->get()->count, 2);
  EXPECT_EQ(group->find(map({{"api", "/b"}, {"rc", 200}}))->get()->sum, 7);

  labels.erase("rc");  // Taken out and put back: the same set again.
  group->update(1, labels);
  labels.set("rc", 200);
  group->update(1, labels);
  labels.clear();
  labels.set("api", "/a");
  group->update(1, labels);
  EXPECT_EQ(group->find(map({{"api", "/b"}}))->get()->count, 1);
  // Two updates came before the erase and one after the label was put back, which makes 3; the
  // update in between went to the set without rc.
  EXPECT_EQ(group->find(map({{"api", "/b"}, {"rc", 200}}))->get()->count, 3);
  EXPECT_EQ(group->find(map({{"api", "/a"}}))->get()->count, 1);

  // New tables for a while, then one table changed before each call: each call reaches its own series.
  constexpr int kCalls = 3000;
  // Each loop gives /a and /b 1500 updates apiece. With the one each had from before, both end at
  // 3001.
  for (int i = 0; i < kCalls; ++i) group->update(1, map({{"api", i % 2 ? "/a" : "/b"}}));
  for (int i = 0; i < kCalls; ++i) {
    labels.set("api", i % 2 ? "/a" : "/b");
    group->update(1, labels);
  }
  EXPECT_EQ(group->find(map({{"api", "/a"}}))->get()->count, 1 + kCalls);
  EXPECT_EQ(group->find(map({{"api", "/b"}}))->get()->count, 1 + kCalls);
}

TEST_P(ApmStatsTest, LabelSetsWithOneNameReachOneMemberHoweverTheyAreWritten) {
  const std::shared_ptr<AggregateGroup> group = metrics().new_aggregate_group("calls");
  // Built with put() because its key is the number 1, which has to reach the same member as the
  // text key "1".
  const Value number_key = map();
  number_key.put(1, "a");
  // Pairs of label sets, with whether they share a name. Keys are sorted before they are escaped:
  // "a#$#" comes before "a_", but its escaped form "a____" comes after it, so that pair has the
  // same parts in another order and two names.
  const struct {
    Value first;
    Value second;
    bool same;
  } cases[] = {
      {map({{"svc", "a"}, {"succ", 1}}), map({{"succ", 1.0}, {"svc", "a"}}), true},
      {map({{"ok", true}}), map({{"ok", "true"}}), true},
      {map({{"api", "x|y"}}), map({{"api", "x_y"}}), true},
      {map({{"k#$#1", "v"}}), map({{"k____1", "v"}}), true},
      {map({{"a#$#", "1"}, {"a_", "2"}}), map({{"a____", "1"}, {"a_", "2"}}), false},  // Sorted apart.
      {number_key, map({{"1", "a"}}), true},
      {map({{"cost", 2.5}}), map({{"cost", 2.5}}), true},
      {map({{"a", 1}}), map({{"a", 1}, {"b", 2}}), false},
      {map({{"a", 1}, {"b", 2}}), map({{"a", 2}, {"b", 1}}), false},
      {map({{"a", "1"}, {"b", "2"}}), map({{"a", "1"}, {"c", "2"}}), false},
      {map({{"a", 105}, {"b", 1000}, {"c", -5}}), map({{"c", "-5"}, {"b", "1000"}, {"a", "105"}}), true},
      {map({{"a", 10}}), map({{"a", "1"}}), false},
      // Long texts that share their first and last eight bytes, short ones and empty ones.
      {map({{"api", "/abcdefgh-1-ijklmnop"}}), map({{"api", "/abcdefgh-2-ijklmnop"}}), false},
      {map({{"api", "/abcdefgh-1-ijklmnop"}}), map({{"api", "/abcdefgh-1-ijklmnop"}}), true},
      {map({{"k", "ab"}}), map({{"k", "ba"}}), false},
      {map({{"k", ""}, {"k|#", "x"}}), map({{"k|#", "x"}, {"k", ""}}), true},
      {map({{"k", ""}}), map({{"k", std::string_view("\0", 1)}}), false},
  };
  for (const auto& c : cases) {
    // Dereferencing is right only while each set in the table has a name; a row with a nested
    // table would need another trace text.
    SCOPED_TRACE(*hash_labels(c.first) + " and " + *hash_labels(c.second));
    group->update(1, c.first);
    group->update(2, c.second);
    ASSERT_EQ(group->get_all().size(), c.same ? 1u : 2u);
    // The first set adds 1 and the second 2, so its member holds 3 when they share it and 1 when
    // they do not.
    EXPECT_EQ(group->find(c.first)->get()->sum, c.same ? 3 : 1);
    group->delete_member(c.first);
    // For a shared name this deletes a member that has just gone, which has to pass quietly. The
    // group must be empty before the next pair, or leftovers would change its count.
    group->delete_member(c.second);
    ASSERT_TRUE(group->get_all().empty());
  }

  // Many members, each met again through a table of its own; a deleted one starts afresh.
  for (int round = 0; round < 2; ++round) {
    // The second round builds new tables with the same contents, so each of the 40 members reaches
    // a count of 2 and no member is added.
    for (int i = 0; i < 40; ++i) group->update(i, map({{"api", concat("/", i)}, {"rc", 200}}));
  }
  ASSERT_EQ(group->get_all().size(), 40u);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(group->find(map({{"rc", 200}, {"api", concat("/", i)}}))->get()->count, 2);
  group->delete_member(map({{"api", "/7"}, {"rc", 200}}));
  group->update(5, map({{"api", "/7"}, {"rc", 200}}));
  // The deleted /7 counts from 1 again, while its neighbour /8 keeps its 2.
  EXPECT_EQ(group->find(map({{"api", "/7"}, {"rc", 200}}))->get()->count, 1);
  EXPECT_EQ(group->find(map({{"api", "/8"}, {"rc", 200}}))->get()->count, 2);
}

TEST_P(ApmStatsTest, AWholeNumberLabelReachesTheMemberOfItsDigits) {
  // The range below holds 2221 codes, far above the default cap of 100.
  configure("max_series_num", 5000);
  const std::shared_ptr<CounterGroup> group = metrics().new_counter_group("codes");
  constexpr int kLowest = -1010, kHighest = 1210;
  // The members are made from the digits as text first, and the second loop passes whole numbers.
  // Each count of 2 at the end shows that both forms met in one member, for negative codes too.
  for (int code = kLowest; code <= kHighest; ++code) group->inc(1, map({{"rc", to_text(code)}}));
  for (int code = kLowest; code <= kHighest; ++code) group->inc(1, map({{"rc", code}}));
  ASSERT_EQ(group->get_all().size(), static_cast<size_t>(kHighest - kLowest + 1));
  for (int code = kLowest; code <= kHighest; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(group->find(map({{"rc", code}}))->count(), 2);
  }
}

// A group reads the texts of labels in words: texts around eight and sixteen bytes with one byte changed at
// any place, and texts that read alike but for their sizes ("a" and "\0a", whose sets hash alike), each have
// a member of their own, as a key and as a value; each is found again through a text made another way, or
// whose node changed in place, and through a table with an erased entry.
TEST_P(ApmStatsTest, TextsAtTheEdgeOfAWordOrOfOneHashReachTheirOwnMembers) {
  // The sizes below give 93 different texts, each used once as a key and once as a value. That
  // makes 186 members, more than the default cap admits.
  configure("max_series_num", 5000);
  const std::shared_ptr<CounterGroup> group = metrics().new_counter_group("edges");
  std::set<std::string> texts;
  for (const size_t size : {0, 1, 2, 7, 8, 9, 15, 16, 17}) {
    std::string text(size, 'x');
    for (size_t at = 0; at < size; ++at) text[at] = static_cast<char>('a' + at);
    // For each size the set gets the plain text, the same text behind a nul byte, and one copy per
    // position with that byte replaced by "#".
    texts.insert(text);
    texts.insert(std::string(1, '\0') + text);
    for (size_t at = 0; at < size; ++at) {
      std::string other = text;
      other[at] = '#';
      texts.insert(other);
    }
  }
  const auto as_key = [](const Value& text) {
    const Value labels = map({{"rc", "0"}});
    labels.put(text, "v");
    return labels;
  };
  const auto as_value = [](const Value& text) { return map({{"rc", "0"}, {"k", text}}); };
  for (const std::string& text : texts) {
    // A result of 1 shows that the member is new; a text confused with an earlier one would return
    // 2.
    EXPECT_EQ(group->inc(1, as_key(Value(std::string_view(text)))), 1) << text.size();
    EXPECT_EQ(group->inc(1, as_value(Value(std::string_view(text)))), 1) << text.size();
  }
  ASSERT_EQ(group->get_all().size(), 2 * texts.size());
  for (const std::string& text : texts) {
    const Value owned(std::string{text});
    // The detour through JSON yields the same text, nul bytes included, in a value that was built
    // by the decoder.
    const Value decoded = json::decode(*json::encode(list({text}))).at(0);
    const Value changed(std::string_view{text});
    changed.text();  // Fills the node's own string, beside a short text's bytes.
    // Each member stands at 1 from the loop above, so the three forms take it to 2, 3 and 4.
    int count = 1;
    for (const Value& made : {owned, decoded, changed}) {
      ++count;
      EXPECT_EQ(group->inc(1, as_key(made)), count) << text.size();
      EXPECT_EQ(group->inc(1, as_value(made)), count) << text.size();
    }
  }
  // What remains after the erase is the set of "abcdefgh" as a value, which stands at 4 by now;
  // the result is therefore 5 and the group does not grow.
  const Value erased = map({{"gone", 1}, {"rc", "0"}, {"k", "abcdefgh"}});
  erased.erase("gone");
  EXPECT_EQ(group->inc(1, erased), 5);
  EXPECT_EQ(group->get_all().size(), 2 * texts.size());
}

// Past eight bytes a text's size is read with its further bytes: a text and the same with a nul before its
// further bytes (one byte longer, its last eight bytes alike) each have a member of their own, as a key and
// as a value, up to the texts that are compared byte by byte.
TEST_P(ApmStatsTest, TextsThatReadAlikePastTheirFirstEightBytesReachTheirOwnMembers) {
  const std::shared_ptr<CounterGroup> group = metrics().new_counter_group("nuls");
  std::vector<std::string> texts;
  // The pairs run from "abcdefghx" with its 10-byte partner up to 17 and 18 bytes. They are 18
  // texts and 36 members, which fit under the default cap.
  for (size_t further = 1; further <= 9; ++further) {
    const std::string text = std::string("abcdefgh") + std::string(further, 'x');
    texts.push_back(text);
    texts.push_back(text.substr(0, 8) + std::string(1, '\0') + text.substr(8));
  }
  // The first round makes the members and expects 1; the second has to find the same ones and
  // expects 2.
  for (int round = 1; round <= 2; ++round) {
    for (const std::string& text : texts) {
      const Value labels = map({{"rc", "0"}});
      labels.put(Value(std::string_view(text)), "v");
      EXPECT_EQ(group->inc(1, labels), round) << text.size();
      EXPECT_EQ(group->inc(1, map({{"rc", "0"}, {"k", std::string_view(text)}})), round) << text.size();
    }
  }
  EXPECT_EQ(group->get_all().size(), 2 * texts.size());
}

// Tables of one label set in every order of its labels, of a long text, the lowest whole number, a flag and
// a short text, reach one member, written as texts too, more orders than a group keeps the ways to included;
// a table whose labels begin another's, and tables of more labels than the quick lookup follows, reach their
// own members.
TEST_P(ApmStatsTest, LabelTablesInEveryOrderReachTheirOwnMembers) {
  const std::shared_ptr<CounterGroup> group = metrics().new_counter_group("orders");
  const Field fields[] = {{"api", "/a/path/longer/than/sixteen/bytes"},
                          {"rc", std::numeric_limits<int64_t>::min()},
                          {"ok", true},
                          {"srv", "game"}};
  // The order must begin sorted, because next_permutation stops after the last one; from here it
  // passes through all 24.
  std::vector<size_t> order = {0, 1, 2, 3};
  int calls = 0;
  do {
    for (int round = 0; round < 2; ++round) {
      const Value labels = map();
      // Labels are added one at a time so that the table itself is filled in the order being
      // tried.
      for (const size_t at : order) labels.set(fields[at].key, fields[at].value);
      EXPECT_EQ(group->inc(1, labels), ++calls) << hash_labels(labels).value_or("");
    }
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(group->inc(1, map({{"srv", "game"},
                               {"ok", "true"},
                               {"rc", "-9223372036854775808"},
                               {"api", "/a/path/longer/than/sixteen/bytes"}})),
            ++calls);
  // The first two labels alone are a different set, so this starts at 1, and so does the next one
  // with a third label added.
  EXPECT_EQ(group->inc(1, map({fields[0], fields[1]})), 1);
  EXPECT_EQ(group->inc(1, map({fields[0], fields[1], {"more", 1}})), 1);

  // Ten labels that differ only in k9, so two such sets can be told apart only by reading them to
  // the end.
  const auto many = [](int last) {
    const Value labels = map();
    for (int i = 0; i < 10; ++i) labels.set(concat("k", i), i == 9 ? last : i);
    return labels;
  };
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(group->inc(1, many(9)), round);
    EXPECT_EQ(group->inc(1, many(10)), round);
  }
  // The members are the full set of four, its first two labels, those two with "more", and the two
  // sets of ten.
  EXPECT_EQ(group->get_all().size(), 5u);
  // 24 orders tried twice make 48 calls, and the set written as texts is the 49th.
  EXPECT_EQ(calls, 49);
}

TEST_P(ApmStatsTest, StatsModulesNeedAValidNamespaceAndAFreeName) {
  use<Configurator>().init();
  StatsRegistry& registry = use<StatsRegistry>();
  const std::shared_ptr<Stats> custom = registry.new_stats("custom", "abcdefgh");
  ASSERT_NE(custom, nullptr);
  // A namespace is cut to its first six characters rather than refused for its length.
  EXPECT_EQ(custom->get_namespace(), "abcdef");
  EXPECT_TRUE(custom->is_enabled());
  EXPECT_EQ(registry.new_stats("custom", "other"), nullptr);
  EXPECT_EQ(logged("Stats模块已存在：custom"), 1);
  EXPECT_EQ(registry.new_stats("hyphen", "a-b"), nullptr);
  EXPECT_EQ(registry.new_stats("none", {}), nullptr);
  // A hyphen and an absent namespace are refused with the same message, hence 2.
  EXPECT_EQ(logged("namespace is invalid    #"), 2);

  // An entry without "enabled" leaves the module switched off, while "custom" above has no entry
  // and is on. The entry has to be there before the module is made.
  use<Configurator>().get(CATEGORY_STATS, "modules").set("x", map());
  const std::shared_ptr<Stats> x = registry.new_stats("x", "x");
  ASSERT_NE(x, nullptr);
  EXPECT_FALSE(x->is_enabled());
  x->destroy();
  EXPECT_EQ(registry.get("x"), nullptr);
}

TEST_P(ApmStatsTest, TheStatisticsModulesOfferTheirConstantsAndSwitchesOnTheBridge) {
  const struct {
    std::string_view module;
    std::string_view name;
    Value value;
  } constants[] = {
      {"apm.config.configurator", "CATEGORY_GLOBAL", "global"},
      {"apm.config.configurator", "CATEGORY_REPORT", "report"},
      {"apm.config.configurator", "KEY_ENABLED", "enabled"},
      {"apm.common.metrics", "MAX_NIL_COUNT_BEFORE_CLEAR", 5},
      {"apm.common.metrics", "DEFAULT_MAX_SERIES_LIMIT", 100},
      {"apm.stats.api_stats", "HTTP_METHOD_GET", 1},
      {"apm.stats.api_stats", "HTTP_METHOD_PUT", 5},
      {"apm.stats.rpc_stats", "RESPONSE_CODE_SUCC_FOR_RPC_CALL", 0},
      {"apm.stats.engine_stats", "BIG_JANK_THRESHOLD", 125},
  };
  for (const auto& c : constants) EXPECT_EQ(variable(c.module, c.name), c.value) << c.name;
  // 250 / 3 has no exact double, so this one is compared within a tolerance instead of standing in
  // the table.
  EXPECT_NEAR(variable("apm.stats.engine_stats", "JANK_THRESHOLD").number_or(0), 250.0 / 3, 1e-12);

  // Objects do not cross the bridge: a found or made one answers "".
  EXPECT_EQ(call("apm.stats.stats", "get", {"apm_stats"}).first(), "");
  EXPECT_TRUE(call("apm.stats.stats", "get", {"none"}).first().is_nil());
  // Names that are no text count as unknown: nil, a number and a table are answered with nil and
  // raise no error.
  for (const Value& name : {Value(), Value(5), Value(map())}) {
    EXPECT_TRUE(call("apm.stats.stats", "get", {name}).first().is_nil()) << to_text(name);
  }
  EXPECT_EQ(call("apm.common.math_utils", "new_variance").first(), "");
  call("apm.stats.apm_stats", "disable");
  EXPECT_FALSE(use<SelfStats>().stats().is_enabled());
  call("apm.stats.apm_stats", "enable");
  EXPECT_TRUE(use<SelfStats>().stats().is_enabled());
  use<ApmStore>();  // Its counters are made when it is loaded.
  EXPECT_EQ(call("apm.stats.apm_stats", "get", {"count_log"}).first(), "");
  EXPECT_TRUE(call("apm.stats.apm_stats", "get", {"none"}).first().is_nil());
}

TEST_P(ApmStatsTest, CallSeriesBecomeJsonArraysOfBoundedLength) {
  use<Configurator>().init();
  StatsCommon& common = use<StatsCommon>();
  const std::shared_ptr<AggregateGroup> group = metrics().new_aggregate_group("api");
  EXPECT_TRUE(common.get_stats(group.get()).is_nil());
  for (double cost : {10.0, 20.0, 30.0}) group->update(cost, map({{"api", "/login"}, {"rc", 200}}));
  const Value one = common.get_stats(group.get());
  ASSERT_EQ(one["metric_group"].size(), 1u);
  // The costs 10, 20 and 30 have 10 as the least, 30 as the greatest and 20 as the mean, and 3
  // calls over 60 seconds are 0.05 a second. The label 200 appears as text, while the figures stay
  // numbers.
  EXPECT_EQ(one["metric_group"].at(0),
            R"([{"api":"/login","rc":"200","c1":10.00,"c3":30.00,"c2":20.00,"qps":0.05,"cnt":3}])");
  EXPECT_TRUE(common.get_stats(group.get()).is_nil());  // Cleared.

  // The value holds a quote, a backslash, a control byte and the separator of label names; all of
  // them have to leave a text that still decodes as a list.
  group->update(1, map({{"api", "a\"b\\c\x01#$#"}}));
  const Value quoted = common.get_stats(group.get())["metric_group"].at(0);
  EXPECT_TRUE(json::decode(quoted.text()).is_list()) << quoted.text();

  // Sixty paths of over 300 characters need more than 18000 bytes, so they cannot fit in one array
  // of at most 16384.
  const std::string long_path(300, 'p');
  for (int i = 0; i < 60; ++i) group->update(i, map({{"api", concat(long_path, i)}}));
  const Value many = common.get_stats(group.get())["metric_group"];
  ASSERT_GE(many.size(), 2u);
  size_t entries = 0;
  for (const Value& text : many.items()) {
    EXPECT_LE(text.text().size(), 16384u);
    const Value decoded = json::decode(text.text());
    ASSERT_TRUE(decoded.is_list());
    EXPECT_FALSE(decoded.empty());
    entries += decoded.size();
  }
  // The split must lose no series and repeat none: the entries of all arrays together are the 60
  // that went in.
  EXPECT_EQ(entries, 60u);
}

// The query is cut off first, then a pattern may match anywhere and replace the whole path, so the
// leading "/x/" disappears. With nothing after "detail/" no pattern applies. A path with nothing
// before its "?" comes back unchanged together with an error.
TEST_P(ApmStatsTest, PathsAreCutAtTheQueryAndMappedByPatterns) {
  use<Configurator>().init();
  const struct {
    std::string path;
    std::string mapped;
    bool is_error;
  } cases[] = {
      {"ann/v2/detail/abc123?x=1", "ann/v2/detail/id", false},
      {"/x/ann/v2/detail/9", "ann/v2/detail/id", false},
      {"ann/realm/detail/Z", "ann/realm/detail/id", false},
      {"ann/v2/detail/", "ann/v2/detail/", false},
      {"/login?x=1", "/login", false},
      {"?id=7", "?id=7", true},
  };
  for (const auto& c : cases) {
    const auto [mapped, error] = use<StatsCommon>().apply_pattern(c.path);
    EXPECT_EQ(mapped, c.mapped) << c.path;
    EXPECT_EQ(error.has_value(), c.is_error) << c.path;
  }
  // The match may begin anywhere, and a repeated part has to give back characters: %w+ could take
  // "b1c" but must leave the "c". A dot stands only for itself, so "v.2" does not match "vx2".
  EXPECT_TRUE(find_pattern("a%w+c", "xxab1c"));
  EXPECT_FALSE(find_pattern("a%w+c", "a-c"));
  EXPECT_TRUE(find_pattern("v.2", "v.2"));
  EXPECT_FALSE(find_pattern("v.2", "vx2"));
  EXPECT_TRUE(find_pattern("", "x"));
  EXPECT_TRUE(find_pattern("a+b", "caaab"));
  EXPECT_FALSE(find_pattern("%w+%w", "a"));
  // A pattern from the centre costs time in proportion to its length times the path's, however it repeats.
  std::string repeated;
  for (int i = 0; i < 16; ++i) repeated += "%w+";
  // Without a "!" in the path the match must fail. Trying each way to share 80 letters among 16
  // repeats would take practically forever.
  EXPECT_FALSE(find_pattern(repeated + "!", std::string(80, 'a')));
}

TEST_P(ApmStatsTest, ACollectionReadsListedMetricsAndCalculatedValues) {
  use<Configurator>().init();
  StatsRegistry& registry = use<StatsRegistry>();
  const std::shared_ptr<Stats> app = registry.new_stats("mine", "app");
  const std::shared_ptr<Stats> api = registry.new_stats("calls", "api");
  const std::shared_ptr<Counter> counter = app->new_counter("hits");
  const std::shared_ptr<Aggregate> aggregate = app->new_aggregate("cost");
  const std::shared_ptr<Aggregate> idle = app->new_aggregate("idle");
  counter->inc(3);
  aggregate->update(4);
  // One function serves both modules, so any difference in what arrives comes from the namespace:
  // the text "b" is left out for "app" and kept for "api".
  const Callback calc = [] { return map({{"a", 1}, {"b", "x"}}); };
  app->set_calc_func(calc);
  api->set_calc_func(calc);

  const Value first = use<StatsCollector>().collect();
  EXPECT_EQ(first["app_hits"], 3);
  EXPECT_EQ(first["app_cost_count"], 1);
  EXPECT_EQ(first["app_cost_max"], 4);
  EXPECT_EQ(first["app_idle_sum"], 0);
  EXPECT_TRUE(first["app_idle_min"].is_nil());
  EXPECT_EQ(first["app_a"], 1);
  EXPECT_TRUE(first["app_b"].is_nil());
  EXPECT_EQ(first["api_b"], "x");
  Spy asked;  // Given no further arguments, the function gets one empty list.
  registry.new_stats("asked", "ask")->set_calc_func([asked](Args args) { asked.callback().apply(args); });
  use<StatsCollector>().collect();
  // Checked before the next collection, which calls the function again and would leave more than
  // one call on record.
  ASSERT_EQ(asked.only().size(), 1u);
  EXPECT_TRUE(asked.only()[0].is_table() && asked.only()[0].empty());
  EXPECT_EQ(use<StatsCollector>().collect()["app_hits"], 0);
  EXPECT_EQ(use<StatsCollector>().collect()["app_cost_count"], 1);  // Aggregates run on.

  app->disable();
  // Counting goes on while the module is disabled. The collection skips it without clearing, so
  // the 2 appears once it is enabled again.
  counter->inc(2);
  EXPECT_TRUE(use<StatsCollector>().collect()["app_hits"].is_nil());
  app->enable();
  EXPECT_EQ(use<StatsCollector>().collect()["app_hits"], 2);
}

TEST_P(ApmStatsTest, TheCollectorRunsOnItsChainAndFollowsTheCentre) {
  use<Apm>().init();
  settle();
  // Retrieving also takes the records out of the store, so the result is the number of collections
  // since the previous call and not a running total.
  const auto collections = [&] {
    size_t count = 0;
    for (const Value& record : use<ApmStore>().retrieve_data(DataType::kStats).items()) {
      count += record["type"] == "apm_stats" ? 1 : 0;
    }
    return count;
  };
  const auto update = [&](const Value& stats) {
    use<Configurator>().handle_update(map({{"config", map({{"stats", stats}})}}));
  };
  wait(59s);
  EXPECT_EQ(collections(), 0u);
  // Changed at 59 s. The timer already set still fires at 60 s, and only the one after it uses the
  // new 30 s and fires at 90 s.
  update(map({{"collect_interval", 30}}));
  EXPECT_EQ(use<Labeler>().get_resource("collect_interval"), 30);
  wait(1s);  // The pending timer keeps its 60 s.
  EXPECT_EQ(collections(), 1u);
  wait(30s);
  EXPECT_EQ(collections(), 1u);

  update(map({{"collect_interval", 0}}));
  EXPECT_EQ(logged("invalid config change of stats: collect_interval"), 1);
  // A refused interval leaves the last valid one in force.
  EXPECT_EQ(use<StatsCollector>().interval(), 30);
  update(map({{"modules", map({{"app_stats", map({{"enabled", false}})}, {"nothing", map()}})}}));
  EXPECT_FALSE(use<StatsRegistry>().get("app_stats")->is_enabled());
  EXPECT_EQ(logged("invalid config for stats module nothing"), 1);

  // The stop comes right after the collection at 90 s, with the timer for 120 s already set. That
  // one collects and sets no further timer, so the next 120 s bring nothing.
  use<Apm>().shutdown();
  wait(30s);
  EXPECT_EQ(collections(), 1u);  // The pending one still runs.
  wait(120s);
  EXPECT_EQ(collections(), 0u);
  update(map({{"enabled", false}}));
  // Switching off and on starts a new chain, whose first collection comes a full interval later,
  // 30 s from here.
  update(map({{"enabled", true}}));
  wait(30s);
  EXPECT_EQ(collections(), 1u);
}

// A start soon after a stop leaves the old chain's pending timer one last collection, and one chain after it.
TEST_P(ApmStatsTest, AStopAndStartBeforeThePendingTimerLeaveOneChain) {
  use<Apm>().init();
  settle();
  Spy collected;
  // The function runs once in each collection, so the number of calls on the spy is the number of
  // collections.
  use<StatsRegistry>().new_stats("probe", "probe")->set_calc_func([collected](Args) {
    collected.callback()();
  });
  wait(10s);
  use<StatsCollector>().stop();
  use<StatsCollector>().start();
  wait(60s);
  EXPECT_EQ(collected.count(), 2u);  // The stopped chain's last one at 60 s, the new chain's first at 70 s.
  wait(120s);
  // The new chain adds collections at 130 s and 190 s. Had the old one gone on, 120 s and 180 s
  // would make it 6.
  EXPECT_EQ(collected.count(), 4u);
}

TEST_P(ApmStatsTest, ACustomFigureThatIsNoFiniteNumberIsLeftOutAndTheRestArrives) {
  use<Apm>().init();
  settle();
  const std::shared_ptr<Stats> custom = use<StatsRegistry>().new_stats("custom", "cst");
  ASSERT_NE(custom, nullptr);
  // JSON has no way to write NaN, so this single figure must not spoil the document that also
  // carries "good".
  custom->set_calc_func([] { return map({{"good", 1}, {"bad", std::numeric_limits<double>::quiet_NaN()}}); });
  // The collection falls at 60 s; the further second lets its document reach the backend.
  wait(61s);
  const std::vector<Value> documents = backend().service<sandbox::IngesterService>().documents("stats");
  ASSERT_EQ(documents.size(), 1u);
  const std::string text = json::encode(documents[0]).value_or("");
  EXPECT_NE(text.find(R"({"key":"cst_good","value":{"doubleValue":1}})"), std::string::npos);
  EXPECT_EQ(text.find("cst_bad"), std::string::npos);
}

TEST_P(ApmStatsTest, AbnormalValuesCallTheGameBack) {
  use<Configurator>().init();
  const std::shared_ptr<Stats> app = use<StatsRegistry>().new_stats("watched", "app");
  double mem = 150;
  // Captures mem by reference, so assigning to it later changes what the next collection
  // calculates.
  app->set_calc_func([&mem] { return map({{"mem", mem}, {"cpu", 5}}); });
  AbnormalMetricsCallback& abnormal = use<AbnormalMetricsCallback>();
  Spy called;
  // The settings use the bare names returned by the function, without the "app" namespace. For cpu
  // the value 5 is not greater than the threshold 5, so a collection does not report it.
  abnormal.register_abnormal_metrics_cb(map({{"mem", map({{"threshold", 100}})},
                                             {"cpu", map({{"threshold", 5}, {"op", int(CompareOp::kGt)}})}}),
                                        called);
  Spy ignored;
  const struct {
    Value settings;
    Value callback;
    std::string error;
  } refused[] = {
      {"x", ignored, "param abnormal_metrics_settings expects a table, but got string"},
      {map(), 3, "param cb expects a function, but got number"},
      {map({{"mem", map()}}), ignored, "settings expect a table type with at least one element"},
      {map({{"mem", map({{"level", 1}})}}), ignored, "settings should not contain field:level"},
      {map({{"mem", map({{"threshold", "1"}})}}), ignored, "type mismatch for field: threshold"},
  };
  for (const auto& r : refused) {
    // A refused registration logs its reason and leaves the earlier one in place: "called" is
    // still notified below and "ignored" is not.
    abnormal.register_abnormal_metrics_cb(r.settings, r.callback);
    EXPECT_EQ(logged(r.error), 1) << r.error;
  }
  use<StatsCollector>().collect();
  use<StatsCollector>().collect();
  // The callback comes with each collection that finds the value abnormal, not only with the
  // first, so two collections give two calls.
  ASSERT_EQ(called.count(), 2u);
  EXPECT_EQ(called.last()[0], "mem");
  EXPECT_EQ(called.last()[1], 150);
  mem = 99;
  use<StatsCollector>().collect();
  EXPECT_EQ(called.count(), 2u);
  EXPECT_EQ(ignored.count(), 0u);
  // Calling check directly needs no collection, and 6 is above the threshold of 5 for cpu, so the
  // third call comes from here.
  call("apm.stats.abnormal_metrics_callback", "check", {"cpu", 6});
  ASSERT_EQ(called.count(), 3u);
  EXPECT_EQ(called.last()[0], "cpu");
  // A name of another kind has no entry.
  for (const Value& name : {Value(), Value(list({"cpu"}))}) {
    EXPECT_TRUE(call("apm.stats.abnormal_metrics_callback", "check", {name, 6}).empty());
  }
  EXPECT_EQ(called.count(), 3u);
}

}  // namespace
}  // namespace vuvodez::test
