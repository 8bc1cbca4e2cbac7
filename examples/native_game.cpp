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

// Login to the platform and announcements.
constexpr int kFeatures = 1 | 2;
constexpr std::string_view kProduct = "gems_60";
constexpr std::string_view kPlayerId = "7002", kPlayerName = "Bea";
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
  steps_ = {
      {"native initialise",
       [this, listeners] {
         call("native.core.init", "init",
              list({map({{"features", kFeatures}}), listeners, callback("inited")}));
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
  } else if (id == "pay") {
    first.is_true() ? done("bought " + std::string(kProduct) + ", order " + args.at(1).text_or(""))
                    : fail("code " + vuvodez::to_text(args.at(2)));
  }
}

void NativeGame::done(const std::string& line) {
  if (!failure_.empty() || step_ == steps_.size()) return;
  out_ << steps_[step_].name << ": " << line << std::endl;
  ++step_;
  is_waiting_ = false;
}

void NativeGame::fail(const std::string& reason) {
  if (!failure_.empty()) return;
  failure_ = steps_[step_].name + " failed: " + reason;
  out_ << failure_ << std::endl;
}

}  // namespace sample
