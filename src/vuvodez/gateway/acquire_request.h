// The request "acquire": it turns a vendor result, or an account token, into the session. The real-name
// popup, the login challenge and the user agreement may each take its reply over and have it repeated. A
// logout cuts off the requests in flight: each caller hears (false, 7000002, {code, message "acquire cut
// off by logout"}) at the next tick, and the late reply makes no session.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/gateway/logout_cut_off.h"

namespace vuvodez {

struct GatewayReply;

class AcquireRequest final : public Module {
 public:
  explicit AcquireRequest(Sdk& sdk) : Module(sdk), in_flight_(sdk, "acquire") {}
  void load() override;

  // cb(true, token, reply) or cb(false, status, reply); a popup that ends in a logout leaves it unanswered.
  // No failure leaves a session behind.
  void send(const Value& region, const Value& outsource, const Value& token, const Value& cb);

  // {platform, with} of the request that this token answered; nil for any other token.
  Value origin_of(std::string_view token) const;

  // Whether a failure's reply is that of a request that a logout cut off.
  bool is_cut_off(const Value& reply) const { return in_flight_.is_cut_off(reply); }

 private:
  struct Exchange;

  void on_reply(const Exchange& exchange, const GatewayReply& reply);
  void adopt(const Exchange& exchange, const Value& body);
  bool offer_to_popup(const Exchange& exchange, const GatewayReply& reply);
  bool offer_to_challenge(const Exchange& exchange, const GatewayReply& reply);
  bool offer_to_agreement(const Exchange& exchange, const GatewayReply& reply);
  void repeat(const Exchange& exchange, const GatewayReply& reply);
  void leave_replaced_account();
  void complete(const Exchange& exchange, const GatewayReply& reply);

  std::map<std::string, Value, std::less<>> origins_;
  LogoutCutOff in_flight_;
};

}  // namespace vuvodez
