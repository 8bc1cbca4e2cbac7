#include "vuvodez/core/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/spare_node.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/core/text_keys.h"

namespace vuvodez::test {
namespace {

TEST(ValueTest, EqualityNeverConvertsBetweenTextAndNumber) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_NE(Value(0), Value(false));
  EXPECT_NE(Value(int64_t{9007199254740993}), Value(9007199254740992.0));
  EXPECT_NE(map(), map());
  EXPECT_TRUE(Value(0).truthy() && Value("").truthy());
}

// A text is kept in its node up to a size and as a string above it; both read the same from every side.
TEST(ValueTest, TextsReadTheSameAtEverySize) {
  for (const size_t size : {0, 1, 15, 16, 17, 255, 256, 257, 4096}) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    if (size > 1) bytes[size / 2] = '\0';
    const Value from_view{std::string_view(bytes)}, from_string{std::string(bytes)};
    const Value decoded = json::decode(*json::encode(list({from_view}))).at(0);
    for (const Value& text : {from_view, from_string, decoded, Value(from_view)}) {
      EXPECT_TRUE(text.is_text());
      EXPECT_EQ(text.view(), bytes) << size;
      EXPECT_EQ(text, bytes);
      EXPECT_EQ(text, from_string);
      EXPECT_EQ(text.has_text(), size > 0);
      const std::string& first = text.text();
      EXPECT_EQ(first, bytes);
      EXPECT_EQ(&text.text(), &first);
      EXPECT_EQ(text.view(), bytes);
      EXPECT_EQ(to_text(text), bytes);
    }
    const Value keyed = map({{bytes, size}});
    EXPECT_EQ(keyed[bytes], size);
    EXPECT_EQ(keyed.get(decoded), size);
  }
  EXPECT_EQ(Value(7).view(), "");
  EXPECT_EQ(&Value(7).text(), &Value().text());
}

// A text's words hold its bytes however the text was made: from a view, a string that owns a larger room, a
// decoded document or a long string; a text's short tail is read with the bytes before it.
TEST(ValueTest, TextWordsHoldTheBytesOfEveryText) {
  const auto expected = [](std::string_view bytes) {
    const auto word_at = [&](size_t from, size_t count) {
      uint64_t word = 0;
      for (size_t i = 0; i < count; ++i) word |= uint64_t{static_cast<uint8_t>(bytes[from + i])} << 8 * i;
      return word;
    };
    const size_t size = bytes.size();
    return std::tuple(size > 8 ? word_at(0, 8) : 0, size >= 8 ? word_at(size - 8, 8) : word_at(0, size),
                      size);
  };
  for (const size_t size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 300}) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0x80 + i);
    if (size > 2) bytes[1] = '\0';
    std::string roomy;
    roomy.reserve(200);
    roomy = bytes;
    const Value decoded = json::decode(*json::encode(list({bytes}))).at(0);
    for (const Value& text :
         {Value(std::string_view(bytes)), Value(std::string(bytes)), Value(std::move(roomy)), decoded}) {
      const TextWords words = text.text_words();
      EXPECT_EQ(std::tuple(words.first, words.last, words.size), expected(bytes)) << size;
    }
  }
  EXPECT_NE(Value("").text_words().size, Value(std::string_view("\0", 1)).text_words().size);
  for (const Value& other : {Value(7), Value(), map()}) {
    const TextWords words = other.text_words();
    EXPECT_EQ(std::tuple(words.first, words.last, words.size), std::tuple(0u, 0u, 0u));
  }
}

// Keys are compared in words; a key that differs in any one byte is another key.
TEST(ValueTest, KeysDifferingInAnyByteAreDistinct) {
  for (size_t size = 1; size <= 20; ++size) {
    const std::string key(size, 'k');
    const Value record = map({{key, 1}});
    for (size_t at = 0; at < size; ++at) {
      std::string other = key;
      other[at] = 'j';
      EXPECT_TRUE(record[other].is_nil()) << size << " " << at;
      EXPECT_EQ(json::decode(concat("{\"", key, "\":1,\"", other, "\":2}")).size(), 2u);
    }
    EXPECT_EQ(record[key], 1);
  }
}

// A map large enough for an index finds each of its keys, of any size, and none that differs from one of
// them in a single byte, while it grows and after it closes its gaps.
TEST(ValueTest, ALargeMapFindsEveryKeyItHoldsAndNoOther) {
  std::vector<std::string> keys = {""};
  for (size_t size = 1; size <= 40; ++size) {
    for (const char fill : {'a', 'b'}) keys.emplace_back(size, fill);
  }
  const Value table = map();
  for (size_t i = 0; i < keys.size(); ++i) {
    table.set(keys[i], static_cast<int64_t>(i));
    ASSERT_EQ(table[keys[i]], static_cast<int64_t>(i)) << keys[i];
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 4 != 0) table.erase(keys[i]);  // More than half: the next insertion closes the gaps.
  }
  for (int i = 0; i < 100; ++i) table.set(concat("more", i), i);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(table[keys[i]].is_nil(), i % 4 != 0) << keys[i];
    for (size_t at = 0; at < keys[i].size(); ++at) {
      std::string other = keys[i];
      other[at] = 'c';
      EXPECT_TRUE(table[other].is_nil()) << other;
    }
  }
}

