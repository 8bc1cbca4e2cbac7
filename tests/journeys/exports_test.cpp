// Every export, called by a native game with arguments that are missing or of the wrong kind, before and
// after a login: each call ends in an answer or in a logged error, and nothing escapes the frame loop. Values
// that JSON cannot carry are refused at the call or fail their operation; none reaches the frame loop's last
// guard.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "sandbox/host/bridge_service.h"
#include "sandbox/host/log_service.h"
#include "sandbox/host/permission_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/bridge.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kCallFailed = "调用函数失败";
// What the hosts say of parameters that are no JSON record, which the SDK must never send.
constexpr std::string_view kNotJson[] = {"not a JSON record", "the JSON text of a record is expected"};

// Counts a complaint of the host, which must not be of parameters that are no JSON record.
void heard_complaint(std::set<std::string>& complaints, const std::string& complaint) {
  for (const std::string_view refusal : kNotJson) {
    if (complaint.find(refusal) != std::string::npos) ADD_FAILURE() << complaint;
  }
  complaints.insert(complaint);
}
// What the frame loop logs of a handler that threw.
constexpr std::string_view kEscaped = "the handler of ";
constexpr size_t kArgumentPlaces = 5;
constexpr size_t kUnwritableSets = 6 + 2 * kArgumentPlaces;

// What a careless game passes: nothing, gaps, and every kind where another is expected.
const char* const kArgumentSets[] = {
    "[]",
    "[null,null,null,null,null]",
    "[0,-1,1e300,0.5,7]",
    R"(["","x","../..","%zz",""])",
    R"([true,false,[],{},{"a":{"b":[]}}])",
    R"([{"_func_id":"c"},{"_func_id":"c"},{"_func_id":"c"},{"_func_id":"c"},{"_func_id":"c"}])",
};

// A table that holds itself is never freed, nor what the SDK stores in a copy of it.
struct LeaksOfCyclesAllowed {
#ifdef __SANITIZE_ADDRESS__
  LeaksOfCyclesAllowed() { __lsan_disable(); }
  ~LeaksOfCyclesAllowed() { __lsan_enable(); }
#endif
};

// A relative path that the game gives a file function, or that the SDK makes of a value such as NaN, lands in
// the working directory: during a walk that is the host's own data folder.
struct InDataDir {
  explicit InDataDir(const std::filesystem::path& data_dir) { std::filesystem::current_path(data_dir); }
  ~InDataDir() { std::filesystem::current_path(back); }
  std::filesystem::path back = std::filesystem::current_path();
};

class ExportsWalk : public Fixture {
 protected:
  explicit ExportsWalk(Os os) : Fixture(os) {}
  ~ExportsWalk() override {
    for (const std::string& complaint : complaints_) std::cout << "  the host refused: " << complaint << '\n';
  }

  BridgeService& bridge() { return host().service<BridgeService>(); }

  std::set<std::string> complaints_;

