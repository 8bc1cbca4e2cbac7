// What chat reads from its servers once a role is logged in on role chat: the chat server's replies to the
// chat base's requests (groups, sessions, messages, players, voice tokens), the word list and its cached
// file, translations, and the records that voice channels keep and report. The byte after the OS chooses a
// case; the rest is the reply, the list or the record.
#include <filesystem>
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/backend/chat_server.h"
#include "sandbox/host/socket_service.h"
#include "vuvodez/chat/block/word_filter.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/vendors/agora/agora.h"

namespace vuvodez {
namespace {

// A request of the chat base; the chat server answers its command with the input.
struct Request {
  // The first two names can differ: command is the key under which the reply is scripted, function
  // is what gets called on the chat base. get_my_groups and get_group, for example, both have
  // their reply scripted under get_user_group_broker_info. The arguments are the text of a JSON
  // array.
  std::string_view command, function, arguments;
};

// A row's position is its case index, so inserting or removing one shifts the rows after it and
// also the cases numbered after the table.
constexpr Request kRequests[] = {
    {"get_user_group_broker_info", "get_my_groups", R"(["chat","<cb>"])"},
    {"get_user_group_broker_info", "get_group", R"(["chat","g1","<cb>"])"},
    {"create_group", "create_group", R"([["7002"],"hi","team","<cb>"])"},
    {"add_group_member", "add_group_member", R"([["7003"],"hi","g1","<cb>"])"},
    {"reply_add_group_member", "reply_add_group_member", R"(["ok",true,"g1","<cb>","7002"])"},
    {"remove_group_member", "remove_group_member", R"([["7003"],"bye","g1","<cb>"])"},
    {"update_group", "update_group", R"([{"group_name":"n"},"g1","<cb>"])"},
    {"delete_group", "delete_group", R"(["g1","<cb>"])"},
    {"exit_group", "exit_group", R"(["g1","<cb>"])"},
    {"get_group_be_invited_history", "get_group_be_invited_history", R"(["<cb>"])"},
    {"get_latest_session", "get_latest_session", R"(["chat","<cb>"])"},
    {"get_latest_session", "get_latest_session_v2", R"(["chat","<cb>"])"},
    {"get_session_msg", "get_msg", R"(["chat","p_7001_7002",{"count":20},"<cb>"])"},
    {"get_session_msg", "get_msg_by_id", R"(["chat","p_7001_7002",["m1"],"<cb>"])"},
    {"set_msg_received", "set_msg_received_with_ts", R"(["chat","p_7001_7002",1700000000,"<cb>"])"},
    {"get_player_latest_at_msgs", "get_player_latest_at_msgs", R"(["chat","<cb>"])"},
    {"switch_group_id", "switch_group_id", R"(["chat","b1","g1","<cb>"])"},
    {"delete_msg", "delete_msg", R"(["chat","p_7001_7002",["m1"],"<cb>"])"},
    {"clean_session_msg", "clean_session_msg", R"(["chat","p_7001_7002",1700000000,"<cb>"])"},
    {"get_chat_config", "get_chat_config", R"(["chat","<cb>"])"},
    {"set_chat_config", "set_chat_config", R"(["chat",{"stranger_msg":1},"<cb>"])"},
    {"send", "send_text_msg", R"(["chat","s1","hello","p_7001_7002","<cb>",null])"},
    {"get_player_info", "get_player_info", R"(["7002","<cb>"])"},
    {"get_player_infos", "get_player_infos", R"([["7002","7003"],"<cb>"])"},
    {"get_agora_channel_token", "get_agora_channel_token", R"(["g1",[1,2],"<cb>"])"},
    {"set_voice_channel_status", "set_voice_channel_status", R"(["g1",1,false,"9","team","<cb>"])"},
    {"set_voice_channel_mode", "set_voice_channel_mode", R"(["g1",1,"<cb>"])"},
    {"manage_voice_channel_status", "manage_voice_channel_status", R"(["g1",[{"user_id":"7002"}],"<cb>"])"},
    {"send", "send_rich_text_msg", R"(["chat","s2","hi",{"k":"v"},"p_7001_7002","<cb>",null])"},
    {"send", "send_resource_msg", R"(["chat","hi",1,"r1",{"k":"v"},"p_7001_7002",null,"s3","<cb>"])"},
    {"send", "send_custom", R"(["chat",{"kind":"card"},"p_7001_7002","<cb>",null])"},
    {"report_msg", "report_msg", R"([1,"spam","p_7001_7002","m1","<cb>"])"},
    {"ignore", "ignore_session", R"([["p_7001_7002"],"<cb>"])"},
    {"unignore", "unignore_session", R"([["p_7001_7002"],"<cb>"])"},
    {"get_latest_session", "get_friend_with_latest_session_v2", R"(["chat","friend",{},"<cb>"])"},
};

// These cases continue the numbering of the table. Its 35 rows take 0 to 34, so kWordList is 35,
// kVoiceReport 39 and kCases 40, which is the count handed to the picker. A new case belongs
// before kCases and needs its own branch in run.
enum Case : size_t {
  kWordList = std::size(kRequests),
  kCachedWords,
  kTranslate,
  kVoiceJoin,
  kVoiceReport,
  kCases
};

sandbox::ChatStandIn& chat_server() { return fuzz::world().backend().service<sandbox::ChatStandIn>(); }

// Ticks chat as a game's frames do, until its sockets and the host are quiet.
void frames(sandbox::Device& device) {
  // The bound keeps an input that goes on causing traffic from holding the loop forever; after 50
  // rounds it returns even if something is still pending.
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    // Quiet is judged only after the tick, since the tick itself may send or post something new.
    // At least one settle and one tick therefore happen on each call.
    fuzz::world().settle();
    device.sdk().use<ChatServer>().tick();
    if (device.host().service<sandbox::SocketService>().quiet() && !device.host().has_events()) return;
  }
}

// Pending work is drained first, so that the login state is read after earlier events have landed.
// A role that is still logged in is kept; otherwise init has to come before login, with frames
// after each to let the exchange finish.
void log_in(sandbox::Device& device) {
  Sdk& sdk = device.sdk();
  frames(device);
  if (sdk.use<RoleChat>().is_login_succ()) return;
  sdk.use<ChatServer>().init(map({{"player_id", "7001"}}), true);
  frames(device);
  sdk.use<ChatServer>().login("chat");
  frames(device);
}

// A list id that this run has not loaded, so that the filter reads the list anew.
std::string fresh_list_id() {
  // The counter lasts as long as the process, so the ids run fuzz1, fuzz2 and so on without
  // repeating between inputs.
  static uint64_t count = 0;
  return "fuzz" + std::to_string(++count);
}

// Both voice cases start here, because they act on channel "g1", whose parameters are added last.
void voice_started(Sdk& sdk) {
  Voice& voice = sdk.use<Voice>();
  voice.init();
  sdk.use<Agora>().init({}, [](bool) {});
  voice.add_channel_param("g1", map({{"channel_name", "g1"}}));
}

// Expects an index below kCases: whatever has no branch of its own is used unchecked as a row
// number of kRequests. Each case puts its reply or file in place before the call that reads it.
void run(sandbox::Device& device, size_t index, std::string_view text) {
  Sdk& sdk = device.sdk();
  switch (index) {
    case kWordList:
    case kCachedWords: {
      const std::string id = fresh_list_id();
      const std::string id_reply = json::encode(map({{"s_words_lists_id", id}})).value_or("{}");
      if (index == kCachedWords) {
        // The list goes to disk in base64 under its id plus "_swc", and only the id is served, so
        // the words come from the file and not from a download.
        sdk.use<FileSystem>().writefile(id + "_swc", sdk.use<Crypt>().base64encode(text));
        fuzz::serve({{"get_s_word_list_id", id_reply}});
      } else {
        fuzz::serve({{"get_s_word_list_id", id_reply}, {"get_s_word_list", std::string(text)}});
      }
      // The filter asks for its list when the role logs in and at each refresh after.
      fuzz::world().wait(WordFilter::kRefreshInterval);
      // The first line of the list is the text to look up, so the filter is likely to have
      // something to match. A list of "bad" and "worse" on two lines gives the arguments ["bad"]
      // and ["bad","#"]. Without a line break the whole text is taken, and encoding it keeps
      // quotes in the input from breaking the array.
      const std::string probe = json::encode(std::string(text.substr(0, text.find('\n')))).value_or("\"\"");
      fuzz::call(sdk, "vuvodez_block", "is_contain_keyword", concat("[", probe, "]"));
      fuzz::call(sdk, "vuvodez_block", "replace_keyword", concat("[", probe, ",\"#\"]"));
      // Since each input has a new id, files left behind would pile up.
      if (index == kCachedWords)
        std::filesystem::remove(sdk.use<FileSystem>().get_ext_file_dir() + "/" + id + "_swc");
      return;
    }
    case kTranslate:
      fuzz::serve({{"/translate", std::string(text)}});
      fuzz::call(sdk, "vuvodez_translate", "translate",
                 R"(["hello",{"to_lang":"fr","from_lang":"en"},"<cb>"])");
      return;
    case kVoiceJoin:
      voice_started(sdk);
      chat_server().script_reply("get_agora_channel_token", std::string(text));
      sdk.use<Voice>().join_channel("g1", map({{"desc", "team"}}));
      return;
    case kVoiceReport:
      voice_started(sdk);
      fuzz::serve({{"/report", std::string(text)}, {"/get_report_types", std::string(text)}});
      // The same text serves as a record here and as the reply to both requests below.
      sdk.use<Voice>().voice_channel_info_update("g1", json::decode(text));
      sdk.use<Voice>().report("g1", 1, "noise", "7002", json::decode(text), Callback([](Args) {}));
      sdk.use<Voice>().get_report_types(Callback([](Args) {}));
      return;
    default: {
      const Request& request = kRequests[index];
      // For index 0 this scripts get_user_group_broker_info and then calls get_my_groups with
      // ["chat","<cb>"].
      chat_server().script_reply(request.command, std::string(text));
      fuzz::call(sdk, "vuvodez_chat_base", request.function, request.arguments);
      return;
    }
  }
}

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::optional<fuzz::Case> choice = fuzz::pick(data, size, kCases);
  if (!choice) return 0;
  sandbox::Device& device = fuzz::entered(choice->os);
  log_in(device);
  run(device, choice->index, choice->text);
  // Replies arrive through ticks, so these frames must run before the routes are withdrawn.
  frames(device);
  fuzz::stop_serving();
  return 0;
}