// Integer keys beside text ones, in a map that rebuilds its index many times over, are each found, and no
// key that it does not hold is.
TEST(ValueTest, ALargeMapFindsEveryIntegerKeyItHoldsAndNoOther) {
  const Value table = map();
  constexpr int64_t kCount = 5000, kFar = int64_t{1} << 40;
  for (int64_t i = 1; i <= kCount; ++i) {
    table.put(i * 3, i);
    table.put(-i * kFar, -i);
    table.set(concat("key", i), i);
  }
  for (int64_t i = 1; i <= kCount; ++i) {
    ASSERT_EQ(table.get(i * 3), i) << i;
    ASSERT_EQ(table.get(-i * kFar), -i) << i;
    ASSERT_EQ(table[concat("key", i)], i) << i;
    ASSERT_TRUE(table.get(i * 3 + 1).is_nil()) << i;
    ASSERT_TRUE(table.get(i * kFar).is_nil()) << i;
    ASSERT_TRUE(table[concat("key", i + kCount)].is_nil()) << i;
  }
}

// The same for maps whose entries start in the room they were made with: one that a decoder made inside its
// block, and one made with room. Gaps close inside that room, and the slots then grow out of it.
TEST(ValueTest, ALargeMapMadeWithRoomFindsEveryKeyThroughErasureAndGrowth) {
  std::vector<std::string> keys = {""};
  for (size_t size = 1; size <= 40; ++size) {
    for (const char fill : {'a', 'b'}) keys.emplace_back(size, fill);
  }
  std::vector<std::string> members;
  const Value with_room = map_with_room(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    members.push_back(concat("\"", keys[i], "\":", i));
    with_room.set(keys[i], static_cast<int64_t>(i));
  }
  for (const Value& table : {json::decode(concat("{", join(members, ","), "}")), with_room}) {
    ASSERT_EQ(table.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(table[keys[i]], static_cast<int64_t>(i)) << keys[i];
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i % 4 != 0) table.erase(keys[i]);
    }
    for (int i = 0; i < 100; ++i) table.set(concat("more", i), i);
    std::vector<std::string> order;
    for (const auto& [key, value] : table.entries()) order.push_back(to_text(key));
    ASSERT_EQ(order.size(), (keys.size() + 3) / 4 + 100);
    for (size_t i = 0; i < keys.size(); i += 4) EXPECT_EQ(order[i / 4], keys[i]);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(table[concat("more", i)], i);
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(table[keys[i]], i % 4 == 0 ? Value(static_cast<int64_t>(i)) : Value()) << keys[i];
    }
  }
}

TEST(ValueTest, MapsKeepInsertionOrderThroughGrowthAndErasure) {
  for (const int size : {5, 500}) {
    const Value table = map();
    for (int i = 0; i < size; ++i) table.set(concat("k", i), i);
    for (const auto& [key, value] : table.entries()) {
      if (value != 0 && value != size - 1) table.put(key, {});
    }
    table.put(7, "integer key");
    table.set("k1", "back");

    std::vector<std::string> keys;
    for (const auto& [key, value] : table.entries()) keys.push_back(to_text(key));
    EXPECT_EQ(join(keys, " "), concat("k0 k", size - 1, " 7 k1"));
    EXPECT_EQ(table.get(7.0), "integer key");
    EXPECT_TRUE(table["7"].is_nil() && table["k2"].is_nil());
    std::vector<std::string> visited;  // The walk without copies meets the same entries.
    EXPECT_TRUE(table.all_entries([&](const Value& key, const Value& value) {
      visited.push_back(to_text(key));
      return value == table.get(key);
    }));
    EXPECT_EQ(visited, keys);
  }
  std::vector<std::string> items;
  const auto two_at_most = [&items](const Value& key, const Value& value) {
    items.push_back(concat(key, "=", value));
    return items.size() < 2;
  };
  EXPECT_FALSE(list({"a", {}, "c", "d"}).all_entries(two_at_most));
  EXPECT_EQ(join(items, " "), "1=a 3=c");
  EXPECT_TRUE(Value("text").all_entries(two_at_most));
}