  // The function paths of every module that the catalog lists. A module that cannot load is called once by a
  // made-up name, which must be refused in the log too.
  std::vector<std::pair<std::string, std::string>> every_export() {
    std::vector<std::pair<std::string, std::string>> exports;
    // VUVODEZ_EXPORTS_OF=vendors.,push walks only the modules whose names begin so.
    const char* only = std::getenv("VUVODEZ_EXPORTS_OF");
    const std::vector<std::string> prefixes = only ? split(only, ',') : std::vector<std::string>{""};
    for (const std::string& name : sdk().catalog().names()) {
      if (std::none_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return name.starts_with(p); }))
        continue;
      const ExportTable* table = nullptr;
      try {
        table = sdk().catalog().find(name);
      } catch (const std::exception&) {
      }
      if (!table) {
        exports.emplace_back(name, "load");
        continue;
      }
      for (const std::string& path : table->function_paths()) exports.emplace_back(name, path);
    }
    return exports;
  }

  // Brings the app up, and on Windows hears the bridge as the game does.
  void start_with(const std::function<void()>& start) {
    start();
    if (os() == Os::kWindows)
      use<Bridge>().output = [this](const std::string& text) { bridge().receive(text); };
  }

  // Calls each export with each set of arguments through the host bridge. The host's complaints of
  // arguments that the game got wrong and the SDK passed on are shown, not counted: a strict host refuses
  // them. Parameters that are no JSON record are the exception: the SDK never sends them.
  void walk(const std::function<void()>& start) {
    const InDataDir in_data_dir(host().options().data_dir);
    start_with(start);
    const auto exports = every_export();
    ASSERT_GT(exports.size(), std::getenv("VUVODEZ_EXPORTS_OF") ? 0u : 100u);
    int id = 0;
    for (const auto& [module, path] : exports) {
      for (const char* arguments : kArgumentSets) {
        SCOPED_TRACE(concat(module, ' ', path, ' ', arguments));
        const std::string call_id = concat("call-", ++id);
        host().service<LogService>().forget_lines();
        try {
          bridge().send(map(
              {{"module", module}, {"function", path}, {"params", parse(arguments)}, {"_func_id", call_id}}));
          settle();
        } catch (const std::exception& error) {
          ADD_FAILURE() << "escaped the frame loop: " << error.what();
          game().restart();
          start_with(start);
        }
        bool is_answered = false;
        for (const Value& message : bridge().take_messages()) {
          is_answered |= message["type"] == "return" && message["_func_id"] == call_id;
        }
        const bool is_refused = logged(kCallFailed) + logged("bridge module not loaded") > 0;
        EXPECT_TRUE(is_answered != is_refused) << "answered: " << is_answered << ", refused: " << is_refused;
        for (const std::string& complaint : host().take_complaints()) heard_complaint(complaints_, complaint);
        // A call may have ended the app.
        if (!device().is_running()) {
          game().restart();
          start_with(start);
        }
      }
    }
    wait(10min);
  }

  // Looks at what was logged since it last looked.
  void expect_nothing_escaped() {
    for (const auto& line : host().service<LogService>().lines()) {
      if (line.text.find(kEscaped) != std::string::npos) ADD_FAILURE() << line.text;
    }
    host().service<LogService>().forget_lines();
  }

  // What only a game in the same process can pass: callbacks, numbers without a JSON form, and tables that
  // hold themselves, in every place.
  static std::vector<Values> unwritable_argument_sets(const Value& cycle, const Value& looped_list) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    std::vector<Values> sets;
    for (const Value& odd :
         {Value(Callback([] {})), Value(nan), Value(inf), Value(-inf), cycle, looped_list}) {
      sets.push_back({odd, odd, odd, odd, odd});
    }
    // One such value in one place, callbacks in the others, so that a call whose callback is taken goes on
    // with the value to where it is sent.
    const Value answer = Callback([] {});
    for (const Value& odd : {Value(nan), cycle}) {
      for (size_t place = 0; place < kArgumentPlaces; ++place) {
        Values set;
        for (size_t i = 0; i < kArgumentPlaces; ++i) set.push(i == place ? odd : answer);
        sets.push_back(std::move(set));
      }
    }
    return sets;
  }

  // Calls each export in the process with each such set, then waits out every timer. A call may refuse
  // with an argument error; nothing may throw inside `tick`. What the SDK keeps of a set with a cycle is not
  // counted as leaked.
  void walk_unwritable(const std::function<void()>& start, size_t only_set) {
    const InDataDir in_data_dir(host().options().data_dir);
    start();
    const Value cycle = map(), looped_list = list();
    cycle.set("self", cycle);
    looped_list.push(looped_list);
    const std::vector<Values> sets = unwritable_argument_sets(cycle, looped_list);
    const auto exports = every_export();
    std::optional<LeaksOfCyclesAllowed> allowed;
    host().service<LogService>().forget_lines();
    for (size_t set = only_set; set == only_set && set < sets.size(); ++set) {
      if (std::any_of(sets[set].begin(), sets[set].end(), [](const Value& v) { return v.is_table(); }) &&
          !allowed)
        allowed.emplace();
      // The timers of a module's calls run out together, which keeps the walk short.
      for (size_t first = 0; first < exports.size();) {
        const std::string& module = exports[first].first;
        SCOPED_TRACE(concat(module, " with argument set ", set));
        size_t next = first;
        for (; next < exports.size() && exports[next].first == module; ++next) {
          if (exports[next].second == "load") continue;
          SCOPED_TRACE(exports[next].second);
          try {
            call(module, exports[next].second, sets[set]);
          } catch (const Error&) {
          }
        }
        first = next;
        try {
          wait(1s);
        } catch (const std::exception& error) {
          ADD_FAILURE() << "escaped the frame loop: " << error.what();
        }
        expect_nothing_escaped();
        for (const std::string& complaint : host().take_complaints()) heard_complaint(complaints_, complaint);
        if (!device().is_running()) {
          game().restart();
          start();
        }
      }
    }
    wait(10min);
    expect_nothing_escaped();
    host().take_complaints();
    cycle.clear();
    looped_list.clear();
  }

  Game& game() { return game_; }

 private:
  Game game_{world(), device()};
};

