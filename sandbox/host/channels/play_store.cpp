#include "sandbox/host/channels/play_store.h"

#include <algorithm>
#include <string>

#include "sandbox/host/channel_service.h"
#include "sandbox/store_receipt.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kPurchasesEvent = "EVT_NOTIFY_SERVER";
constexpr int kReady = 0, kQueried = 2, kPurchased = 4, kConsumed = 6, kNotConsumed = 7;

}  // namespace

void PlayStore::install() {
  install_channel();
  if (host_.os() == Os::kAndroid) install_legacy_commands();
}

void PlayStore::install_channel() {
  Channel& google = host_.service<ChannelService>().channel("GOOGLE");
  google.on_pay = [this, &google](const std::string&, const Value& params) {
    google.report_event(kPurchasesEvent, list({buy(params)}));
  };
  google.on("CAST_INIT_GOOGLE", [this, &google](const ChannelCall&) {
    if (!unconsumed_.empty()) google.report_event(kPurchasesEvent, unconsumed_);
    return Value();
  });
  for (const std::string_view code : {"CAST_CONSUME_NEW", "CAST_CONSUME_OLD"}) {
    google.on(code, [this](const ChannelCall& call) { return Value(consume(call.params)); });
  }
}

void PlayStore::install_legacy_commands() {
  const auto command = [this](std::string_view code, auto body) {
    host_.invoke_command(code, [body](const Command& call) {
      body(call);
      return Value();
    });
  };
  command("GPB_INIT", [this](const Command& call) {
    require(call.params["pubkey"].is_text(), "the public key is missing");
    post_legacy_event(kReady);
  });
  command("GPB_QUERY", [this](const Command&) { post_legacy_event(kQueried, unconsumed_); });
  command("GPB_PURCHASE", [this](const Command& call) { post_legacy_event(kPurchased, buy(call.params)); });
  command("GPB_CONSUME", [this](const Command& call) {
    post_legacy_event(consume(call.params) ? kConsumed : kNotConsumed);
  });
  host_.sync_command("GPB_CAN_BUY", [](const Command&) { return Value(true); });
}

void PlayStore::post_legacy_event(int code, const Value& record) {
  host_.post("GPB_EVENT", {code, record.is_nil() ? Value("") : Value(json::encode(record)), ""});
}

Value PlayStore::buy(const Value& params) {
  require(params["product_id"].is_text() && params["payload"].is_text(),
          "a product and a payload are expected");
  const std::string data =
      *json::encode(map({{"productId", params["product_id"]}, {"developerPayload", params["payload"]}}));
  return unconsumed_.emplace_back(map(
      {{"productId", params["product_id"]}, {"signatureData", data}, {"signature", store_signature(data)}}));
}

bool PlayStore::consume(const Value& params) {
  const auto purchase = std::find_if(unconsumed_.begin(), unconsumed_.end(), [&](const Value& open) {
    return open["productId"] == params["product_id"];
  });
  if (purchase == unconsumed_.end()) return false;
  unconsumed_.erase(purchase);
  return true;
}

}  // namespace vuvodez::sandbox