// A map built from fields reads as the same fields set one after another: a key named again takes the later
// value in its first place, and a later nil erases it. Records that name the same keys share nothing else.
TEST(ValueTest, AMapOfFieldsReadsAsTheFieldsSetInTurn) {
  EXPECT_EQ(*json::encode(map({{"a", 1}, {"b", 2}, {"a", 3}})), R"({"a":3,"b":2})");
  EXPECT_EQ(*json::encode(map({{"a", 1}, {"b", 2}, {"a", {}}, {"c", 4}})), R"({"b":2,"c":4})");
  EXPECT_EQ(*json::encode(map({{"a", {}}, {"b", 2}, {"a", 5}})), R"({"b":2,"a":5})");
  const std::string long_key(40, 'k');
  std::vector<Value> records;
  for (int i = 0; i < 300; ++i) records.push_back(map({{"state", i}, {long_key, i}, {concat("own", i), i}}));
  records[0].set("state", "changed");
  records[1].erase("state");
  for (int i = 2; i < 300; ++i) {
    ASSERT_EQ(*json::encode(records[i]),
              concat("{\"state\":", i, ",\"", long_key, "\":", i, ",\"own", i, "\":", i, "}"));
  }
  EXPECT_EQ(records[0]["state"], "changed");
  EXPECT_TRUE(records[1]["state"].is_nil());
}

// Keys of any length are found again when named twice, also where their lengths differ by a multiple of 64.
TEST(ValueTest, AMapOfFieldsFindsRepeatedKeysOfAnyLength) {
  const std::string k64(64, 'k'), k65(65, 'k'), k129(129, 'k');
  EXPECT_EQ(*json::encode(map({{"a", 1}, {k65, 2}, {k129, 3}, {k65, 4}, {"a", 5}, {k129, {}}})),
            concat("{\"a\":5,\"", k65, "\":4}"));
  EXPECT_EQ(*json::encode(map({{k64, 1}, {"b", 2}, {k64, 3}})), concat("{\"", k64, "\":3,\"b\":2}"));
}

// Putting several entries at once leaves the table as putting them one after another would: found keys keep
// their places (nil erases them), new ones follow in turn, a key named twice takes its later value, and
// lists, integer keys and maps large enough for an index take the same road.
TEST(ValueTest, PuttingEntriesAtOnceLeavesWhatPutAfterPutWould) {
  const auto large = [] {
    const Value table = map();
    for (int i = 0; i < 20; ++i) table.set(concat("k", i), i);
    return table;
  };
  const auto in_order = [](const Value& table) {
    std::string entries;
    for (const auto& [key, value] : table.entries()) entries += concat(key, "=", show(value), " ");
    return concat(table.is_list() ? "list " : "", entries);
  };
  const std::vector<std::pair<std::string, std::function<Value()>>> tables = {
      {"empty", [] { return map(); }},
      {"fields",
       [] {
         return map({{"a", 1}, {"b", 2}, {"c", 3}});
       }},
      {"with a gap",
       [] {
         const Value t = map({{"a", 1}, {"gap", 0}, {"c", 3}});
         t.erase("gap");
         return t;
       }},
      {"a list",
       [] {
         return list({"x", "y"});
       }},
      {"sixteen",
       [] {
         const Value t = map();
         for (int i = 0; i < 16; ++i) t.set(concat("k", i), i);
         return t;
       }},
      {"indexed", large},
  };
  const std::vector<std::vector<Value::Entry>> batches = {
      {},
      {{"a", 10}, {"new", 11}},
      {{"b", Value()}, {"d", 4}, {"e", Value()}, {"c", "three"}},
      {{"k3", "x"}, {"k19", Value()}, {"z", 1}, {"k0", Value()}, {"y", 2}},
      {{"a", 1}, {"a", 2}, {"q", 3}},
      {{"a", Value()}, {"q", 1}, {"a", 5}},
      {{1, "first"}, {"a", 2}, {3, "third"}},
      {{"aaaaaaaaaaaaaaaaaaa1", 1}, {"aaaaaaaaaaaaaaaaaaa2", 2}, {"b", 2}},
      // Keys whose sizes differ by 64, once with a key named twice.
      {{std::string(65, 'b'), 1}, {"b", 20}, {"c", Value()}},
      {{"a", 1}, {std::string(65, 'a'), 2}, {"a", 3}},
  };
  for (const auto& [name, make] : tables) {
    for (size_t i = 0; i < batches.size(); ++i) {
      const Value at_once = make(), in_turn = make();
      const auto& batch = batches[i];
      const uint64_t before = changes_of(at_once);
      switch (batch.size()) {
        case 0:
          at_once.put_all({});
          break;
        case 2:
          at_once.put_all({batch[0], batch[1]});
          break;
        case 3:
          at_once.put_all({batch[0], batch[1], batch[2]});
          break;
        case 4:
          at_once.put_all({batch[0], batch[1], batch[2], batch[3]});
          break;
        case 5:
          at_once.put_all({batch[0], batch[1], batch[2], batch[3], batch[4]});
          break;
        default: {
          FAIL();
        }
      }
      for (const Value::Entry& entry : batch) in_turn.put(entry.key, entry.value);
      EXPECT_EQ(in_order(at_once), in_order(in_turn)) << name << " " << i;
      for (const auto& entry : in_turn.entries()) EXPECT_EQ(at_once.get(entry.key), entry.value) << name;
      EXPECT_EQ(at_once.size(), in_turn.size()) << name << " " << i;
      EXPECT_EQ(changes_of(at_once) > before, !batch.empty()) << name << " " << i;
      at_once.set("after", 1), in_turn.set("after", 1);
      EXPECT_EQ(in_order(at_once), in_order(in_turn)) << name << " " << i;
    }
  }
  EXPECT_THROW(Value("text").put_all({{"a", 1}}), Error);
}

