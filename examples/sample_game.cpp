#include "sample_game.h"

#include <ostream>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/topic_names.h"

namespace sample {
namespace {

using namespace std::chrono_literals;
using vuvodez::Args;
using vuvodez::map;
using vuvodez::Value;

// Longer than any step takes, queue included, on a working network.
constexpr std::chrono::seconds kStepPatience = 30s;
constexpr std::string_view kProduct = "gems_60";
constexpr std::string_view kPlayerId = "7001", kPlayerName = "Ada";

// "code 7000008: not support", from the (false, code, message, ...) that the listeners hear.
std::string reason_of(Args result, size_t first = 1) {
  std::string reason = "code " + vuvodez::json::encode(result[first]).value_or("?");
  if (result[first + 1].has_text() && !result[first + 1].text().empty())
    reason += ": " + result[first + 1].text();
  return reason;
}

}  // namespace

SampleGame::SampleGame(vuvodez::Host& host, const vuvodez::Settings& settings,
                       vuvodez::Environment environment, std::ostream& out)
    : sdk_(host, settings, std::move(environment)), out_(out) {
  // What every host does once, before the game's first call.
  sdk_.use<vuvodez::Loader>().install(vuvodez::Loader::Kind::kResource);
  sdk_.use<vuvodez::Facade>();

  steps_ = {{"configure", [this] { configure(); }},
            {"initialise", [this] { initialise(); }},
            {"log in", [this] { log_in(); }},
            {"list servers", [this] { list_servers(); }},
            {"wait in the queue", [this] { join_server(); }},
            {"enter the game", [] {}},
            {"set the role", [this] { set_role(); }},
            {"pay", [this] { pay(); }},
            {"log out", [this] { log_out(); }}};
}

SampleGame::~SampleGame() = default;

bool SampleGame::frame() {
  sdk_.use<vuvodez::HostCalls>().tick();
  if (!failure_.empty() || step_ == steps_.size()) return false;
  if (!is_waiting_) {
    is_waiting_ = true;
    step_deadline_ = sdk_.process_time() + kStepPatience;
    steps_[step_].start();
  } else if (sdk_.process_time() > step_deadline_) {
    fail("no answer in " + std::to_string(kStepPatience.count()) + " s");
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
  if (!failure_.empty()) return;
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
  init.quarvel({}, listeners).tesh();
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

void SampleGame::log_out() {
  vuvodez::Gateway& gateway = sdk_.use<vuvodez::Gateway>();
  gateway.player_offline();
  gateway.logout({});
}

}  // namespace sample
