#include "sample_game.h"

#include <ostream>
#include <utility>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/dorix.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/badge/badge_facade.h"
#include "vuvodez/chat/block/word_filter.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/chat/export/chat_model.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/res_facade.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/services/launcher/launcher.h"
#include "vuvodez/services/mail/mail.h"

namespace sample {
namespace {

using namespace std::chrono_literals;
using vuvodez::Args;
using vuvodez::Callback;
using vuvodez::list;
using vuvodez::map;
using vuvodez::Value;

// Longer than any step takes, queue included, on a working network.
constexpr std::chrono::seconds kStepPatience = 30s;
// Longer than the monitoring package's first report takes with the demo's intervals.
constexpr std::chrono::seconds kReportPatience = 5s;
constexpr std::string_view kProduct = "gems_60";
constexpr std::string_view kPlayerId = "7001", kPlayerName = "Ada";
constexpr std::string_view kFriendId = "7002", kFriendName = "Bea";
// The game's maps come in the package and are updated at start-up; its levels come only from the
// configuration centre's namespace "levels".
constexpr std::string_view kMapsNamespace = "game_res", kMaps = "maps", kPackagedMaps = "1.0";
constexpr std::string_view kLevelsNamespace = "levels", kLevels = "chapter_1";
constexpr std::string_view kAnnouncements = "login";
constexpr std::string_view kBadgeApp = "box", kBadgeTree = "events";

// "code 7000008: not support", from the (false, code, message, ...) that the listeners hear.
std::string reason_of(Args result, size_t first = 1) {
  std::string reason = "code " + vuvodez::json::encode(result[first]).value_or("?");
  if (result[first + 1].has_text() && !result[first + 1].text().empty())
    reason += ": " + result[first + 1].text();
  return reason;
}

}  // namespace

// What Bea's chat client hears: whether it is online, the messages, and the sessions with their unread
// counts.
class FriendsChat final : public vuvodez::ChatBaseHandler {
 public:
  std::function<void()> on_online;
  std::function<void(const Value& message)> on_message;
  Value sessions = map();  // By session id.

