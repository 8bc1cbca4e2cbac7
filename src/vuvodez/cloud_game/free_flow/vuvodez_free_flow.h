// `vuvodez_free_flow`: the carrier-neutral face of the free-data package: the settings from the cloud static
// configuration, the carrier codes, and the two flows the player sees: receiving the zero-rated package for
// the phone number, and following an order placed earlier that is still in progress.
//
// Every flow answers its callback once, unless a free-state query stops its result poll from outside.
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace MIVO_OPERATOR {
inline constexpr std::string_view CTCC = "CTCC";
inline constexpr std::string_view CUCC = "CUCC";
inline constexpr std::string_view CMCC = "CMCC";
}  // namespace MIVO_OPERATOR

namespace FREE_CHANNEL {
inline constexpr std::string_view CHANNEL_KES = "kes";
}  // namespace FREE_CHANNEL

class VuvodezFreeFlow final : public Module {
 public:
  using Module::Module;

  // cb(true) or cb(false, message). Only the channel "kes" is served; any other, or none, answers
  // cb(false, message) at the next tick.
  void init(const Value& channel, Callback cb);
  // An absent secret leaves the stored one. Never logged.
  void set_mobile_auth_secret(const Value& secret);
  // Both ids or neither are stored; the package name goes to the pages in any case.
  void set_kes_free_flow_config(const Value& product_id, const Value& xgip_app_id,
                                const Value& data_pkg_name);
  Value current_operator();
  bool is_eligible(const Value& mask);
  // cb(mask), or cb() when the carrier gives none.
  void current_mask_number(Callback cb);
  // cb(is_free). Stops a running result poll first.
  void is_free_for_mask(const Value& op, const Value& mask, Callback cb);
  // cb(true), cb(false[, message]) or cb(false, MASK_TOKEN_NOT_MATCH).
  void receive_free_data_pkg(const Value& mask, Callback cb);
  // cb(succ).
  void check_ordering_order(const Value& mask, Callback cb);
  // cb(true, host map) or cb(false, code, message).
  void exchange_cdn_host(const Value& mask, const Value& hosts, Callback cb);

  void describe(Exports& exports) override;

 private:
  struct Flow;
  void attempt(const std::shared_ptr<Flow>& flow);
  void on_token(const std::shared_ptr<Flow>& flow, bool succ, const Value& token);
  void on_refused(const std::shared_ptr<Flow>& flow, const Value& code, const Value& message);
  void poll(const Value& mask, const Value& order_id, Callback on_result);
  void show_waiting();
  void show_fail(const std::shared_ptr<Flow>& flow, bool no_msg = false);
  void retry(const std::shared_ptr<Flow>& flow);

  Value mobile_auth_;
  Value product_id_;
  Value xgip_app_id_;
  bool retry_used_ = false;
};

}  // namespace vuvodez