// A map made while the process ends, as the destructor of a static object may make one, still names its
// keys: the thread's kept key texts are gone by then, and it makes its own.
TEST(ValueDeathTest, AMapMadeWhileTheProcessEndsNamesItsKeys) {
  EXPECT_EXIT(
      {
        struct MadeAtExit {
          ~MadeAtExit() {
            const Value record = map({{"state", 1}, {"task_id", "t"}});
            record.set("url", "u");
            std::_Exit(*json::encode(record) == R"({"state":1,"task_id":"t","url":"u"})" ? 0 : 1);
          }
        };
        static MadeAtExit made_at_exit;
        map({{"state", 0}, {"task_id", "t"}}).set("url", "u");
        std::exit(1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ValueTest, TheWalkByKeyTextStopsAtAKeyThatIsNoText) {
  for (const int size : {3, 500}) {  // Searched flat, and through the index.
    const Value table = map();
    for (int i = 0; i < size; ++i) table.set(concat("k", i), i);
    table.erase("k1");
    std::vector<std::string> visited;
    const auto visit = [&](const Value& key, const Value& value) {
      visited.push_back(concat(key, "=", value));
      return key.is_text() && value == table[key.view()];
    };
    EXPECT_TRUE(table.all_text_entries(visit));
    EXPECT_EQ(visited.size(), static_cast<size_t>(size - 1));
    EXPECT_EQ(visited.front() + " " + visited[1] + " " + visited.back(),
              concat("k0=0 k2=2 k", size - 1, "=", size - 1));
    table.put(7, "integer key");
    table.set("after", 1);
    visited.clear();
    EXPECT_FALSE(table.all_text_entries(visit));
    EXPECT_EQ(visited.size(), static_cast<size_t>(size - 1));
  }
  size_t calls = 0;
  const auto first_only = [&calls](const Value&, const Value&) { return ++calls < 1; };
  EXPECT_FALSE(map({{"a", 1}, {"b", 2}}).all_text_entries(first_only));
  EXPECT_EQ(calls, 1u);
  EXPECT_FALSE(list({"a"}).all_text_entries(first_only));
  for (const Value& nothing_to_walk : {list(), map(), Value("text"), Value()}) {
    EXPECT_TRUE(nothing_to_walk.all_text_entries(first_only));
  }
  EXPECT_EQ(calls, 1u);
}

TEST(ValueTest, EitherEmptyTableServesAsTheOther) {
  const Value from_list = list(), from_map = map(), sparse = list({"a"});
  from_list.set("k", 1);
  from_map.push(1);
  sparse.put(3, "c");
  EXPECT_EQ(show(list({from_list, from_map, sparse})), R"([{"k":1},[1],{"1":"a","3":"c"}])");
  EXPECT_EQ(error_of([] { Value("text").set("k", 1); }), "attempt to index a string value");
}

// A map with room is a map like any other: empty, written {}, and keeping its order past the room it had.
TEST(ValueTest, AMapWithRoomIsAnOrdinaryMap) {
  const Value record = map_with_room(2);
  EXPECT_TRUE(record.is_map());
  EXPECT_EQ(show(record), "{}");
  for (int i = 0; i < 20; ++i) record.put(concat("k", i), i);
  record.put("k0", "again");
  EXPECT_EQ(record.size(), 20U);
  EXPECT_EQ(record["k0"], "again");
  EXPECT_EQ(record["k19"], 19);
  EXPECT_TRUE(json::encode(record).value_or("").starts_with(R"({"k0":"again","k1":1,"k2":2)"));
  EXPECT_EQ(show(map_with_room(0)), "{}");
}

// A reader that keeps what it derived from a table may trust it while the count stands: each way of changing
// a table moves it, reading never does.
TEST(ValueTest, EveryChangeToATableMovesItsCount) {
  const Value record = map({{"a", 1}}), items = list({1});
  const std::vector<std::pair<Value, std::function<void()>>> changes = {{record, [&] { record.set("a", 1); }},
                                                                        {record, [&] { record.set("b", 2); }},
                                                                        {record, [&] { record.put(3, "c"); }},
                                                                        {record, [&] { record.erase("b"); }},
                                                                        {record,
                                                                         [&] {
                                                                           record.update(map({{"a", 2}}));
                                                                         }},
                                                                        {items, [&] { items.push(2); }},
                                                                        {items, [&] { items.put(1, 5); }},
                                                                        {items, [&] { items.put(3, {}); }},
                                                                        {items, [&] { items.put(5, "map"); }},
                                                                        {items, [&] { items.set("k", 1); }},
                                                                        {record, [&] { record.push(1); }},
                                                                        {record, [&] { record.clear(); }}};
  for (size_t i = 0; i < changes.size(); ++i) {
    const auto& [table, change] = changes[i];
    const uint64_t before = changes_of(table);
    for (const auto& entry : table.entries()) EXPECT_EQ(table.get(entry.key), entry.value);
    EXPECT_TRUE(table["missing"].is_nil() && table.at(9).is_nil());
    EXPECT_EQ(changes_of(table), before) << i;
    change();
    EXPECT_GT(changes_of(table), before) << i;
  }
  EXPECT_EQ(changes_of(Value(3)), 0u);
}

// A write through a field slot is the keyed write whatever happened to the table since the slot found its
// entry: the entry erased, moved by the closing of gaps or by an index, the table cleared or turned into a
// list, the key written back by another text, or another table.
// What may befall a map {first, state} between two uses of a field slot of "state".
const std::vector<std::pair<std::string, std::function<void(const Value&)>>>& table_changes() {
  static const std::vector<std::pair<std::string, std::function<void(const Value&)>>> changes = {
      {"nothing", [](const Value&) {}},
      {"another field", [](const Value& t) { t.set("other", 1); }},
      {"erased", [](const Value& t) { t.erase("state"); }},
      {"erased, written back", [](const Value& t) { t.erase("state"), t.set("state", "back"); }},
      {"moved by closing gaps",
       [](const Value& t) { t.erase("first"), t.set("gap", 1), t.erase("gap"), t.set("after", 2); }},
      {"indexed",
       [](const Value& t) {
         for (int i = 0; i < 100; ++i) t.set(to_text(i), i);
       }},
      {"cleared", [](const Value& t) { t.clear(); }},
      {"a list now", [](const Value& t) { t.clear(), t.push("state"), t.push("x"); }},
  };
  return changes;
}

TEST(ValueTest, AFieldSlotWritesWhatTheKeyedWriteWould) {
  const auto& changes = table_changes();
  for (const auto& [name, change] : changes) {
    const Value by_slot = map({{"first", 0}, {"state", "a"}}), by_key = map({{"first", 0}, {"state", "a"}});
    FieldSlot slot("state");
    slot.set(by_slot, "b");
    by_key.set("state", "b");
    change(by_slot), change(by_key);
    for (const Value& value : {Value("c"), Value("d"), Value(), Value("e")}) {
      const uint64_t before = changes_of(by_slot);
      slot.set(by_slot, value);
      by_key.set("state", value);
      EXPECT_EQ(show(by_slot), show(by_key)) << name;
      EXPECT_GT(changes_of(by_slot), before) << name;
    }
  }
  FieldSlot slot("state");
  const Value one = map({{"state", 1}}), other = map({{"x", 0}, {"state", 1}});
  slot.set(one, 2), slot.set(other, 3), slot.set(one, 4);
  EXPECT_EQ(show(list({one, other})), R"([{"state":4},{"state":3,"x":0}])");
}

// A stamp vouches only for the table it took, at the count it took: a change, another table (even one with
// the same count, or at the address of a dropped one) and anything that is not a table all count as changed.
TEST(ValueTest, AFieldSlotReadsWhatTheKeyedReadWould) {
  const auto& changes = table_changes();
  for (const auto& [name, change] : changes) {
    const Value table = map({{"first", 0}, {"state", "a"}});
    FieldSlot slot("state");
    EXPECT_EQ(slot.get(table), "a") << name;
    change(table);
    EXPECT_EQ(slot.get(table), table["state"]) << name;
    table.set("state", "again");
    EXPECT_EQ(slot.get(table), table["state"]) << name;
  }
  FieldSlot slot("state");
  const Value one = map({{"state", 1}}), other = map({{"x", 0}, {"state", 2}});
  EXPECT_EQ(show(list({slot.get(one), slot.get(other), slot.get(one)})), "[1,2,1]");
  EXPECT_TRUE(slot.get(Value("state")).is_nil() && slot.get(list({"state"})).is_nil());
}

TEST(ValueTest, AStampHoldsOnlyForItsTableAtItsCount) {
  TableStamp stamp;
  EXPECT_FALSE(stamp.unchanged(map()));  // Nothing taken yet.
  EXPECT_FALSE(stamp.unchanged(Value()));
  Value record = map({{"a", 1}});
  stamp.take(record);
  EXPECT_TRUE(stamp.unchanged(record));
  EXPECT_TRUE(stamp.unchanged(Value(record)));  // A copy of the handle is the same table.
  EXPECT_FALSE(stamp.unchanged(map({{"a", 1}})));
  record.set("a", 2);
  EXPECT_FALSE(stamp.unchanged(record));
  stamp.take(record);
  EXPECT_TRUE(stamp.unchanged(record));
  const void* held = record.identity();
  record = {};  // The stamp keeps the table alive, so no new table can take its place.
  const Value fresh = map({{"a", 2}});
  EXPECT_NE(fresh.identity(), held);
  EXPECT_FALSE(stamp.unchanged(fresh));
  for (const Value& other : {Value(), Value(3), Value("text"), list()}) {
    stamp.take(other);
    EXPECT_EQ(stamp.unchanged(other), other.is_table()) << other.type_name();
  }
  stamp = {};
  EXPECT_FALSE(stamp.unchanged(fresh));
}

// A cleared table is empty before the values it held are destroyed, and keeps what their destructors put in
// it, whether the values sat in the room its table was made with, in slots that outgrew it, or in a table
// that a decoder made.
TEST(ValueTest, AClearedTableIsEmptyBeforeItsValuesAreDestroyed) {
  struct Witness {
    WeakTable table;
    std::vector<size_t>* sizes;
    ~Witness() {
      const Value held = table.lock();
      sizes->push_back(held.size());
      held.set("late", sizes->size());
    }
  };
  const auto grown = [] {
    const Value record = map({{"first", 1}});
    for (int i = 0; i < 20; ++i) record.set(concat("k", i), i);
    return record;
  };
  for (const Value& table :
       {map({{"a", 1}, {"b", 2}}), list({1, 2}), grown(), json::decode(R"({"a":"x"})")}) {
    std::vector<size_t> sizes;
    auto witness = std::shared_ptr<Witness>(new Witness{WeakTable(table), &sizes});
    table.put(table.is_list() ? Value(3) : Value("cb"), Callback([witness] {}));
    witness.reset();
    table.clear();
    EXPECT_EQ(sizes, std::vector<size_t>{0});
    EXPECT_EQ(show(table), R"({"late":1})");
    table.clear();
    table.set("again", true);  // The room is given out again once its values are gone.
    EXPECT_EQ(show(table), R"({"again":true})");
  }
}

// A value dropped by clearing a table whose values sit in the room it was made with may clear that table
// again and write to it: what it writes is kept whole, as the room still holds values being dropped.
TEST(ValueTest, WhatADroppedValueWritesIntoATableClearedFromItsRoomIsKept) {
  struct Writer {
    WeakTable table;
    bool clears;
    const std::string* texts;
    ~Writer() {
      const Value held = table.lock();
      if (clears) held.clear();
      held.set("late", texts[0]);
      held.set("later", texts[1]);
    }
  };
  const std::string texts[] = {std::string(300, 'l'), std::string(300, 'm')};
  const auto with_room = [] {
    const Value record = map_with_room(2);
    record.set("first", 1);
    record.set("second", 2);
    return record;
  };
  for (const bool clears : {false, true}) {
    for (const Value& table : {map({{"first", 1}, {"second", 2}}), with_room(), list({1, 2}),
                               json::decode(R"({"first":"x","second":"y"})"), json::decode(R"(["x","y"])")}) {
      auto writer = std::shared_ptr<Writer>(new Writer{WeakTable(table), clears, texts});
      // In place of the first value, so that the room still holds values after it.
      table.put(table.is_list() ? Value(1) : Value("first"), Callback([writer] {}));
      writer.reset();
      table.clear();
      EXPECT_EQ(show(table), concat(R"({"late":")", texts[0], R"(","later":")", texts[1], R"("})")) << clears;
    }
  }
}

TEST(ValueTest, AnyDepthIsCopiedAndFreed) {
  Value deep = list();
  for (int i = 0; i < 50000; ++i) deep = list({deep});
  const WeakTable weak(deep.at(0));
  EXPECT_NE(deep_copy(deep).at(0), weak.lock());
  deep = {};
  EXPECT_TRUE(weak.lock().is_nil());
}

// Tables nested wide and deep are all freed, a shared one only with its last holder, in the order they were
// nested: each table's children, the last first, before the tables it was met beside.
TEST(ValueTest, EveryNestedTableIsFreedLastNestedFirst) {
  std::vector<int> dropped;
  struct Mark {
    std::vector<int>* dropped;
    int id;
    ~Mark() { dropped->push_back(id); }
  };
  const auto marked = [&dropped](int id) {
    auto mark = std::shared_ptr<Mark>(new Mark{&dropped, id});
    return list({Callback([mark] {})});
  };
  const Value shared = marked(100);
  for (const int width : {3, 8, 9, 20}) {
    SCOPED_TRACE(width);
    dropped.clear();
    Value root = list();
    for (int i = 0; i < width; ++i) root.push(list({marked(i), map({{"deeper", marked(10 * i + 1000)}})}));
    root.push(shared);
    root = {};
    std::vector<int> expected;
    for (int i = width - 1; i >= 0; --i) {
      expected.push_back(10 * i + 1000);
      expected.push_back(i);
    }
    EXPECT_EQ(dropped, expected);
    EXPECT_EQ(shared.size(), 1u);
  }
}

TEST(TablesTest, CyclesAndSharingSurviveEveryWalk) {
  const Value shared = map({{"n", 1}});
  const Value source = map({{"a", shared}, {"b", shared}});
  source.set("self", source);

  const Value copy = deep_copy(source);
  EXPECT_TRUE(copy["a"] == copy["b"] && copy["a"] != shared && copy["self"] == copy);
  EXPECT_TRUE(deep_equal(source, copy));
  copy["a"].set("n", 2);
  EXPECT_FALSE(deep_equal(source, copy));
  deep_merge(source, copy);
  EXPECT_EQ(shared["n"], 2);
  EXPECT_LT(table_tostring(source).size(), 500u);
  EXPECT_FALSE(mask_secrets(source).has("self"));

  source.clear();
  copy.clear();
}

TEST(TablesTest, MergesListsByPositionAndPrintsForLogs) {
  const Value target = parse(R"({"list":[1,{"a":1},3],"kept":true})");
  deep_merge(target, parse(R"({"list":[9,{"b":2}]})"));
  EXPECT_EQ(show(target), R"({"kept":true,"list":[9,{"a":1,"b":2},3]})");

  EXPECT_EQ(table_tostring(parse(R"({"a":{"b":"x"}})"), " => ", false),
            "{\n   [\"a\"] => {\n      [\"b\"] => \"x\"\n   }\n}");
  EXPECT_EQ(table_tojson(parse(R"({"a":[1]})")), "{\n   \"a\":[\n      \"1\"\n   ]\n}");
}

TEST(TextTest, NumbersBecomeTextAndBack) {
  const std::pair<Value, const char*> printed[] = {{6.0, "6"},         {6.48, "6.48"},
                                                   {0.1 + 0.2, "0.3"}, {1e15, "1000000000000000"},
                                                   {1e100, "1e+100"},  {INT64_MIN, "-9223372036854775808"}};
  for (const auto& [number, text] : printed) EXPECT_EQ(to_text(number), text);

  const std::pair<const char*, Value> parsed[] = {
      {" 12 ", 12}, {"-1.5e2", -150}, {".5", 0.5},
      {"+3", 3},    {"0x1F", 31},     {"9007199254740993", int64_t{9007199254740993}},
      {"", {}},     {"1e", {}},       {"1,5", {}},
      {"nan", {}},  {"--1", {}},      {"0x", {}}};
  for (const auto& [text, number] : parsed) EXPECT_EQ(to_number(text), number) << text;
}

// A decimal text reads as the C library's strtod reads it, to the last bit, however its digits are split.
TEST(TextTest, DecimalsReadAsTheCLibraryReadsThem) {
  const char* const decimals[] = {"16.25",
                                  "0.1",
                                  "0.3",
                                  "2.675",
                                  "1e22",
                                  "1e23",
                                  "1.5e-22",
                                  "1e-23",
                                  "123456789012345",
                                  "1234567890123456e-3",
                                  "999999999999999e22",
                                  "999999999999999e-22",
                                  "9007199254740993.0",
                                  "0.000000000000000000001",
                                  "00000000000000001.5",
                                  "4.9e-324",
                                  "1.7976931348623157e308",
                                  "1e309",
                                  "123.456e-2",
                                  "-0.0",
                                  "-12.5e1"};
  for (const char* const text : decimals) {
    const Value number = to_number(text);
    ASSERT_TRUE(number.is_number()) << text;
    const double expected = std::strtod(text, nullptr);
    EXPECT_EQ(number.number_or(0), expected) << text;
    EXPECT_EQ(std::signbit(number.number_or(0)), std::signbit(expected)) << text;
  }
}

// Flags, width and precision each reach the conversion once, for numbers given as numbers or as texts.
TEST(TextTest, StrictFormatsTakeFlagsWidthAndPrecision) {
  const std::tuple<const char*, Value, const char*> cases[] = {
      {"%.2f", 16.25, "16.25"},      {"%.2f", "16.255", "16.25"},
      {"%8.3f|", 2.5, "   2.500|"},  {"%-6d|", 42, "42    |"},
      {"%+.1e", 1234.5, "+1.2e+03"}, {"%05d", "7", "00007"},
      {"%#x", 255, "0xff"},          {"%.3d", 5, "005"},
      {"%-5s|", "ab", "ab   |"},     {"%.2s", "abc", "ab"},
      {"%d", 1200, "1200"},          {"%5.1f%%", 9.96, " 10.0%"}};
  for (const auto& [pattern, value, text] : cases) {
    const Value args[] = {value};
    EXPECT_EQ(format_strict(pattern, Args(args, 1)), text) << pattern;
  }
  // Without flags or width, as the C library writes them, for numbers and for numbers given as texts.
  for (const std::string kind :
       {"d", "i", "f", "e", "g", ".0f", ".2f", ".14f", ".0e", ".3e", ".0g", ".1g", ".2g", ".17g", ".99f"}) {
    for (const Value& given : {Value(0), Value(-0.0), Value(7), Value(-1200), Value(INT64_MIN), Value(16.25),
                               Value(0.125), Value(2.5), Value(-0.0001234), Value(1e21), Value(1e300),
                               Value(4.9e-324), Value(123456.789), Value(0.1 + 0.2), Value(999999.5)}) {
      for (const Value& arg : {given, Value(to_text(given))}) {
        const Value number = to_number(arg);
        const bool is_whole_kind = kind == "d" || kind == "i";
        if (is_whole_kind && !number.integer()) continue;
        char expected[600];
        if (is_whole_kind) {
          std::snprintf(expected, sizeof expected, "%lld", static_cast<long long>(*number.integer()));
        } else {
          std::snprintf(expected, sizeof expected, ("%" + kind).c_str(), number.number_or(0));
        }
        EXPECT_EQ(format_strict("<%" + kind + ">", Args(&arg, 1)), concat("<", expected, ">")) << kind;
      }
    }
  }
}

TEST(TextTest, FormatsAnyTextSafely) {
  EXPECT_EQ(format_text("%s: %d%% %n %s %", {1.5, 7.9}), "1.5: 7% %n %s %");
}

// An erased entry lets go of its value at once, and its node holds the next new key, not a key already held.
TEST(SpareNodeTest, AnErasedEntrysNodeHoldsTheNextNewKey) {
  using Tasks = TextKeyMap<std::shared_ptr<int>>;
  Tasks tasks;
  SpareNode<Tasks> spare;
  const auto first = std::make_shared<int>(1);
  const std::shared_ptr<int>* const room = &spare.assign(tasks, Value("a"), first)->second;
  spare.assign(tasks, Value("b"), std::make_shared<int>(2));
  spare.erase(tasks, tasks.find(std::string_view("a")));
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_FALSE(tasks.contains(std::string_view("a")));

  spare.assign(tasks, Value("b"), std::make_shared<int>(3));  // Held already: set in place.
  EXPECT_EQ(*tasks.find(std::string_view("b"))->second, 3);
  const auto reused = spare.insert_new(tasks, Value("c"), std::make_shared<int>(4));
  EXPECT_EQ(&reused->second, room);
  EXPECT_EQ(reused->first, "c");
  EXPECT_EQ(tasks.size(), 2u);
}

TEST(SecretsTest, SecretsAreEqualOnlyInEveryByteAndTheLength) {
  EXPECT_TRUE(same_secret("", ""));
  EXPECT_TRUE(same_secret("sig:0a1b", "sig:0a1b"));
  const std::string_view others[] = {"sig:0a1c", "Sig:0a1b", "sig:0a1", "sig:0a1b ", "", {"sig:\0a1b", 8}};
  for (const std::string_view other : others) EXPECT_FALSE(same_secret("sig:0a1b", other)) << other;
}

TEST(SecretsTest, MasksFieldsQueriesAndJsonText) {
  const Value record = map({{"Mivo-Token", "T"},
                            {"use_mivo_token", true},
                            {"cb", Callback([] {})},
                            {"user", map({{"ptoken", "T"}, {"uid", 7}})},
                            {"url", "https://h/?a=1&access_token=T&first=2"},
                            {"body", R"({"token": "T","uid":"7","ticket":{"a":"b"}})"}});
  EXPECT_EQ(
      show(mask_secrets(record)),
      R"({"Mivo-Token":"***","body":"{\"token\": \"***\",\"uid\":\"7\",\"ticket\":{\"a\":\"b\"}}",)"
      R"("url":"https://h/?a=1&access_token=***&first=2","use_mivo_token":true,"user":{"ptoken":"***","uid":7}})");
  EXPECT_EQ(record["user"]["ptoken"], "T");
}

}  // namespace
}  // namespace vuvodez::test
