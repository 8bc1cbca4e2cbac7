// What a newcomer meets at the console: every line of standard output is UTF-8 JSON, a call that gets no
// answer says why on standard error, and --list names everything that a call can give.
#include "sandbox/console/console.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox/base64.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

// One console that takes its lines in batches, so that a batch may use what an earlier one printed.
class ConsoleRun {
 public:
  explicit ConsoleRun(Os os = Os::kAndroid, bool verbose = false)
      : console_({.host = {.os = os}, .verbose = verbose}, output_, errors_) {}

  // The lines printed on standard output for these input lines.
  std::vector<std::string> run(std::string_view lines) {
    std::istringstream input{std::string(lines)};
    console_.run(input);
    std::vector<std::string> printed = split(std::exchange(output_, {}).str(), '\n');
    std::erase(printed, "");
    return printed;
  }
  std::string errors() const { return errors_.str(); }
  Console& console() { return console_; }
  std::string listing() {
    console_.list_exports();
    return std::exchange(output_, {}).str();
  }

 private:
  std::ostringstream output_;
  std::ostringstream errors_;
  Console console_;
};

// The message of a callback, by its id.
Value callback_of(const std::vector<std::string>& lines, const Value& id) {
  for (const std::string& line : lines) {
    const Value message = parse(line);
    if (message["type"] == "callback" && message["_func_id"] == id) return message;
  }
  return {};
}