class ExportsTest : public ::testing::WithParamInterface<Os>, public ExportsWalk {
 protected:
  ExportsTest() : ExportsWalk(GetParam()) {}
};
VUVODEZ_ON_EVERY_OS(ExportsTest);

TEST_P(ExportsTest, EveryExportAnswersOrLogsBeforeALogin) {
  walk([this] { sdk(); });
}

TEST_P(ExportsTest, EveryExportAnswersOrLogsAfterALogin) {
  walk([this] { game().enter(); });
}

// Puts `odd` in place of each "$odd" inside `table`, at any depth.
void put_odd(const Value& table, const Value& odd) {
  if (!table.is_table()) return;
  std::vector<Value> odd_keys;
  for (const Value::Entry& entry : table.entries()) {
    if (entry.value == "$odd") odd_keys.push_back(entry.key);
    put_odd(entry.value, odd);
  }
  for (const Value& key : odd_keys) table.put(key, odd);
}

// Asynchronous exports given an argument of the wrong kind, and those that a system lacks: each answers once,
// at a later tick, or refuses at the call with an Error; none waits for ever. "$odd" in the arguments stands
// for each wrong kind in turn, "$cb" for the callback.
TEST_P(ExportsTest, AsynchronousExportsAnswerOnceOrRefuseWhateverTheirArguments) {
  const struct {
    const char* module;
    const char* function;
    const char* arguments;
    std::optional<Os> silent_on;  // Where the guide lists the call among those that never answer.
  } cases[] = {
      {"friend.vuvodez_friend", "get_friend_list_v2", R"(["$odd",{},"$cb"])"},
      {"friend.vuvodez_friend", "get_my_friend_info_list_v2", R"(["$odd",{},"$cb"])"},
      {"friend.vuvodez_friend", "get_friend_id_list_v2", R"(["$odd",{},"$cb"])"},
      {"chat.vuvodez_chat", "get_friend_with_latest_session_v2", R"(["","$odd",{},"$cb"])"},
      {"vuvodez", "save_to_album", R"(["$odd",true,"$cb"])"},
      {"vuvodez", "WebView.capture", R"(["$cb"])"},
      {"vuvodez", "capture_webview", R"(["$cb"])"},
      {"vuvodez", "Media.start_record", R"([{"format":"pcm"},"$cb"])"},
      {"vuvodez", "Media.stop_record", R"(["$odd","$cb"])"},
      {"vuvodez", "app_reviews", R"(["$cb"])", Os::kIos},
      {"vuvodez", "get_pre_order_items", R"(["$cb"])"},
      {"server_api.log_collector_ex", "upload_and_commit", R"([{},"$odd",1,1,"$cb"])"},
      {"server_api.log_collector_ex", "commit", R"(["$odd","$cb"])"},
      {"vuvodez_trace", "create", R"(["$odd","t",{},"$cb"])"},
      {"vuvodez", "File.process_batch_copy", R"(["$odd","$cb"])"},
      {"vuvodez", "File.process_batch_rename", R"(["$odd","$cb"])"},
      {"vuvodez", "File.process_batch_copy", R"([{"a":"b","c":"$odd"},"$cb"])"},
      {"vuvodez", "File.process_batch_rename", R"([{"a":"b","c":"$odd"},"$cb"])"},
      {"vuvodez", "File.process_batch_remove", R"([["a","$odd"],"$cb"])"},
      {"vuvodez", "File.process_batch_md5", R"([["a","$odd"],"$cb"])"},
      {"vuvodez", "File.process_batch_info", R"([["a","$odd"],"$cb"])"},
      {"vuvodez", "Calendar.add_event", R"(["$odd","$cb"])"},
      {"vuvodez", "Calendar.update_event", R"(["$odd","$cb"])"},
      {"vuvodez", "Calendar.delete_event", R"(["$odd","$cb"])"},
      {"vuvodez", "Calendar.query_event", R"(["$odd","$cb"])"},
      {"vuvodez", "Calendar.query_event_id", R"(["$odd","$cb"])"},
      {"vuvodez_calendar", "add_event", R"([{"event_info":{"title":"$odd"},"reminder_info":"$odd"},"$cb"])"},
      {"vuvodez_calendar", "update_event", R"([{"title":"Raid"},{"event_info":"$odd"},"$cb"])"},
      {"vuvodez", "Calendar.update_event", R"(["Raid","$cb"])"},
      {"vuvodez_calendar", "update_event", R"(["$odd",{"event_info":{"title":"Raid"}},"$cb"])"},
      {"vuvodez_calendar", "update_event", R"([{"title":"Raid"},{"a":"$odd"},"$cb"])"},
      {"vuvodez_calendar", "delete_event", R"([{"title":"$odd"},"$cb"])"},
      {"vuvodez_calendar", "delete_event", R"([["$odd"],"$cb"])"},
      {"vuvodez_calendar", "query_event", R"([{"title":"$odd"},"$cb"])"},
      {"vuvodez_calendar", "query_event", R"([["$odd"],"$cb"])"},
      {"vuvodez_calendar", "query_event_id", R"([["$odd"],"$cb"])"},
      {"vuvodez_calendar", "is_event_exists", R"([["$odd"],"$cb"])"},
      {"vuvodez_launcher", "ticket", R"(["$odd",{},"s","$cb"])"},
      {"vuvodez_launcher", "ticket", R"(["login","$odd","s","$cb"])"},
      {"vuvodez_launcher", "ticket", R"(["login",{},"$odd","$cb"])"},
      {"vuvodez_launcher", "tickets", R"(["$odd",{},"s","$cb"])"},
      {"vuvodez_launcher", "detail", R"(["$odd","$cb"])"},
      {"vuvodez_launcher", "ticket_detail", R"(["$odd",{},"s","$cb"])"},
      {"vuvodez_launcher", "tickets_details", R"(["$odd",{},"s","$cb"])"},
      {"vuvodez_launcher", "ticket_detail_with_badge", R"(["$odd",{},"s","$cb"])"},
      {"badge.vuvodez_badge_anns", "get_notice_badge_tree_imm", R"(["$odd",{},"s","$cb"])"},
      {"badge.vuvodez_badge_anns", "has_unread_notice", R"(["$odd",{},"s","$cb"])"},
      {"vuvodez_config_center", "get_configs_in_whitelist", R"(["$odd","$cb"])"},
      {"vuvodez_config_center", "get_configs_with_options", R"(["$odd",["apm"],"$cb"])"},
      {"vuvodez_config_center", "_get_configs_from_server", R"(["$odd","$cb"])"},
      {"res.vuvodez_res", "res_update", R"(["$odd","$odd","$cb"])"},
      {"res.vuvodez_res", "res_update", R"(["ns","key","$cb"])"},
      {"res.vuvodez_res", "stop_download_res_update", R"([{"a":1},"key","$cb"])"},
      {"predownload.predownload_res", "start_download", R"(["$cb"])"},
      {"vuvodez_log_file", "upload_file", R"(["$odd","n",1,"$cb"])"},
      {"vuvodez_log_file", "compress_log_file", R"(["$odd","n",1,"$cb"])"},
      {"vuvodez_upload_log", "upload_client_log_v2", R"(["$odd",{},"$cb"])"},
      {"server_api.log_collector_ex", "upload_client_log", R"(["$odd",{},"$cb"])"},
      {"server_api.log_collector_ex", "upload_client_log", R"(["/no/such/file",{},"$cb"])"},
      {"vuvodez_oss", "upload_file", R"(["$odd","image","jpg",{},"$cb"])"},
      {"vuvodez_log_file", "upload_log_to_dorix",
       R"(["https://apm.example.com/f",{},"$odd","a.log",{},"$cb"])"},
      {"res.vuvodez_res_facade_v2", "check_res_update", R"(["$odd","$cb"])"},
      {"res.vuvodez_res_facade_v2", "confirm_res_update", R"(["$odd","$odd",{},{},"$cb"])"},
      {"res.vuvodez_res_facade_v2", "download_res_files", R"(["$odd","$odd","$odd",{},"$cb"])"},
      {"res.vuvodez_vesk_update", "res_update", R"(["$odd","$cb"])"},
      {"res.vuvodez_res_manager", "init", R"(["$odd","$cb"])"},
      {"device_id.overseas_device_id", "get_android_device_info", R"(["$cb"])"},
      {"odr.demand_res_manager", "access_res", R"(["$odd","$cb"])"},
      {"odr.demand_res_manager", "check_res_available", R"(["$odd","$cb"])"},
      {"vendors.mivoads", "show_ad", R"(["$odd","$cb"])"},
      {"vendors.mivoads", "close_ad", R"([{"type":"banner","id":"$odd"},"$cb"])"},
      {"vendors.mivoads", "close_ad", R"([{"type":"$odd"},"$cb"])"},
      {"vendors.mivoads", "load_ad", R"([{"id":7,"type":"$odd"},"$cb"])"},
      {"vendors.advsdk", "loadAd", R"(["GOOGLEADS",{"id":"$odd"},"$cb"])"},
      {"vendors.shortcut", "add_shortcut", R"([{"title":"$odd"},"$cb"])"},
      {"vendors.bix", "login", R"([{"a":"$odd"},"$cb"])"},
      {"vendors.bazaro", "login", R"(["$odd","$cb"])"},
      {"vendors.push", "bind_custom_tag", R"(["$odd","guild","$cb"])"},
      {"vendors.push", "unbind_custom_tag", R"(["guild","$odd","$cb"])"},
      {"vendors.firebase", "bind_custom_tag", R"(["guild","$odd","$cb"])"},
      {"vendors.kes_datapkg", "exchange_CDN_host", R"(["$odd",[],"$cb"])"},
      {"vendors.kes_datapkg", "is_current_mask_free", R"(["ct","$odd","$cb"])"},
      {"free_flow.vuvodez_free_flow", "init", R"(["$odd","$cb"])"},
      {"free_flow.vuvodez_free_flow", "init", R"(["other","$cb"])"},
      {"free_flow.vuvodez_free_flow", "init", R"([null,"$cb"])"},
      {"chat.voice.vuvodez_voice", "report", R"([null,"t","d","$odd",{},"$cb"])"},
  };
  const Value odd_kinds = parse(R"([{"a":1},[1],7,true])");
  game().configure();
  use<Init>().friends().favor();
  game().enter();
  for (const char* permission : {"android.permission.READ_CALENDAR", "android.permission.WRITE_CALENDAR"})
    host().service<PermissionService>().set_status(permission, PermissionService::kHeld);
  for (const auto& c : cases) {
    if (c.silent_on == os()) continue;
    const std::string arguments = c.arguments;
    const bool has_odd = arguments.find("$odd") != std::string::npos;
    for (const Value& odd : has_odd ? odd_kinds.items() : parse("[null]").items()) {
      SCOPED_TRACE(concat(c.module, ' ', c.function, ' ', show(odd)));
      const Spy answer;
      Values args;
      for (const Value& given : parse(arguments).items()) {
        put_odd(given, odd);
        args.push(given == "$odd" ? odd : given == "$cb" ? Value(answer) : given);
      }
      bool is_refused = false;
      try {
        call(c.module, c.function, args);
      } catch (const Error&) {
        is_refused = true;
      }
      EXPECT_EQ(answer.count(), 0u) << "never inside the call";
      wait(1min);
      EXPECT_EQ(answer.count(), is_refused ? 0u : 1u);
    }
  }
}

// Each kind of value that JSON cannot carry is a case of its own, so that the cases run side by side.
class UnwritableExportsTest : public ::testing::WithParamInterface<std::tuple<Os, size_t>>,
                              public ExportsWalk {
 protected:
  UnwritableExportsTest() : ExportsWalk(std::get<0>(GetParam())) {}
  size_t set() const { return std::get<1>(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(, UnwritableExportsTest,
                         ::testing::Combine(::testing::Values(Os::kAndroid, Os::kIos, Os::kWindows),
                                            ::testing::Range<size_t>(0, kUnwritableSets)),
                         [](const auto& info) {
                           return concat(name_of(std::get<0>(info.param)), "_set", std::get<1>(info.param));
                         });

TEST_P(UnwritableExportsTest, NoValueThatJsonCannotCarryThrowsInTheFrameLoopBeforeALogin) {
  walk_unwritable([this] { sdk(); }, set());
}

TEST_P(UnwritableExportsTest, NoValueThatJsonCannotCarryThrowsInTheFrameLoopAfterALogin) {
  walk_unwritable([this] { game().enter(); }, set());
}

}  // namespace
}  // namespace vuvodez::test