  void info_chat_state(const Value& state) override {
    if (state == "online" && on_online) on_online();
  }
  void info_chat_session_change(const Value& adds, const Value& updates, const Value&) override {
    for (const Value& changed : {adds, updates}) {
      for (const auto& [session_id, session] : changed.entries()) sessions.put(session_id, session);
    }
  }
  void info_chat_msgs(const Value&, const Value&, const Value& messages) override {
    for (const Value& message : messages.items()) {
      if (on_message) on_message(message);
    }
  }
};

SampleGame::Friend::Friend(Phone phone, const vuvodez::Settings& settings)
    : sdk(phone.host, settings, std::move(phone.environment)), heard(std::make_shared<FriendsChat>()) {}

SampleGame::Friend::~Friend() = default;

// The host is the phone's native layer; the settings are the deployment's addresses and keys.
SampleGame::SampleGame(Phone player, Phone friends_phone, const vuvodez::Settings& settings,
                       std::ostream& out)
    : sdk_(player.host, settings, std::move(player.environment)),
      friend_(std::move(friends_phone), settings),
      out_(out) {
  // What every host does once, before the game's first call.
  for (vuvodez::Sdk* sdk : {&sdk_, &friend_.sdk}) {
    sdk->use<vuvodez::Loader>().install(vuvodez::Loader::Kind::kResource);
    sdk->use<vuvodez::Facade>();
  }

  steps_ = {{"configure", [this] { configure(); }},
            {"initialise", [this] { initialise(); }},
            {"log in", [this] { log_in(); }},
            {"list servers", [this] { list_servers(); }},
            {"wait in the queue", [this] { join_server(); }},
            {"enter the game", [] {}},
            {"set the role", [this] { set_role(); }},
            {"pay", [this] { pay(); }},
            {"update at start-up", [this] { update_at_start_up(); }},
            {"update a resource", [this] { update_resource(); }},
            {"a friend comes online", [this] { bring_friend_online(); }},
            {"chat", [this] { chat(); }},
            {"friends", [this] { befriend(); }},
            {"voice", [this] { talk(); }},
            {"mail", [this] { read_mail(); }},
            {"announcements", [this] { show_announcements(); }},
            {"cloud play", [this] { check_cloud_play(); }},
            {"monitoring", [this] { record_monitoring(); }},
            {"log out", [this] { log_out(); }}};
}

SampleGame::~SampleGame() = default;

bool SampleGame::frame() {
  for (vuvodez::Sdk* sdk : {&sdk_, &friend_.sdk}) sdk->use<vuvodez::HostCalls>().tick();
  // Both read and write the chat connection.
  sdk_.use<vuvodez::RoleChat>().tick();
  if (friend_.chat) friend_.chat->tick();
  // Once a frame:
  const vuvodez::Seconds now = sdk_.process_time();
  sdk_.use<vuvodez::Dorix>().engine_stats_update_delta_time((now - last_frame_).count());
  last_frame_ = now;
  if (!failure_.empty() || step_ == steps_.size()) return false;
  if (monitoring_deadline_ > vuvodez::Seconds(0)) look_at_dashboard();
  if (!failure_.empty()) return false;
  if (!is_waiting_) {
    is_waiting_ = true;
    step_deadline_ = sdk_.process_time() + kStepPatience;
    steps_[step_].start();
  } else if (sdk_.process_time() > step_deadline_) {
    fail("no answer in " + std::to_string(kStepPatience.count()) + " s" +
         (chat_refusal_.empty() ? "" : "; the chat login was refused, " + chat_refusal_));
  }
  return failure_.empty() && step_ < steps_.size();
}

void SampleGame::done(std::string_view step, const std::string& line) {
  if (!failure_.empty() || step_ == steps_.size() || steps_[step_].name != step) return;
  out_ << steps_[step_].name << ": " << line << std::endl;
  ++step_;
  is_waiting_ = false;
}

void SampleGame::fail(const std::string& reason) {
  if (!failure_.empty() || step_ == steps_.size()) return;
  failure_ = steps_[step_].name + " failed: " + reason;
  out_ << failure_ << std::endl;
}

// The listeners hear the results of the gateway's main road; each ends the step that waits for it.
void SampleGame::configure() {
  vuvodez::Init& init = sdk_.use<vuvodez::Init>();
  init.config();  // The product and its settings come from the package.
  init.subscribe(vuvodez::topic::quarvel::INITED, [this](Args result) {
    result[0].truthy() ? done("initialise", "the SDK is ready") : fail(reason_of(result));
  });

  const Value listeners = map({
      {"acquire_listener", vuvodez::Callback([this](Args result) {
         if (!result[0].truthy()) return fail(reason_of(result));
         account_token_ = result[1].text();
         done("log in", "signed in as " + sdk_.use<vuvodez::Gateway>().get_last_login());
       })},
      {"queue_listener", vuvodez::Callback([this](const std::string& event, const Value& count) {
         if (event == "start") queued_at_ = static_cast<int>(count.integer_or(0));
         if (event == "end") left_queue();
       })},
      {"auth_listener", vuvodez::Callback([this](Args result) {
         if (!result[0].truthy()) return fail(reason_of(result));
         left_queue();
         done("enter the game", "on server " + server_);
       })},
      {"pay_listener", vuvodez::Callback([this](Args result) {
         if (!result[0].truthy()) return fail(reason_of(result, 2));
         done("pay", "bought " + std::string(kProduct) + ", order " + result[1].text());
       })},
      {"logout_listener", vuvodez::Callback([this] { done("log out", "the session has ended"); })},
  });
  // Role chat logs in by itself once the role is online; the word filter loads its list at the login.
  // A refused login is tried again; the last refusal is the reason if chat never comes.
  const Value chat_handlers = map({{"on_login", Callback([this](Args result) {
                                      if (!result[0].truthy()) {
                                        chat_refusal_ = reason_of(result);
                                        return;
                                      }
                                      chat_refusal_.clear();
                                      chat();
                                    })}});
  init.quarvel({}, listeners).tesh().launcher().chat(chat_handlers).friends().block();
  // The mailbox is pulled when the role comes online; the handler hears of every change.
  vuvodez::Mail& mail = sdk_.use<vuvodez::Mail>();
  mail.init();
  mail.set_mail_push_handlers([this](Args) { has_new_mail_ = true; });
  // The monitoring package starts once; its labels may be set before it has. The game's engine is named
  // before the start, so that the frame times go out with what the renderer counts.
  vuvodez::Dorix& dorix = sdk_.use<vuvodez::Dorix>();
  dorix.set_engine("sample", Callback([] { return map({{"draw_call", 120}, {"tri_count", 48000}}); }));
  sdk_.use<vuvodez::Apm>().init();
  dorix.set_game_version("1.4.2");
  done("configure", "product " + init.get_public_product_code().text() + ", " + init.env());
}

void SampleGame::initialise() { sdk_.use<vuvodez::Init>().init(); }

// A PC build signs in through the platform's channel, a phone build as a guest.
void SampleGame::log_in() {
  sdk_.use<vuvodez::Gateway>().acquire_token(sdk_.os() == vuvodez::Os::kWindows ? "KESGAMES" : "guest", {});
}

void SampleGame::list_servers() {
  sdk_.use<vuvodez::ServerLists>().alive_servers({}, [this](Args result) {
    if (!result[0].truthy()) return fail(reason_of(result));
    std::string names;
    for (const Value& server : result[1].items())
      names += (names.empty() ? "" : ", ") + server["name"].text();
    if (names.empty()) return fail("no server is open");
    server_ = result[1].at(0)["name"].text();
    done("list servers", names + "; joining " + server_);
  });
}

void SampleGame::join_server() { sdk_.use<vuvodez::Gateway>().login_with_token(server_, account_token_); }

void SampleGame::left_queue() {
  done("wait in the queue", queued_at_ == 0
                                ? std::string("the server had room")
                                : "admitted with " + std::to_string(queued_at_) + " players ahead");
}

void SampleGame::set_role() {
  const Value role = map({{"server_id", server_}, {"player_id", kPlayerId}, {"player_name", kPlayerName}});
  sdk_.use<vuvodez::Gateway>().set_player_info(role, {}, [this](bool ok, const Value& detail) {
    if (!ok) return fail(reason_of({detail["code"], detail["msg"]}, 0));
    done("set the role", std::string(kPlayerName) + " (" + std::string(kPlayerId) + ") is online");
  });
}

void SampleGame::pay() { sdk_.use<vuvodez::Gateway>().pay({}, kProduct, 1, {}); }

// The packaged maps are checked against what the resource-publishing service offers, and a newer version is
// downloaded and put into use before play starts.
void SampleGame::update_at_start_up() {
  const Value maps = map({{"namespace", kMapsNamespace},
                          {"res_key", kMaps},
                          {"res_type", "bz_game"},
                          {"pkg_res_version", kPackagedMaps},
                          {"res_save_base_path", "game_maps"}});
  const Value listeners = map({
      {"on_res_progress_change_listener", Callback([this](const Value&, const Value&, const Value& progress) {
         const int percent = static_cast<int>(progress["percent"].integer_or(0));
         if (percents_.empty() || percents_.back() != percent) percents_.push_back(percent);
       })},
      {"on_startup_update_complete", Callback([this](Args result) {
         if (!result[0].truthy()) return fail(reason_of(result));
         const Value state = sdk_.use<vuvodez::Resources>().get_res_state(kMapsNamespace, kMaps, {});
         std::string progress;
         for (const int percent : percents_) progress += " " + std::to_string(percent) + "%";
         done("update at start-up", std::string(kMaps) + " " + std::string(kPackagedMaps) +
                                        " in the package; downloaded" +
                                        (progress.empty() ? " nothing" : progress) + "; now " +
                                        state["using_res_info"]["version"].text_or("?"));
       })},
  });
  sdk_.use<vuvodez::ResFacade>().startup_check_update(list({maps}), map(), listeners, map());
}

// A resource that only the configuration centre publishes: checked, downloaded by its file list, put into
// use, and checked again.
void SampleGame::update_resource() {
  vuvodez::Resources& resources = sdk_.use<vuvodez::Resources>();
  const Value in_use = map({{"using_res_info", map()}});  // No version yet on this phone.
  resources.check_namespace_res_update(kLevelsNamespace, kLevels, in_use, map(), [this](Args result) {
    if (!result[0].truthy()) return fail(reason_of(result));
    if (!result[1].truthy() || !result[2].truthy()) return fail("nothing is published");
    confirm_resource(result[3]["res_update_info"]["version"].text());
  });
}

void SampleGame::confirm_resource(const std::string& version) {
  vuvodez::Resources& resources = sdk_.use<vuvodez::Resources>();
  const Callback complete([this, version](Args result) {
    if (!result[0].truthy()) return fail(reason_of(result));
    const size_t files = result[1]["pending_file_list_info"].size();
    vuvodez::Resources& resources = sdk_.use<vuvodez::Resources>();
    // Nothing comes back unless the resource is refused, with (false, code, message).
    const vuvodez::Values refused =
        resources.publish_using_res_version(kLevelsNamespace, kLevels, version, "", {});
    if (!refused.empty()) return fail(reason_of(refused));
    // A second check on the same run: the version in use is the newest, and its files are all there.
    const Value in_use = map({{"using_res_info", map({{"version", version}})}});
    resources.check_namespace_res_update(
        kLevelsNamespace, kLevels, in_use, map(), [this, version, files](Args again) {
          if (!again[0].truthy()) return fail(reason_of(again));
          const Value state = again[3]["res_downloading_info"]["state"];
          done("update a resource", std::string(kLevels) + " " + version + ": " + std::to_string(files) +
                                        " files listed and downloaded; checked again: " + state.text_or("?") +
                                        ", " + (again[2].truthy() ? "something new" : "nothing new"));
        });
  });
  resources.confirm_update_namespace_res(kLevelsNamespace, kLevels, version, {}, map(), complete, {}, {});
}

// Bea's phone goes through the same road, without a line for each step.
void SampleGame::bring_friend_online() {
  vuvodez::Init& init = friend_.sdk.use<vuvodez::Init>();
  vuvodez::Gateway& gateway = friend_.sdk.use<vuvodez::Gateway>();
  init.config();
  init.subscribe(vuvodez::topic::quarvel::INITED, [this, &gateway](Args result) {
    if (!result[0].truthy()) return fail(reason_of(result));
    gateway.acquire_token(friend_.sdk.os() == vuvodez::Os::kWindows ? "KESGAMES" : "guest", {});
  });
  const Value listeners = map({
      {"acquire_listener", Callback([this, &gateway](Args result) {
         if (!result[0].truthy()) return fail(reason_of(result));
         gateway.login_with_token(server_, result[1]);
       })},
      {"auth_listener", Callback([this, &gateway](Args result) {
         if (!result[0].truthy()) return fail(reason_of(result));
         const Value role =
             map({{"server_id", server_}, {"player_id", kFriendId}, {"player_name", kFriendName}});
         gateway.set_player_info(role, {}, [this](bool ok, const Value& detail) {
           if (!ok) return fail(reason_of({detail["code"], detail["msg"]}, 0));
           open_friends_chat();
           done("a friend comes online",
                std::string(kFriendName) + " (" + std::string(kFriendId) + ") is online on a second phone");
         });
       })},
  });
  init.quarvel({}, listeners).tesh().friends();
  init.init();
}

// Bea's game shows chat through the chat objects: a model of her role, which logs in over the chat connection
// by itself as it ticks, and her handler.
void SampleGame::open_friends_chat() {
  friend_.heard->on_online = [this] {
    is_friend_online_ = true;
    chat();
  };
  friend_.heard->on_message = [this](const Value& message) { received(message); };
  friend_.chat = std::make_unique<vuvodez::ChatModel>(friend_.sdk, friend_.heard);
}

// Ada writes to Bea once both are logged in to chat; the word filter masks what the list forbids.
void SampleGame::chat() {
  if (step_ == steps_.size() || steps_[step_].name != "chat" || is_message_sent_) return;
  vuvodez::RoleChat& chat = sdk_.use<vuvodez::RoleChat>();
  if (!chat.is_login_succ() || !is_friend_online_) return;
  is_message_sent_ = true;
  const std::string text = sdk_.use<vuvodez::WordFilter>().sensitive_keywords()->replace_keyword(
      "hello, you fool, see you at the gate");
  chat.send_text_msg(text, chat.personal_session_id(kFriendId), [this](Args result) {
    if (!result[0].truthy()) fail(reason_of(result));
  });
}

// Bea's client has the message once the server has pushed it; her session with Ada counts it as unread.
void SampleGame::received(const Value& message) {
  if (message["src_info"]["user_id"] != kPlayerId) return;
  const Value session = friend_.heard->sessions[friend_.chat->get_to_user_session_id(kPlayerId).text_or("")];
  done("chat", "both logged in; Ada sent Bea \"" + message["content"]["data"].text_or("") +
                   "\" and Bea's client received it, " + vuvodez::to_text(session["session_info"]["unread"]) +
                   " unread");
}

// Bea asks, Ada accepts, and each list shows the other with what the player service tells of her.
void SampleGame::befriend() {
  vuvodez::Friends& hers = friend_.sdk.use<vuvodez::Friends>();
  hers.add_friend_apply_v2(kPlayerId, "hi, it's Bea", {}, {}, [this](Args applied) {
    if (!applied[0].truthy()) return fail(reason_of(applied));
    sdk_.use<vuvodez::Friends>().accept_friend_apply_v2(kFriendId, {}, {}, [this](Args accepted) {
      if (!accepted[0].truthy()) return fail(reason_of(accepted));
      show_friend_lists();
    });
  });
}

void SampleGame::show_friend_lists() {
  const auto names = [](const Value& friends) {
    std::string shown;
    for (const Value& entry : friends.items()) {
      const Value info = entry["player_info"];
      shown += (shown.empty() ? "" : ", ") + info["name"].text_or("?") + " (" +
               vuvodez::to_text(entry["player_id"]) + ", level " + vuvodez::to_text(info["level"]) + ")";
    }
    return shown.empty() ? std::string("nobody") : shown;
  };
  sdk_.use<vuvodez::Friends>().get_my_friend_info_list_v2({}, map(), [this, names](Args mine) {
    if (!mine[0].truthy()) return fail(reason_of(mine));
    const std::string ada_sees = names(mine[1]);
    friend_.sdk.use<vuvodez::Friends>().get_my_friend_info_list_v2(
        {}, map(), [this, names, ada_sees](Args theirs) {
          if (!theirs[0].truthy()) return fail(reason_of(theirs));
          done("friends", "Bea applied, Ada accepted; Ada's friends: " + ada_sees +
                              "; Bea's friends: " + names(theirs[1]));
        });
  });
}

// Ada opens a chat group for the two of them, Bea accepts, both join its voice channel, and Ada silences
// Bea on her own speaker.
void SampleGame::talk() {
  vuvodez::RoleChat& chat = sdk_.use<vuvodez::RoleChat>();
  chat.create_group(list({kPlayerId, kFriendId}), "join the party", "the party", [this](Args created) {
    if (!created[0].truthy()) return fail(reason_of(created));
    const Value group_id = created[1];
    // A request of the chat objects answers with its task; the callback hears (task, name, result).
    const Value task = friend_.chat->reply_add_group_member("coming", true, group_id);
    friend_.chat->add_callback(task, [this, group_id](const Value&, const Value&, const Value& result) {
      if (result["code"] != 0) return fail(reason_of({result["code"], result["message"]}, 0));
      join_voice(sdk_, kPlayerName, group_id);
      join_voice(friend_.sdk, kFriendName, group_id);
    });
  });
}

// A player whose chat client joined the group's channel by itself, when the group arrived, is in it already.
void SampleGame::join_voice(vuvodez::Sdk& sdk, std::string_view player, const Value& group_id) {
  vuvodez::Voice& voice = sdk.use<vuvodez::Voice>();
  voice.set_listener(map({
      {"on_join_channel_succ", Callback([this, player, group_id] { joined_voice(player, group_id); })},
      {"on_join_channel_fail", Callback([this](Args result) { fail(reason_of(result, 0)); })},
  }));
  // Role chat readies the voice facade at its login; a game that uses only the chat objects does it itself.
  if (voice.get_state() == "not_ready") voice.init();
  const std::string state = voice.get_state();
  if (state == "joined") return joined_voice(player, group_id);
  if (state == "not_join") voice.join_channel(group_id);
}

void SampleGame::joined_voice(std::string_view player, const Value& group_id) {
  in_voice_.insert(std::string(player));
  if (in_voice_.size() < 2) return;
  // Only a refusal is answered, with (code, message).
  vuvodez::Voice& voice = sdk_.use<vuvodez::Voice>();
  voice.mute_remote(kFriendId, true, [this](const Value& code, const Value& message) {
    fail(reason_of({code, message}, 0));
  });
  if (!failure_.empty()) return;
  const bool muted = voice.get_mute_remote_config_by_user()[kFriendId].is_true();
  done("voice", "Ada and Bea joined the voice channel of " + vuvodez::to_text(group_id) + "; " +
                    (muted ? "Ada muted Bea" : "Bea is still heard"));
}

// The mailbox of the role: the first page, and the first mail read.
void SampleGame::read_mail() {
  vuvodez::Mail& mail = sdk_.use<vuvodez::Mail>();
  mail.get_mails(1, [this](Args page) {
    if (!page[0].truthy()) return fail(reason_of(page));
    const Value mails = page[1]["mails"];
    if (mails.empty()) return fail("the mailbox is empty");
    const Value first = mails.at(0);
    const Value read = map({{"mail_ids", list({first["mail_id"]})}});
    sdk_.use<vuvodez::Mail>().set_mails_read(
        read,
        [this, count = mails.size(), first](Args result) {
          if (!result[0].truthy()) return fail(reason_of(result));
          done("mail", std::to_string(count) + (has_new_mail_ ? " mails, news since the start" : " mails") +
                           "; read \"" + first["title"].text_or("?") + "\"");
        },
        {});
  });
}

// The login screen's announcements, and the red dots of the events tree.
void SampleGame::show_announcements() {
  sdk_.use<vuvodez::Launcher>().ticket_detail(kAnnouncements, {}, {}, [this](Args result) {
    if (!result[0].truthy()) return fail(reason_of(result));
    // The detail comes as the launcher service sent it: its `anns` are the announcements.
    const Value announcements = vuvodez::json::decode(result[1].text_or(""))["anns"];
    std::string titles;
    for (const Value& announcement : announcements.items())
      titles += (titles.empty() ? "\"" : ", \"") + announcement["title"].text_or("?") + "\"";
    sdk_.use<vuvodez::BadgeFacade>().get_badge_tree(kBadgeApp, kBadgeTree, [this, titles](Args tree) {
      if (!tree[0].truthy()) return fail(reason_of(tree));
      int lit = 0;
      for (const Value& node : tree[1]["children"].items()) lit += node["is_activated"].is_true() ? 1 : 0;
      done("announcements", titles + "; " + std::to_string(lit) + " red dots on the events");
    });
  });
}

// Cloud play as the package declares it, whether this build could stream the game from the cloud, a stream
// started and left, and how the game runs after it.
void SampleGame::check_cloud_play() {
  vuvodez::CloudGameFacade& cloud = sdk_.use<vuvodez::CloudGameFacade>();
  const Value listeners = map({
      {"start_listener", Callback([](Args) {})},
      {"exit_listener", Callback([](const Value&) {})},
      {"visibility_change_listener", Callback([](const Value&) {})},
  });
  cloud.setup({}, listeners);
  // The cloud vendor's entry in the package: where this copy runs, and the game's id at the cloud service.
  vuvodez::CloudConfig& config = sdk_.use<vuvodez::CloudConfig>();
  const Value meta = config.get_cloud_meta_config();
  const std::string declared =
      std::string(config.get_cloud_mode_name()) +
      (meta["cloud_game_id"].is_nil() ? "" : ", game " + vuvodez::to_text(meta["cloud_game_id"]));
  // Cloud play is an offer, not a need: a game that cannot stream goes on playing on the device.
  cloud.check_cloud_game_available([this, declared](Args result) {
    vuvodez::CloudGameFacade& cloud = sdk_.use<vuvodez::CloudGameFacade>();
    const std::string mode = "plays as " + cloud.cloud_game_play_mode();
    if (!result[0].truthy())
      return done("cloud play", mode + "; the cloud refused the check, " + reason_of(result));
    if (!result[1].truthy()) return done("cloud play", declared + "; " + mode + "; not available");
    // The start fetches the cloud's configuration; leaving at once, unasked, sets how the game runs on.
    cloud.start_cloud_game([this, declared](Args started) {
      if (!started[0].truthy()) return fail(reason_of(started));
      sdk_.use<vuvodez::CloudGameFacade>().exit_cloud_game(true, {}, [this, declared](Args left) {
        if (!left[0].truthy()) return fail(reason_of(left));
        done("cloud play", declared +
                               "; available; configuration fetched, a stream started and left; run mode " +
                               vuvodez::to_text(sdk_.use<vuvodez::CloudStat>().get_mobile_run_mode()));
      });
    });
  });
}

// The monitoring package records the role's login as an event and a call to the game's own servers; a
// statistic of the game's own counts what the game tells it, and the game's log line goes to the cloud beside
// the frame times of every frame.
void SampleGame::record_monitoring() {
  vuvodez::Dorix& dorix = sdk_.use<vuvodez::Dorix>();
  if (!sdk_.use<vuvodez::Apm>().is_initialized()) return fail("the monitoring package has not started");
  dorix.record_login_event("login", "ok", 120);
  dorix.count_game_rpc_call("battle.match", true, 0, 35);
  battle_stats_ = dorix.new_custom_stats("battle", "bt");
  if (!battle_stats_) return fail("no statistic of the game's own");
  const std::shared_ptr<vuvodez::Counter> matches = battle_stats_->new_counter("matches");
  matches->inc();
  // The default logger passes what the package's configuration lets through ("level" of "log").
  sdk_.use<vuvodez::ApmLog>().Info({"Ada entered the arena"});
  if (!dashboard_) return done("monitoring", "a match counted, a log line and frame times sent");
  monitoring_deadline_ = sdk_.process_time() + kReportPatience;
}

// The reports leave at the package's report interval; the studio sees them on its dashboard.
void SampleGame::look_at_dashboard() {
  const int metrics = dashboard_("stats", "bt_matches");
  const int frames = dashboard_("stats", "eng_max_frame_time");
  const int logs = dashboard_("logs", "Ada entered the arena");
  if (metrics > 0 && frames > 0 && logs > 0) {
    monitoring_deadline_ = vuvodez::Seconds(0);
    return done("monitoring",
                "a match counted, a log line and frame times sent; the ingester has a metric, a log and a "
                "frame report");
  }
  if (sdk_.process_time() < monitoring_deadline_) return;
  monitoring_deadline_ = vuvodez::Seconds(0);
  std::string missing;
  for (const auto& [count, kind] : {std::pair{metrics, "metric"}, {logs, "log"}, {frames, "frame"}}) {
    if (count == 0) missing += (missing.empty() ? "" : ", ") + std::string(kind);
  }
  fail("the ingester has no " + missing + " report after " + std::to_string(kReportPatience.count()) + " s");
}

void SampleGame::log_out() {
  vuvodez::Gateway& gateway = sdk_.use<vuvodez::Gateway>();
  gateway.player_offline();
  gateway.logout({});
}

}  // namespace sample