// Texts that are not UTF-8 keep their bytes in base64; line breaks other than "\n" are escaped.
TEST(ConsoleTest, PrintsEveryTextAsUtf8JsonOnOneLine) {
  struct Case {
    const char* name;
    std::string_view bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"ascii", "a", R"("a")"},
      {"two_bytes", "\xC3\xA9", "\"\xC3\xA9\""},
      {"four_bytes", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"last_code_point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"next_line", "a\xC2\x85z", R"("a\u0085z")"},
      {"line_and_paragraph_separators", "\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"lone_continuation", "\x80", R"({"$base64":"gA=="})"},
      {"overlong", "\xC0\xAF", R"({"$base64":"wK8="})"},
      {"overlong_of_three", "\xE0\x80\xAF", R"({"$base64":"4ICv"})"},
      {"surrogate", "\xED\xA0\x80", R"({"$base64":"7aCA"})"},
      {"beyond_last_code_point", "\xF4\x90\x80\x80", R"({"$base64":"9JCAgA=="})"},
      {"cut_short", "\xE2\x82", R"({"$base64":"4oI="})"},
      {"five_bytes", "\xF8\x88\x80\x80\x80", R"({"$base64":"+IiAgIA="})"},
  };
  std::string fields, shown;
  for (const Case& c : cases) {
    concat_to(fields, '"', c.name, R"(":")", c.bytes, R"(",)");
    concat_to(shown, '"', c.name, R"(":)", c.shown, ',');
  }
  const std::string call = concat(R"({"module":"native.utils.Utils","function":"merge_tables","params":[{)",
                                  fields, "\"\xFF\":\"key\"}]}");

  for (const Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
    ConsoleRun console(os);
    EXPECT_EQ(console.run(call),
              std::vector<std::string>{concat(R"({"module":"native.utils.Utils","function":"merge_tables",)",
                                              R"("params":[{)", shown, R"("$base64:/w==":"key"}],)",
                                              R"("_func_id":"","type":"return"})")})
        << name_of(os);
  }
}

// Keys and one-key maps that would read as the forms of bytes get one "$" more, so that no entry is lost and
// bytes are told apart from texts that look like them. A text key that JSON would write as an integer key of
// its map is shown as bytes.
TEST(ConsoleTest, EscapesWhatWouldReadAsTheFormsOfBytes) {
  const std::string call =
      "{\"module\":\"native.utils.Utils\",\"function\":\"merge_tables\",\"params\":[{\"\xFF\":1,"
      R"("$base64:/w==":2,"$$base64:/w==":3,"$base64":4,"$$base64":5,"$":6,"base64":7,"$base64x":8,)"
      "\"text\":\"\xFF\",\"map\":{\"$base64\":\"/w==\"},\"value\":\"$base64:/w==\"}]}";
  const std::string shown =
      R"({"module":"native.utils.Utils","function":"merge_tables","params":[{"$base64:/w==":1,)"
      R"("$$base64:/w==":2,"$$$base64:/w==":3,"$$base64":4,"$$$base64":5,"$":6,"base64":7,"$base64x":8,)"
      R"("text":{"$base64":"/w=="},"map":{"$$base64":"/w=="},"value":"$base64:/w=="}],)"
      R"("_func_id":"","type":"return"})";
  // JSON writes an integer key as a text: a text key of the same spelling beside it is shown as bytes.
  const std::string beside_integer_keys =
      R"({"module":"native.utils.Utils","function":"merge_tables","params":[["x","y"],{"1":"a","-1":"b","01":"c"}]})";
  const std::string shown_beside_integer_keys =
      R"({"module":"native.utils.Utils","function":"merge_tables","params":[{"1":"x","2":"y",)"
      R"("$base64:MQ==":"a","-1":"b","01":"c"}],"_func_id":"","type":"return"})";
  for (const Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
    ConsoleRun console(os);
    EXPECT_EQ(console.run(concat(call, '\n', beside_integer_keys)),
              (std::vector<std::string>{shown, shown_beside_integer_keys}))
        << name_of(os);
  }
}

// Every line on standard error starts with the console's name and the line's number, and says what was wrong.
TEST(ConsoleTest, TellsInWordsWhyALineIsNotRead) {
  const std::string deep_list = concat(std::string(201, '['), std::string(201, ']'));
  const std::string deep_map =
      concat(replace_all(std::string(201, '{'), "{", R"({"a":)"), "1", std::string(201, '}'));
  const std::string zero(1, '\0');
  const std::string lines[] = {"\xEF\xBB\xBF{\"module\":\"vuvodez_topic\",\"variable\":\"age\"}",
                               "\xEF\xBB\xBF{\"module\":\"vuvodez_topic\",\"variable\":\"age\"}",
                               "[]",
                               "42",
                               "null",
                               R"("wait")",
                               "nonsense",
                               deep_list,
                               deep_map,
                               zero,
                               concat(R"({"module":"vuvodez_topic)", zero, R"(","variable":"age"})"),
                               R"({"module":"vuvodez_topic","variable":"age","wait":1})",
                               R"({"event":"no_such_event","wait":1})",
                               R"({"event":"no_such_event","args":{"a":1}})",
                               R"({"module":"vuvodez_topic","variable":"age"})"};
  std::string input;
  for (const std::string& line : lines) concat_to(input, line, '\n');

  const auto two_forms = [](int line) {
    return concat(
        "vuvodez-console: line ", line,
        R"(: the line holds more than one of "module", "event" and "wait"; each is a line of its own)", '\n');
  };

  ConsoleRun console;
  const std::string age = R"({"module":"vuvodez_topic","variable":"age","value":{"INITED":"age_inited"}})";
  EXPECT_EQ(console.run(input), (std::vector<std::string>{age, age}));
  EXPECT_EQ(
      console.errors(),
      concat("vuvodez-console: line 2: the line begins with a byte-order mark, which only the first line "
             "of the input may carry\n",
             "vuvodez-console: line 3: the line is a list, not a JSON object\n",
             "vuvodez-console: line 4: the line is a number, not a JSON object\n",
             "vuvodez-console: line 5: the line is null, not a JSON object\n",
             "vuvodez-console: line 6: the line is a text, not a JSON object\n",
             "vuvodez-console: line 7: the line is not JSON: Invalid value. At byte 1\n",
             "vuvodez-console: line 8: the line is not JSON: Nested deeper than 200 tables. At byte 201\n",
             "vuvodez-console: line 9: the line is not JSON: Nested deeper than 200 tables. At byte 1001\n",
             "vuvodez-console: line 10: the line is not JSON: it holds a zero byte at byte 0\n",
             "vuvodez-console: line 11: the line is not JSON: it holds a zero byte at byte 24\n",
             two_forms(12), two_forms(13), "vuvodez-console: line 14: \"args\" must be a list\n"));
}

// A wait longer than a day would take hours to play, or pass the end of the clock: it is refused, and the
// console goes on.
TEST(ConsoleTest, RefusesWaitsItCannotHonour) {
  ConsoleRun console;
  EXPECT_EQ(
      console.run(R"({"wait":1e300}
{"wait":1e9}
{"wait":86400.5}
{"wait":"1"}
{"wait":-1}
{"wait":86400}
{"module":"vuvodez","function":"Timer.once","params":[1,{"_func_id":"t"}]}
{"wait":1})"),
      (std::vector<std::string>{
          R"({"module":"vuvodez","function":"Timer.once","params":[],"_func_id":"","type":"return"})",
          R"({"module":"vuvodez","function":"Timer.once","_func_id":"t","params":[],"type":"callback"})"}));
  const std::string too_long = R"(" may be at most 86400 seconds, a day)";
  const std::string not_seconds = R"(" must be a number of seconds, 0 or more)";
  EXPECT_EQ(console.errors(), concat(R"(vuvodez-console: line 1: "wait)", too_long, '\n',     //
                                     R"(vuvodez-console: line 2: "wait)", too_long, '\n',     //
                                     R"(vuvodez-console: line 3: "wait)", too_long, '\n',     //
                                     R"(vuvodez-console: line 4: "wait)", not_seconds, '\n',  //
                                     R"(vuvodez-console: line 5: "wait)", not_seconds, '\n'));
}

