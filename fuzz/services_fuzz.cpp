// Replies of the player services to a game in a role, and the files they cache: mail, surveys, the album,
// live schedules, server reservations and their kin, the second password, announcements and the launcher's
// server list, the announcement badges and the PC's QR code login. The byte after the OS chooses a call; the
// rest is the body that the backend answers to that call's routes, or the text of the cache file it reads.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/file_system.h"

namespace vuvodez {
namespace {

// One row of the table, in one of two modes. With a fragment, the input's text is the reply to the
// call. With a cache suffix, the call runs twice, and between the runs the text goes into the
// files that the first run left. The views point at string literals, so rows own nothing and stay
// valid for the whole process.
struct Call {
  std::string_view module, function, arguments;
  std::string_view fragment;  // Of the routes that answer the body; a cache file's name ends so when empty.
  // Decides the mode: empty means a reply row, anything else a cache row. Rows that set it leave
  // the fragment empty, since nothing is served for them.
  std::string_view cache_suffix = {};
  // With "body", for example, the rest of the cached record stays as the SDK wrote it and only
  // that member changes, so the file still decodes and the text reaches code behind the JSON
  // parser.
  std::string_view cache_field =
      {};  // The field of the cached record that the text takes; all of it when empty.
  // Empty skips the second step. Rows are filled by position, so one that needs this step but no
  // cache has to spell out {} for the suffix and the field first.
  std::string_view then_function = {}, then_arguments = "[]";  // Of the same module, once the first settled.
};

// The launcher needs its init first, the badges theirs; the rest stand once the role is set.
constexpr Call kCalls[] = {
    {"vuvodez_mail", "get_mails_from_server", R"([1,"<cb>"])", "/mail/"},
    {"vuvodez_mail", "get_mails", R"([2,"<cb>"])", "/mail/"},
    {"vuvodez_mail", "set_mails_read", R"([{"mail_ids":["m1","m2"]},"<cb>","<cb>"])", "/mail/"},
    {"vuvodez_mail", "fetch_attachment", R"([{"mail_ids":["m1"]},"<cb>","<cb>"])", "/mail/"},
    {"vuvodez_mail", "delete_mails", R"([{"mail_ids":["m1"]},"<cb>","<cb>"])", "/mail/"},
    {"vuvodez_mail", "operate_all", R"([{"operate":"read"},"<cb>","<cb>"])", "/mail/"},
    {"vuvodez_survey", "get_survey_list", R"(["<cb>"])", "/survey/"},
    {"vuvodez_survey", "show_survey", R"(["r1","<cb>","portrait"])", "/survey/"},
    {"vuvodez_album_api", "get_album_group", R"(["<cb>"])", "/photo_album/"},
    {"vuvodez_album_api", "get_media_infos", R"(["g1",10,"","<cb>"])", "/photo_album/"},
    {"vuvodez_album_api", "get_media_status", R"([["p1","p2"],"<cb>"])", "/photo_album/"},
    {"vuvodez_album_api", "delete_media_infos", R"([["p1"],"<cb>"])", "/photo_album/"},
    {"vuvodez_album_api", "update_media_info", R"([{"media_id":"p1","desc":"d"},"<cb>"])", "/photo_album/"},
    {"vuvodez_album_api", "commit_media_infos", R"([[{"media_id":"p1","url":"u"}],"<cb>"])", "/photo_album/"},
    {"vuvodez_media_api", "commit_media", R"([[{"media_id":"p1","url":"u"}],"<cb>"])", "/media/"},
    {"vuvodez_media_api", "get_oss_policy", R"(["album","<cb>"])", "/media/"},
    {"vuvodez_media_api", "upload_oss_with_group", R"(["a.png","album","/fuzz/a.png","path","image","<cb>"])",
     "/media/"},
    {"vuvodez_album_api", "upload_medias", R"([[{"path":"/fuzz/a.png","media_type":"image"}],"<cb>"])",
     "/photo_album/"},
    {"vuvodez_live_api", "get_topical_scheds", R"(["t1","<cb>"])", "/live_sched/"},
    {"vuvodez_live_api", "live_sched_tick", R"(["s1","<cb>"])", "/live_sched/"},
    {"vuvodez_live_api", "enter", R"(["s1","<cb>"])", "/live_sched/"},
    {"vuvodez_live_api", "exit", R"(["s1","<cb>"])", "/live_sched/"},
    {"vuvodez_live_api", "start_live_sched_loop_tick", R"(["s1","<cb>"])", "/live_sched/"},
    {"game_adapter_ex", "get_reserve_server_list", R"([{},"<cb>"])", "/reserve_server/"},
    {"game_adapter_ex", "get_account_reserve_info", R"(["<cb>"])", "/reserve_server/"},
    {"game_adapter_ex", "do_reserve_server", R"([{"server_id":"s2"},"<cb>"])", "/reserve_server/"},
    {"game_adapter_ex", "cancel_reserve_server", R"([{"server_id":"s2"},"<cb>"])", "/reserve_server/"},
    {"vuvodez_stake", "get_stake_info", R"(["k1","<cb>"])", "/register/"},
    {"vuvodez_stake", "get_player_profile", R"(["k1","<cb>"])", "/draw/"},
    {"vuvodez_stake", "get_result", R"(["k1","b1","r1",0,"<cb>"])", "/draw/"},
    {"vuvodez_stake", "get_batch_list", R"(["k1",true,1,10,"<cb>"])", "/register/"},
    {"vuvodez_whorlex", "get_rt_counter", R"(["c1","<cb>"])", "/client_api/"},
    {"campaign_center", "get_center_list", R"([["c1"],"<cb>"])", "/campaign_center/"},
    {"campaign_center", "get_page_list", R"(["c1","en","<cb>"])", "/campaign_center/"},
    {"vuvodez_second_password", "get_status", R"(["<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "verify", R"(["135790","<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "set_password", R"(["135790","<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "close", R"(["135790","<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "open", R"(["<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "remove", R"(["2468","<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "change_password", R"(["135790","246801","<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "get_security_mobile", R"(["<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "password_appeal", R"(["<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "password_cancel_appeal", R"(["<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "apply_remove", R"(["<cb>"])", "/sdk_api/"},
    {"vuvodez_second_password", "remove_by_password", R"(["135790","<cb>"])", "/sdk_api/"},
    {"vuvodez_launcher", "ticket_detail", R"(["login",null,null,"<cb>"])", "/ann/"},
    {"vuvodez_launcher", "tickets_details", R"([["login","notice"],["t1"],"s1","<cb>"])", "/ann/"},
    {"vuvodez_launcher", "ticket", R"(["login",null,"s1","<cb>",{}])", "/ann/"},
    {"vuvodez_launcher", "show_ticket_detail", R"(["login",null,null,"<cb>"])", "/ann/"},
    {"vuvodez_launcher", "ticket_detail_with_badge", R"(["login",null,null,"<cb>"])", "/ann/"},
    {"vuvodez_launcher", "server_list_ticket_detail_with_params", R"(["<cb>",{}])", "/ann/"},
    {"vuvodez_launcher", "server_list_ticket_detail_with_params_v2", R"(["<cb>",{}])", "/ann/"},
    {"vuvodez_launcher", "server_list_ticket", R"([["t1"],"<cb>"])", "/ann/"},
    {"vuvodez_launcher", "ticket_detail", R"(["login",null,null,"<cb>"])", "", "_ticket_cache"},
    {"vuvodez_launcher", "ticket_detail", R"(["login",null,null,"<cb>"])", "", "_ticket_cache", "body"},
    {"vuvodez_launcher", "server_list_ticket_detail_with_params", R"(["<cb>",{}])", "", "_sl_cache"},
    {"vuvodez_launcher", "server_list_ticket_detail_with_params", R"(["<cb>",{}])", "", "_sl_cache",
     "detail"},
    {"vuvodez_launcher", "server_list_ticket_detail_with_params_v2", R"(["<cb>",{}])", "", "_sl_cache_v2"},
    {"vuvodez_badge_anns", "has_unread_notice", R"(["login",null,null,"<cb>"])", "/ann/"},
    {"vuvodez_badge_anns", "get_notice_badge_tree_imm", R"(["notice",["t1"],"s1","<cb>"])", "/ann/"},
    {"vuvodez_badge_anns",
     "subscribe",
     R"(["login","<cb>"])",
     "/ann/",
     {},
     {},
     "consume",
     R"(["login","a"])"},
    {"vuvodez_badge_anns",
     "subscribe",
     R"(["notice","<cb>"])",
     "/ann/",
     {},
     {},
     "get_notice_badge",
     R"(["notice"])"},
    {"native.modules.pc_qrcode", "get_qrcode_bmp_string", R"(["<cb>"])", "_uuid"},
    {"native.modules.pc_qrcode", "query_stauts_loop_for_h5", R"(["<cb>"])", "_uuid"},
    {"native.modules.pc_qrcode", "login_with_qrcode", R"(["<cb>"])", "_uuid"},
};

// Writes the text over each file of the files folder whose name ends with the suffix, the caches that the
// call's first run on the true replies left there; or over one field of the record in each.
void spoil_caches(Sdk& sdk, std::string_view suffix, std::string_view field, std::string_view text) {
  // Given this code, the iterator does not throw when the folder cannot be opened: it equals the
  // end iterator, the loop body never runs and no file is changed. Subfolders are not entered.
  std::error_code failed;
  for (const auto& entry :
       std::filesystem::directory_iterator(sdk.use<FileSystem>().get_ext_file_dir(), failed)) {
    const std::string name = entry.path().filename().string();
    // The length test has to come first: for a shorter name the subtraction would wrap round and
    // compare would throw out_of_range. Only the very end counts, so "_sl_cache" does not match
    // "a_sl_cache_v2", whose last nine characters are "_cache_v2"; the two kinds of cache are
    // spoiled by separate rows.
    if (name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    // Without a field this is the whole new content, byte for byte, whether or not it is JSON.
    std::string written(text);
    if (!field.empty()) {
      // The stream lives only in this block, so the file is closed again before it is overwritten
      // below.
      std::ifstream file(entry.path(), std::ios::binary);
      const Value record = json::decode(std::string(std::istreambuf_iterator<char>(file), {}));
      // A file that does not decode to a map has no field to replace, so it keeps its content and
      // the loop goes on to the next one.
      if (!record.is_map()) continue;
      // The text goes in undecoded, as one value: input that looks like a JSON object does not
      // become a nested record here.
      record.set(field, text);
      // A record that cannot be encoded leaves an empty file rather than the old one.
      written = json::encode(record).value_or("");
    }
    fuzz::plant(entry.path().string(), written);
  }
}

}  // namespace
}  // namespace vuvodez

// Prepares the modules, puts the input either behind the routes or into the cache files, runs the
// chosen call on it, then an optional second call, and finally undoes what calls may leave
// running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::optional<fuzz::Case> choice = fuzz::pick(data, size, std::size(kCalls));
  // Leaves before a device is entered or anything is served, so there is nothing to undo.
  if (!choice) return 0;
  const Call& chosen = kCalls[choice->index];
  sandbox::Device& device = fuzz::entered(choice->os);
  Sdk& sdk = device.sdk();
  // These run for every input, as the chosen row may belong to any of the modules, and ahead of
  // the branch, so that the first run of a cache row has them too.
  fuzz::call(sdk, "vuvodez_launcher", "init", R"([{}])");
  fuzz::call(sdk, "vuvodez_badge_anns", "init", "[]");
  fuzz::call(sdk, "vuvodez_mail", "init", "[]");
  if (chosen.cache_suffix.empty()) {
    // Stays in force until stop_serving, so requests of the second function under the same
    // fragment get this body as well.
    fuzz::serve({{std::string(chosen.fragment), std::string(choice->text)}});
  } else {
    fuzz::call(sdk, chosen.module, chosen.function, chosen.arguments);
    // The cache can only be written once the replies have arrived; without this wait the files
    // might not be there yet to spoil.
    fuzz::settle(device, fuzz::kReplyTime);
    spoil_caches(sdk, chosen.cache_suffix, chosen.cache_field, choice->text);
  }
  // For a reply row this is the only run; for a cache row it is the second, made after the files
  // were changed.
  fuzz::call(sdk, chosen.module, chosen.function, chosen.arguments);
  fuzz::settle(device, fuzz::kReplyTime);
  // Runs on the state that the first call left: a subscription to "login" is followed by consume
  // with ["login","a"], for instance.
  if (!chosen.then_function.empty()) {
    fuzz::call(sdk, chosen.module, chosen.then_function, chosen.then_arguments);
    fuzz::settle(device, fuzz::kReplyTime);
  }
  // Comes before the closing calls, so that requests they may make are not answered with the
  // input's body. It runs for cache rows too, which served nothing.
  fuzz::stop_serving();
  // The closing calls are made whichever row was chosen, so that polling started by a row of this
  // module or the live one does not go on after the input.
  fuzz::call(sdk, "native.modules.pc_qrcode", "cancel_query_status", "[]");
  fuzz::call(sdk, "vuvodez_live_api", "stop_live_sched_loop_tick", "[]");
  // The topics match those of the subscribe rows in the table; a new row that subscribes to
  // another topic needs its own line here.
  fuzz::call(sdk, "vuvodez_badge_anns", "unsubscribe", R"(["login"])");
  fuzz::call(sdk, "vuvodez_badge_anns", "unsubscribe", R"(["notice"])");
  fuzz::call(sdk, "vuvodez_badge_anns", "clear_badge", "[]");
  return 0;
}
