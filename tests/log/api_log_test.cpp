/*
 * Checks the log lines that API calls, callbacks, user events and RPC messages produce, and the
 * helpers that prepare lists and headers for them. The fixture sends an operation through the
 * named log manager and reads back the last line that reached the host, so gate, level and mask
 * are tested together.
 */
#include "vuvodez/log/api_log.h"

#include "sandbox/host/log_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

class ApiLogTest : public SdkTestOn<Os::kWindows> {
 protected:
  // What the host is handed for one operation.
  std::string written_by(std::string_view operation, const Value& arguments) {
    LogService& logger = host().service<LogService>();
    Values args{"a=x", "chat#rpc"};
    // The items of the list follow the two fixed arguments as separate arguments.
    args.append(Values::of(arguments));
    sdk();  // The start of the app writes lines of its own.
    logger.forget_lines();
    call("vuvodez_log_mgr", operation, args);
    // An empty text stands for "nothing was written", which the gate test relies on.
    return logger.lines().empty() ? "" : logger.lines().back().text;
  }
};

TEST_F(ApiLogTest, RecordsHaveTheirTypeLevelAndDefaults) {
  use<Log>().open_log(true);
  const struct {
    const char *operation, *arguments;
    std::vector<const char*> texts;
  } cases[] = {
      {"call_api",
       R"(["send","high",{"params":{"to":"bob"}}])",
       {"[info]", "\na=x\n", "call_api", "send", "bob"}},
      {"call_api_sync_return", R"(["send"])", {"[debug]", "api_cb", "sync"}},
      {"call_api_async_callback", R"(["send","other"])", {"[debug]", "async", "_cb_miss"}},
      {"info", R"(["opened"])", {"[info]", "user_event", "opened", "action_type"}},
      {"warn", "[]", {"[warn]", "warn_msg", "params"}},
      {"error", "[]", {"[error]", "err_code", "nil"}},
      {"rpc_send", R"(["low",{"content_body":{"cmd":"ping"}}])", {"rpc_req", "req_data", "ping"}},
      {"rpc_receive", R"(["high",5])", {"[info]", "rpc_resp", "cmd", "resp_data"}},
  };
  for (const auto& c : cases) {
    const std::string line = written_by(c.operation, parse(c.arguments));
    for (const char* text : c.texts) EXPECT_TRUE(contains_text(line, text)) << text << " in " << line;
  }
}

TEST_F(ApiLogTest, TheGateAndTheMaskApply) {
  const Value arguments = parse(R"(["login","high",{"params":{"token":"hush"}}])");
  // The log starts closed, so even a high-priority call leaves no line.
  EXPECT_EQ(written_by("call_api", arguments), "");

  use<Log>().open_log(true);
  use<Log>().set_log_level(static_cast<int>(LogLevel::kInfo));
  // At level info a call without a priority is held back, while the same operation marked "high"
  // passes.
  EXPECT_EQ(written_by("call_api", list({"login"})), "");
  const std::string line = written_by("call_api", arguments);
  EXPECT_TRUE(contains_text(line, "login") && !contains_text(line, "hush")) << line;
}

TEST_F(ApiLogTest, PreparesSectionsAndHeaders) {
  const Value items = parse("[{},{},{}]");
  EXPECT_EQ(show(ApiLog::list_by_section(items, 2)),
            R"([[{"log_orig_index":1},{"log_orig_index":2}],[{"log_orig_index":3}]])");
  // The index counts from 1 across sections and is written into the caller's own items: the third
  // item has 3, though it is first in its section.
  EXPECT_EQ(items.at(2)["log_orig_index"], 3);
  EXPECT_THROW(ApiLog::list_by_section(items, 0), Error);
  EXPECT_EQ(ApiLog::encode_header(parse(R"({"b":2,"a":"x","c":false})")), "a=x b=2 c=false");
}

}  // namespace
}  // namespace vuvodez::test