// Results that nest too deep for JSON once unpacked are printed packed, as the bridge sent them; a message
// that is too deep even so is told on standard error.
TEST(ConsoleTest, PrintsResultsTooDeepToUnpackAsSent) {
  constexpr int kDepth = 197;  // The deepest that a call line may carry inside `data`.
  const auto nested = [](int depth, std::string_view inside) {
    return concat(std::string(depth, '['), inside, std::string(depth, ']'));
  };
  ConsoleRun console;
  const std::vector<std::string> printed =
      console.run(concat(R"({"module":"native.utils.Utils","function":"notify_resp","params":[1,"m",{"a":)",
                         nested(kDepth, ""), "}]}"));
  ASSERT_EQ(printed.size(), 1u) << console.errors();
  const Value message = parse(printed[0]);
  EXPECT_EQ(message["function"], "notify_resp");
  Value level = message_pack::decode(base64_decode(message["params"].text()).value_or("")).at(0)["data"]["a"];
  int depth = 0;
  for (; level.is_table() && depth <= kDepth; level = level.at(0)) ++depth;
  EXPECT_EQ(depth, kDepth) << printed[0].substr(0, 200);
  EXPECT_EQ(console.errors(), "");

  // A text that is not UTF-8 takes one level more to show, beyond what JSON goes.
  EXPECT_EQ(console.run(concat(R"({"module":"native.utils.Utils","function":"notify_resp","_func_id":)",
                               nested(kDepth + 2, "\"\xFF\""), "}")),
            std::vector<std::string>{});
  EXPECT_EQ(console.errors(),
            "vuvodez-console: line 1: a message of native.utils.Utils.notify_resp cannot be printed\n");
}

