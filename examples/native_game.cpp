#include "native_game.h"

#include <ostream>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace sample {
namespace {

using vuvodez::list;
using vuvodez::map;
using vuvodez::Value;

// Login to the platform, announcements, friends, chat and the word filter.
constexpr int kFeatures = 1 | 2 | 4 | 8 | 16;
constexpr std::string_view kProduct = "gems_60";
constexpr std::string_view kPlayerId = "7002", kPlayerName = "Bea";
constexpr std::string_view kFriendId = "7001";
constexpr int kSucceeded = 200;

Value callback(std::string_view id) { return map({{"_func_id", id}}); }

// "code -1: 获取列表失败", from a reply record.
std::string reason_of(const Value& reply) {
  return "code " + vuvodez::to_text(reply["code"]) + ": " + reply["msg"].text_or("");
}

}  // namespace

NativeGame::NativeGame(Send send, bool is_pc, std::ostream& out)
    : send_(std::move(send)), is_pc_(is_pc), out_(out) {
  const Value listeners = map({{"acquire_listener", callback("acquire")},
                               {"auth_listener", callback("auth")},
                               {"pay_listener", callback("pay")}});
  // Role chat logs in by itself once the role is online; a PC names the table differently.
  const Value module_listeners =
      map({{is_pc_ ? "chat_listener" : "chat", map({{"on_login", callback("chat_login")}})}});
  steps_ = {
      {"native initialise",
       [this, listeners, module_listeners] {
         call("native.core.init", "init",
              list({map({{"features", kFeatures}, {"module_listeners", module_listeners}}), listeners,
                    callback("inited")}));
       }},
      // A PC signs in through the platform's channel, a phone as a guest.
      {"native log in",
       [this] {
         call("native.core.login", "login", list({map({{"login_vendor", is_pc_ ? "KESGAMES" : "guest"}})}));
       }},
      {"native list servers",
       [this] { call("native.core.login", "get_server_list", list({callback("servers")})); }},
      {"native enter the game",
       [this] {
         call("native.core.login", "enter_game", list({map({{"login_server", server_}})}));
       }},
      {"native set the role",
       [this] {
         call("native.core.login", "set_player_info",
              list({map({{"server_id", server_}, {"player_id", kPlayerId}, {"player_name", kPlayerName}})}));
         done(std::string(kPlayerName) + " (" + std::string(kPlayerId) + ") is online");
       }},
      {"native list products",
       [this] {
         call("native.core.pay", "get_product_list", list({map(), callback("products")}));
       }},
      {"native pay",
       [this] {
         call("native.core.pay", "pay", list({map({{"product_id", kProduct}, {"count", 1}}), Value()}));
       }},
      {"native announcements", [this] { call("native.core.login", "get_anns", list({callback("anns")})); }},
      {"native chat", [this] { chat(); }},
      {"native friends",
       [this] {
         call("native.modules.friends", "get_friends_list", list({map(), callback("friends")}));
       }},
      {"native cloud play",
       [this] { call("native.modules.cloud_game", "is_cloud_game_available", list({callback("cloud")})); }},
  };
}

bool NativeGame::frame() {
  if (!failure_.empty() || step_ == steps_.size()) return false;
  if (!is_waiting_) {
    is_waiting_ = true;
    steps_[step_].start();
  }
  return failure_.empty() && step_ < steps_.size();
}

void NativeGame::call(std::string_view module, std::string_view function, const Value& params) {
  send_(map({{"module", module}, {"function", function}, {"params", params}, {"_func_id", ""}}));
}

void NativeGame::receive(const Value& message) {
  if (message["type"] != "callback") return;
  on_callback(message["_func_id"].text_or(""), message["params"]);
}

void NativeGame::on_callback(const std::string& id, const Value& args) {
  const Value first = args.at(0);
  if (id == "inited") {
    first.is_true() ? done("the SDK is ready, features " + std::to_string(kFeatures))
                    : fail("not initialised");
  } else if (id == "acquire") {
    first.is_true() ? done("signed in") : fail("code " + vuvodez::to_text(args.at(1)));
  } else if (id == "servers") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    // The body comes as the launcher service sent it: its `anns` are the servers.
    const Value servers = vuvodez::json::decode(first["data"].text_or(""))["anns"];
    if (servers.empty()) return fail("no server is listed");
    server_ = servers.at(0)["name"].text_or("");
    done(std::to_string(servers.size()) + " listed; joining " + server_);
  } else if (id == "products") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    std::string names;
    for (const auto& [product_id, product] : first["data"].entries()) {
      names += (names.empty() ? "" : ", ") + vuvodez::to_text(product_id);
    }
    done(names.empty() ? "none for sale" : names);
  } else if (id == "auth") {
    first.is_true() ? done("on server " + server_) : fail("code " + vuvodez::to_text(args.at(1)));
  } else if (id == "anns") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    // The body comes as the launcher service sent it: its `anns` are the announcements.
    const Value announcements = vuvodez::json::decode(first["data"].text_or(""))["anns"];
    done(std::to_string(announcements.size()) + " on the login screen");
  } else if (id == "chat_login") {
    is_chat_online_ = first.is_true();
    if (step_ < steps_.size()) chat();
  } else if (id == "sent") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    done("logged in; wrote to Ada in session " + first["data"]["session_id"].text_or("?"));
  } else if (id == "friends") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    call("native.modules.friends", "get_player_info",
         list({map({{"player_id_list", first["data"]}}), callback("friend_infos")}));
  } else if (id == "friend_infos") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    std::string names;
    for (const Value& info : first["data"].items()) {
      names += (names.empty() ? "" : ", ") + info["player_info"]["name"].text_or("?") + " (" +
               vuvodez::to_text(info["player_id"]) + ")";
    }
    done(names.empty() ? "no friends yet" : names);
  } else if (id == "cloud") {
    if (first["code"] != kSucceeded) return fail(reason_of(first));
    done(std::string("the cloud is ") +
         (first["data"]["available"].is_true() ? "available" : "not available"));
  } else if (id == "pay") {
    first.is_true() ? done("bought " + std::string(kProduct) + ", order " + args.at(1).text_or(""))
                    : fail("code " + vuvodez::to_text(args.at(2)));
  }
}

// Bea writes to Ada once role chat has logged in.
void NativeGame::chat() {
  if (!is_chat_online_ || steps_[step_].name != "native chat") return;
  call("native.modules.chat", "send_msg",
       list({map({{"msg", "thanks for the invite!"}, {"player_id", kFriendId}}), callback("sent")}));
}

void NativeGame::done(const std::string& line) {
  if (!failure_.empty() || step_ == steps_.size()) return;
  out_ << steps_[step_].name << ": " << line << std::endl;
  ++step_;
  is_waiting_ = false;
}

void NativeGame::fail(const std::string& reason) {
  if (!failure_.empty() || step_ == steps_.size()) return;
  failure_ = steps_[step_].name + " failed: " + reason;
  out_ << failure_ << std::endl;
}

}  // namespace sample
