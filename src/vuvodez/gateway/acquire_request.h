// The request "acquire": it turns a vendor result, or an account token, into the session. The real-name
// popup, the login challenge and the user agreement may each take its reply over and have it repeated. An
// acquire is a sign-in attempt of the session scope, from its request to its caller's answer, pages and
// repeats included: a logout cuts it off, and its caller hears (false, 7000002, {code, message "acquire
// cut off by logout"}) at a later tick; a reply or page result that comes afterwards changes nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

struct GatewayReply;

class AcquireRequest final : public Module {
 public:
  using Module::Module;

  // cb(true, token, reply) or cb(false, status, reply); a popup that ends in a logout leaves it unanswered.
  // No failure leaves a session behind.
  void send(const Value& region, const Value& outsource, const Value& token, const Value& cb);

  // {platform, with} of the request that this token answered; nil for any other token.
  Value origin_of(std::string_view token) const;

  // Whether a failure's reply is that of a request that a logout cut off.
  static bool is_cut_off(const Value& reply);

 private:
  struct Exchange;

  void post(const Exchange& exchange);
  void on_reply(const Exchange& exchange, const GatewayReply& reply);
  void adopt(const Exchange& exchange, const Value& body);
  bool offer_to_popup(const Exchange& exchange, const GatewayReply& reply);
  bool offer_to_challenge(const Exchange& exchange, const GatewayReply& reply);
  bool offer_to_agreement(const Exchange& exchange, const GatewayReply& reply);
  void repeat(const Exchange& exchange, const GatewayReply& reply);
  void leave_replaced_account();
  void complete(const Exchange& exchange, const GatewayReply& reply);

  std::map<std::string, Value, std::less<>> origins_;
};

}  // namespace vuvodez