// The README's session, then a login: the auth listener's secret is bytes.
TEST(ConsoleTest, ShowsTheLoginSecretInBase64) {
  for (const Os os : {Os::kAndroid, Os::kIos, Os::kWindows}) {
    ConsoleRun console(os);
    const std::vector<std::string> acquired = console.run(
        R"({"module":"vuvodez_init","function":"config"}
{"module":"vuvodez_init","function":"quarvel","params":[{},{"acquire_listener":{"_func_id":1},"auth_listener":{"_func_id":2}}]}
{"module":"vuvodez_init","function":"init"}
{"wait":1}
{"module":"vuvodez_quarvel","function":"acquire_token","params":["guest"]}
{"wait":1})");
    const Value token = callback_of(acquired, 1)["params"].at(1);
    ASSERT_TRUE(token.is_text()) << name_of(os);

    const std::vector<std::string> logged_in =
        console.run(concat(R"({"module":"vuvodez_quarvel","function":"login_with_token","params":["s1",)",
                           show(token), "]}\n", R"({"wait":1})"));
    const auto line = std::find_if(logged_in.begin(), logged_in.end(),
                                   [](const std::string& l) { return contains_text(l, R"("_func_id":2)"); });
    ASSERT_NE(line, logged_in.end()) << name_of(os) << console.errors();
    EXPECT_TRUE(std::all_of(line->begin(), line->end(), [](char c) { return c > 0 && c < 0x7F; })) << *line;
    const Value secret = parse(*line)["params"].at(2);
    ASSERT_EQ(secret.size(), 1u) << *line;
    EXPECT_FALSE(base64_decode(secret["$base64"].text()).value_or("").empty()) << *line;
  }
}

TEST(ConsoleTest, TellsWhyEachCallGotNoAnswer) {
  struct Case {
    const char* call;
    const char* told;
  };
  const Case cases[] = {
      {R"({"module":"no_such_module","function":"f"})",
       "no_such_module.f failed: unknown module no_such_module"},
      {R"({"module":"vuvodez_vesk.vuvodez_nope","variable":"v"})",
       "vuvodez_vesk.vuvodez_nope.v failed: unknown module vuvodez_vesk.vuvodez_nope"},
      {R"({"module":5,"function":"f"})", "5.f failed: the call names no module"},
      {R"({"module":"","function":"f"})", ".f failed: the call names no module"},
      {R"({"module":"vuvodez_topic","function":"no_such_function"})",
       "vuvodez_topic.no_such_function failed: no such function"},
      {R"({"module":"vuvodez_topic","function":["f"]})",
       R"(vuvodez_topic.["f"] failed: the function is not named by a text)"},
      {R"({"module":"vuvodez_quarvel","function":"set_player_info","params":[{"server_id":"1","player_id":"2"}]})",
       "vuvodez_quarvel.set_player_info failed: player_name can not be nil"},
      {R"({"module":"vuvodez","function":"Timer.once","params":["soon",{"_func_id":1}]})",
       "vuvodez.Timer.once failed: bad argument #1 (number expected, got string)"},
      {R"({"module":"native.utils.Utils","function":"merge_tables","params":"x"})",
       "native.utils.Utils.merge_tables failed: params is not a list"},
      {R"({"module":"vuvodez_topic","variable":"no_such_variable"})",
       "vuvodez_topic.no_such_variable failed: no such variable"},
      {R"({"module":"vuvodez_topic","variable":"age.INITED"})",
       "vuvodez_topic.age.INITED failed: a variable is one name, not a path"},
      {R"({"module":"vuvodez_voice","variable":"auto_join_channel"})",
       "vuvodez_voice.auto_join_channel failed: its value is false, which gets no answer"},
      {R"({"module":"vuvodez_bridge_adapter","variable":"output"})",
       "vuvodez_bridge_adapter.output failed: it has no value, which gets no answer"},
      {R"({"module":"vuvodez_topic","function":"one\nline"})",
       R"(vuvodez_topic.one\x0aline failed: no such function)"},
      {"{\"module\":\"no_\xFF\xE2\x82_module\",\"function\":\"\xC3\xA9\"}",
       "no_\\xff\\xe2\\x82_module.\xC3\xA9 failed: unknown module no_\\xff\\xe2\\x82_module"},
  };
  std::string calls, told;
  int line = 0;
  for (const Case& c : cases) {
    concat_to(calls, c.call, '\n');
    concat_to(told, "vuvodez-console: line ", ++line, ": ", c.told, '\n');
  }
  const std::string answered =
      R"({"module":"vuvodez_topic","variable":"age","value":{"INITED":"age_inited"}})";

  // Each system's host installs its own loader, which looks for module files in its own places.
  for (const auto& [os, verbose] :
       {std::pair{Os::kAndroid, false}, {Os::kIos, false}, {Os::kWindows, false}, {Os::kAndroid, true}}) {
    ConsoleRun console(os, verbose);
    EXPECT_EQ(console.run(concat(calls, R"({"module":"vuvodez_topic","variable":"age"})")),
              std::vector<std::string>{answered});
    if (!verbose) {
      // On Windows the console itself sets the output hook, to a function.
      const std::string on_windows = replace_all(told, "output failed: it has no value, which gets no answer",
                                                 "output failed: its value cannot be written as JSON");
      EXPECT_EQ(console.errors(), os == Os::kWindows ? on_windows : told) << name_of(os);
      continue;
    }
    for (const std::string& line : split(told, '\n'))
      EXPECT_TRUE(contains_text(console.errors(), line)) << line;
  }
}

