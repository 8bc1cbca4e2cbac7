#include <set>

#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/guarded_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/once_copies.h"
#include "vuvodez/runtime/ring_queue.h"
#include "vuvodez/runtime/utf8.h"
#include "vuvodez/runtime/xor_cipher.h"

namespace vuvodez::test {
namespace {

struct Case {
  const char *function, *arguments, *result;
};

class ToolsTest : public SdkTestOn<Os::kAndroid> {
 public:
  void expect_results(std::string_view module, const std::string& group, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(show(call(module, group + c.function, Values::of(parse(c.arguments))).first()), c.result)
          << c.function << c.arguments;
    }
  }
};

TEST_F(ToolsTest, StringsAndUrls) {
  expect_results("vuvodez", "Utils.",
                 {
                     {"split_string", R"(["  a b  c "])", R"(["a","b","c"])"},
                     {"split_string", R"(["1.2,,3%4","%.,"])", R"(["1","2","3%4"])"},
                     {"start_with", R"(["abc",""])", "true"},
                     {"end_with", R"(["abc",""])", "false"},
                     {"end_with", R"(["abc"])", "false"},
                     {"trim_start", R"(["ab","abc"])", R"("ab")"},
                     {"trim_end", R"(["a//","/"])", R"("a/")"},
                     {"string_insert", R"(["abc","X",1])", R"("Xabc")"},
                     {"string_insert", R"(["abc","X",0])", R"("abcX")"},
                     {"string_insert", R"([null,"X",9])", R"("X")"},
                     {"url_append_params", R"(["h/p?a=1#f","k",2])", R"("h/p?a=1&k=2#f")"},
                     {"url_append_params", R"(["h/p#/a?x=1","k","v"])", R"("h/p?k=v#/a?x=1")"},
                     {"url_clipping", R"(["https://h/p/?q=1#x"])", R"("h/p/")"},
                     {"url_clipping", R"(["app://h#x"])", R"("app://h")"},
                     {"url_clipping", "[]", "null"},
                     {"trim", "[5]", "5"},
                     {"trim_chars", R"(["..a.b.","."])", R"("a.b")"},
                     {"table_size", "[[1,null,3]]", "2"},
                 });
}

TEST_F(ToolsTest, VersionsAndTables) {
  expect_results(
      "vuvodez_utils", "",
      {
          {"version_compare", R"(["v1.02","1.2.0"])", "0"},
          {"version_compare", R"(["1.0.10","1.0.9"])", "1"},
          {"version_compare", R"([null,"0"])", "-1"},
          {"version_compare", R"(["1.99999999999999999998","1.99999999999999999999"])", "-1"},
          {"merge_table", R"([{"a":{"x":1},"b":1},{"a":{"y":2},"b":"t"}])", R"({"a":{"x":1,"y":2},"b":"t"})"},
          {"compareTable", "[[1,[2]],[1,[2]]]", "true"},
          {"compareTable", "[1,1]", "false"},
          {"safe_get_array_item", "[[5,6],2]", "6"},
          {"safe_get_array_item", "[[5,null,7],3]", "null"},
          {"table_maxn", "[[5,null,7]]", "3"},
          {"is_text_empty", "[0]", "false"},
          {"log_util.table_tostring", R"([{"a":1}," = ",false])", R"("{\n   [\"a\"] = 1\n}")"},
          {"log_util.table_tojson", R"([{"a":[1,true]}])",
           R"("{\n   \"a\":[\n      \"1\"\n      \"true\"\n   ]\n}")"},
          {"log_util.table_tojson", "[{}]", R"("[\n]")"},
      });
  EXPECT_EQ(error_of([&] {
              call("vuvodez_utils", "merge_table", {map(), 1});
            }),
            "param new_table must be table type");

  const Value nested = parse(R"({"a":{},"b":{"c":[],"d":1}})");
  nested["b"].set("cycle", nested);
  call("vuvodez_utils", "replace_empty_table", {nested});
  nested["b"].erase("cycle");
  EXPECT_EQ(show(nested), R"({"b":{"d":1}})");
}

TEST_F(ToolsTest, EveryFailureCodeIsItsOwnAndNoHttpStatus) {
  constexpr int64_t kLargestHttpStatus = 599;
  const ExportTable& constants = *sdk().catalog().find("vuvodez_constants");
  std::set<int64_t> codes;
  size_t members = 0;
  for (const std::string& table : constants.variable_paths()) {
    for (const Value& code : constants.variable(table).items()) {
      if (!code.is_number()) continue;  // Feature names, and the sets of bit rates.
      ++members;
      codes.insert(code.integer_or(0));
      EXPECT_GT(code.integer_or(0), kLargestHttpStatus) << table;
    }
  }
  EXPECT_EQ(codes.size(), members);

  const Value gateway = constants.variable("QUARVEL_ERROR_CODE");
  std::set<int64_t> gateway_codes;
  for (const Value& code : gateway.items()) gateway_codes.insert(code.integer_or(0));
  EXPECT_EQ(gateway_codes.size(), 29u);
  EXPECT_EQ(*gateway_codes.begin(), 7000001);
  EXPECT_EQ(*gateway_codes.rbegin(), 7000029);
  EXPECT_EQ(constants.variable("AMR_NB_BIT_RATE").get(12200), true);
}

TEST(Utf8, ReplacesMalformedAndFourByteSequences) {
  EXPECT_EQ(verify_utf_char("aé中😀\x80z"), "aé中??z");
  EXPECT_EQ(verify_utf_char("\xc3xy\xe4\xb8"), "?y?");
  EXPECT_TRUE(is_valid_utf8_char("😀", 4));
  EXPECT_FALSE(is_valid_utf8_char("é", 3));
}

TEST(XorCipher, KeepsItsPositionAcrossCalls) {
  XORCipher cipher("\x01\x02\x03");
  const std::string head = cipher.encrypt("aa");
  EXPECT_EQ(head + cipher.decrypt("aa"), "`cb`");
  EXPECT_NE(error_of([] { XORCipher(""); }), "");
}

TEST_F(ToolsTest, ATableIsCopiedOnceWhileItsCopyIsInUse) {
  OnceCopies& copies = use<OnceCopies>();
  const Value shared = map({{"n", 1}});
  Value first = copies.deepcopy_only_once(list({shared, shared}));
  shared.set("n", 2);
  EXPECT_NE(first.at(0), shared);
  EXPECT_EQ(first.at(0), first.at(1));
  EXPECT_EQ(copies.deepcopy_only_once(shared), first.at(0));

  first = Value();
  const Value second = copies.deepcopy_only_once(shared);
  EXPECT_EQ(second["n"], 2);
  copies.reset_deepcopy_only_once_record();
  EXPECT_NE(copies.deepcopy_only_once(shared), second);
}

TEST_F(ToolsTest, OnlyTheOutermostWrappedCallIsGuardedAndTimed) {
  use<Log>().open_log(true);
  const Value module = map();
  const Callback broken = [&] {
    world().clock().pass(20ms);
    fail("broken");
  };
  module.update(map({{"broken", broken}, {"_private", broken}, {"pair", Callback([] {
                                                                  return Values{1, 2};
                                                                })}}));
  module.set("outer", Callback([&] {
               module["broken"].callback()();
               return "survived";
             }));
  use<GuardedCalls>().do_export_wrapping(module);

  const Value failure = module["outer"].callback()().first();
  EXPECT_EQ(failure["code"], VUVODEZ_ERROR_CODES::SCRIPT_ERROR);
  EXPECT_EQ(failure["message"], "sdk_inner_error");
  EXPECT_EQ(logged("exe method spend too long, spend time=20 ms"), 1);
  EXPECT_EQ(show(module["pair"].callback()()), "[1]");
  EXPECT_EQ(module["_private"], Value(broken));
}

TEST_F(ToolsTest, ARingQueueWrapsReplacesAndRefuses) {
  RingQueue<int> queue(3);
  const Spy refused;
  for (const int element : {10, 20, 30, 40}) queue.enqueue(element, refused);
  EXPECT_EQ(show(refused.only()), R"([-1,"the queue is full"])");
  EXPECT_EQ(queue.dequeue(), 10);

  const auto same_tens = [](int held, int element) { return held / 10 == element / 10; };
  for (const int element : {31, 50, 60}) queue.replace(element, same_tens);
  std::vector<int> visited;
  queue.traverse(sdk(), [&](int element) {
    visited.push_back(element);
    require(element != 31, "odd one");
  });
  EXPECT_EQ(visited, (std::vector<int>{20, 31, 50}));
  EXPECT_EQ(logged(" succ >> false, msg >> odd one"), 1);
  queue.clear();
  EXPECT_FALSE(queue.dequeue());
}

}  // namespace
}  // namespace vuvodez::test
