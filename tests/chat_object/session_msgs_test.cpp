/*
 * Checks how chat messages are ordered and how a session keeps them. Small builders make
 * acknowledged and local records, which go into a SessionMsgModel through merge_msgs; the tests
 * then compare its two views, the sorted array and the map keyed by id. Both views must hold the
 * same records, by identity and not merely by equal content. The last test reaches the comparison
 * through the script bridge instead of C++.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

Value acked(std::string_view msg_id, std::string_view send_id = {}) {
  return map({{"msg_id", msg_id}, {"send_id", send_id.empty() ? Value() : Value(send_id)}});
}
// Having no msg_id is what makes a record local, so it is known by its send_id alone.
Value local(std::string_view send_id) {
  return map({{"send_id", send_id}, {"reader_status", MSG_STATUS::sending}});
}
std::vector<std::string> keys(const SessionMsgModel& model) {
  std::vector<std::string> found;
  for (const Value& msg : model.get_sorted_msg().items())
    found.push_back(msg["msg_id"].text_or(msg["send_id"].text_or("")));
  return found;
}

TEST(MessageOrder, AcknowledgedMessagesComeFirstAndIdsCompareAsBytes) {
  EXPECT_TRUE(smaller(acked("9"), local("1")));
  EXPECT_TRUE(smaller(acked("ab"), acked("abc")));
  // Bytes compare as unsigned: were char signed, 0x80 would be negative and sort before 0x7f.
  EXPECT_TRUE(smaller(acked("a\x7f"), acked("a\x80")));
  EXPECT_TRUE(greater(acked("b"), acked("abc")));
  // A shared send_id does not make two records equal in order once one of them has a msg_id.
  EXPECT_FALSE(is_the_same(local("s"), acked("m", "s")));
  EXPECT_TRUE(is_the_same(map(), map()));
  // A numeric msg_id against a text one raises an error rather than being converted.
  EXPECT_NE(error_of([] { compare_msgs(acked("1"), map({{"msg_id", 1}})); }), "");
}

TEST(SessionMessages, AnAcknowledgedLocalMessageKeepsItsRecordAndMovesForward) {
  SessionMsgModel model("s");
  model.merge_msgs(list({acked("m1"), acked("m3")}));
  const Value mine = local("s1");
  model.merge_msgs(list({mine}));
  // Set on the caller's handle after the merge, this field shows later that the stored record was
  // updated in place, not replaced.
  mine.set("ui_row", 4);
  const Value changed = model.merge_msgs(list({acked("m2", "s1")}));
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed.at(0).identity(), mine.identity());
  EXPECT_EQ(mine["msg_id"], "m2");
  EXPECT_EQ(mine["ui_row"], 4);
  EXPECT_EQ(keys(model), (std::vector<std::string>{"m1", "m2", "m3"}));
  // The map entry moves from the send_id to the new msg_id, so the message is never reachable
  // under both.
  EXPECT_TRUE(model.get_mapped_msg()["s1"].is_nil());
  EXPECT_EQ(model.get_mapped_msg()["m2"].identity(), mine.identity());

  // The same message again changes nothing but its fields.
  const Value again = model.merge_msgs(list({acked("m2", "s1")}));
  EXPECT_EQ(again.at(0).identity(), mine.identity());
  EXPECT_EQ(model.count(), 3u);
  // Positions count from 1: m3, the third of three, is at 3.
  EXPECT_EQ(model.query_msg_idx(acked("m3")), 3u);
  EXPECT_FALSE(model.query_msg_idx(acked("m9")).has_value());
}

TEST(SessionMessages, RangesAreClampedAndDeletionsLeaveTheRestInOrder) {
  SessionMsgModel model("s");
  EXPECT_TRUE(model.merge_msgs(list()).empty());
  // The record with neither id is dropped, so four go in and three are counted.
  model.merge_msgs(list({acked("a"), acked("b"), acked("c"), map({{"text", "no id"}})}));
  EXPECT_EQ(model.count(), 3u);
  struct Case {
    std::optional<int64_t> start, end;
    size_t size;
  };
  // Both ends are inclusive and either may be absent: 1 to 5 is cut to the three present, 2
  // onwards gives b and c, and 3 to 1 gives none.
  for (const Case& c :
       {Case{1, 2, 2}, Case{1, 5, 3}, Case{{}, 5, 3}, Case{{}, {}, 3}, Case{2, {}, 2}, Case{3, 1, 0}}) {
    EXPECT_EQ(model.get_msg_by_range(c.start, c.end).size(), c.size);
  }
  EXPECT_TRUE(model.delete_msg_by_range(3, 1).empty());
  const Value removed = model.delete_msg_by_range(1, 2);
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(keys(model), (std::vector<std::string>{"c"}));
  EXPECT_EQ(model.get_mapped_msg().size(), 1u);
  // With only c left, d belongs one past the end, at 2.
  EXPECT_EQ(model.find_insert_idx(acked("d")), 2u);
  EXPECT_EQ(model.find_insert_idx(acked("0")), 1u);
}

TEST(SessionMessages, RandomAscendingBatchesKeepTheArrayAPlainSortOfTheMap) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  SessionMsgModel model("s");
  std::vector<std::string> expected;
  for (int round = 0; round < 200; ++round) {
    std::vector<Value> batch;
    const int size = static_cast<int>(random() % 6);
    for (int i = 0; i < size; ++i) {
      const bool is_local = random() % 4 == 0;
      // Only 500 numbers are possible per prefix, so ids recur across rounds and merges also hit
      // messages already held.
      const std::string id = concat(is_local ? "s" : "m", std::to_string(1000 + random() % 500));
      batch.push_back(is_local ? local(id) : acked(id));
    }
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Value& a, const Value& b) { return smaller(a, b); });
    Value items = list();
    for (const Value& msg : batch) items.push(msg);
    model.merge_msgs(items);
    if (round % 50 == 49) model.delete_msg_by_range(2, 4);
  }
  const Value sorted = model.get_sorted_msg();
  ASSERT_EQ(sorted.size(), model.get_mapped_msg().size());
  // Neighbours may compare equal; only a descending pair fails.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_FALSE(greater(sorted.at(i - 1), sorted.at(i))) << i;
  for (const Value& msg : sorted.items()) {
    const Value key = msg["msg_id"].is_nil() ? msg["send_id"] : msg["msg_id"];
    EXPECT_EQ(model.get_mapped_msg().get(key).identity(), msg.identity());
  }
}

class MsgUtilTest : public SdkTest {};
VUVODEZ_ON(MsgUtilTest, Os::kAndroid);

TEST_P(MsgUtilTest, TheBridgeGetsGuardedAnswers) {
  EXPECT_EQ(show(call("vuvodez_chat_msg_util", "msg_status")),
            R"([{"failed":7,"recall":5,"sending":6,"server_received":0,"user_received":1}])");
  EXPECT_EQ(show(call("vuvodez_chat_msg_util", "smaller", {acked("1"), local("2")})), "[true]");
  // An error raised by the comparison reaches the bridge's caller as a returned record, not as an
  // exception.
  EXPECT_TRUE(includes(call("vuvodez_chat_msg_util", "smaller", {acked("1"), map({{"msg_id", 2}})})[0],
                       R"({"message":"sdk_inner_error"})"));
}

}  // namespace
}  // namespace vuvodez::test