// The lines of one name in the listing, without the name.
std::set<std::string> members_of(const std::string& listing, const std::string& name) {
  std::set<std::string> members;
  for (const std::string& line : split(listing, '\n')) {
    if (line.starts_with(name + ' ')) members.insert(line.substr(name.size() + 1));
  }
  return members;
}

TEST(ConsoleTest, ListsAliasesAndVariablesThatAnswer) {
  ConsoleRun console;
  const std::string listing = console.listing();
  for (const auto& [alias, name] : {std::pair{"vuvodez_voice", "chat.voice.vuvodez_voice"},
                                    {"vuvodez_block", "block.vuvodez_block"},
                                    {"apm.log", "apm.log.init"}}) {
    EXPECT_FALSE(members_of(listing, name).empty()) << name;
    EXPECT_EQ(members_of(listing, alias), members_of(listing, name)) << alias;
  }
  EXPECT_TRUE(contains_text(listing, "\nvuvodez_constants variable QUARVEL_ERROR_CODE\n"));
  EXPECT_TRUE(contains_text(listing, "\nvuvodez HTTP.add_cert\n"));
  EXPECT_FALSE(contains_text(listing, "\nvuvodez variable HTTP\n"));

  // Every variable listed reads as one, or holds a value that gets no answer for now; a value that holds
  // functions is listed by its functions, which a call reaches through it.
  std::string reads;
  size_t variables = 0;
  for (const std::string& line : split(listing, '\n')) {
    const std::vector<std::string> words = split(line, ' ');
    if (words.size() != 3 || words[1] != "variable") continue;
    concat_to(reads, R"({"module":")", words[0], R"(","variable":")", words[2], "\"}\n");
    ++variables;
  }
  const size_t answered = console.run(reads).size();
  size_t unanswered = 0;
  for (const std::string& line : split(console.errors(), '\n')) {
    if (line.empty()) continue;
    ++unanswered;
    EXPECT_TRUE(line.ends_with(" failed: its value is false, which gets no answer") ||
                line.ends_with(" failed: it has no value, which gets no answer"))
        << line;
  }
  EXPECT_EQ(answered + unanswered, variables);
  EXPECT_LT(unanswered, answered);
  EXPECT_FALSE(contains_text(listing, "\nvuvodez_config_center variable NAMESPACE_INFOS\n"));
  EXPECT_TRUE(contains_text(listing, "\nvuvodez_config_center NAMESPACE_INFOS.get\n"));
  EXPECT_EQ(console.run(R"({"module":"vuvodez_config_center","function":"NAMESPACE_INFOS.get"})"),
            std::vector<std::string>{R"({"module":"vuvodez_config_center","function":"NAMESPACE_INFOS.get",)"
                                     R"("params":[],"_func_id":"","type":"return"})"});
}

}  // namespace
}  // namespace vuvodez::test
