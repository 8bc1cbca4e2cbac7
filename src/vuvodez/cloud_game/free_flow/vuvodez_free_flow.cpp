#include "vuvodez/cloud_game/free_flow/vuvodez_free_flow.h"

#include "vuvodez/cloud_game/free_flow/free_flow_stat.h"
#include "vuvodez/cloud_game/free_flow/free_flow_ui.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/carrier/kes_datapkg.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "free_flow#vuvodez_free_flow";
constexpr std::string_view kInitParamsWrong = "init params wrong, channel or cb is nil";
constexpr std::string_view kChannelNotServed = "free flow channel not supported";

Value vendor_operator(const Value& op) {
  if (op == MIVO_OPERATOR::CTCC) return KES_OPERATOR::CT;
  if (op == MIVO_OPERATOR::CUCC) return KES_OPERATOR::CU;
  if (op == MIVO_OPERATOR::CMCC) return KES_OPERATOR::CM;
  return {};
}

void stat(Sdk& sdk, std::string_view action, const Value& result = {}, const Value& params = {}) {
  sdk.use<FreeFlowStat>().stat_action(action, result, params);
}

}  // namespace

// One receive flow: its mask, the agreement that came with it, and its one answer.
struct VuvodezFreeFlow::Flow {
  Value mask;
  Value protocol;
  Callback cb;
};

void VuvodezFreeFlow::init(const Value& channel, Callback cb) {
  if (channel.is_nil() || !cb) {
    use<Log>().error(kTag, kInitParamsWrong);
    use<HostCalls>().answer_later(std::move(cb), {false, kInitParamsWrong});
    return;
  }
  // A channel not served here still answers once, at the next tick, so that its caller never waits.
  if (channel != FREE_CHANNEL::CHANNEL_KES) {
    use<HostCalls>().answer_later(std::move(cb), {false, kChannelNotServed});
    return;
  }
  if (mobile_auth_.is_nil()) {
    cb(false, "mobile auth secret config not init");
    return;
  }
  if (product_id_.is_nil() || xgip_app_id_.is_nil()) {
    cb(false, "kes free flow config not init");
    return;
  }
  const Value options = map({{KES_CONFIG_KEY::AUTH_SECRET, mobile_auth_},
                             {KES_CONFIG_KEY::PRODUCT_ID, product_id_},
                             {KES_CONFIG_KEY::XGIP_APPID, xgip_app_id_}});
  stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_INIT, {},
       map({{"productId", product_id_}, {"xgipAppId", xgip_app_id_}}));
  use<KesDataPkg>().init_with(options, [cb](bool succ) {
    if (succ) {
      cb(true);
    } else {
      cb(false, "kes datapkg init fail");
    }
  });
}

void VuvodezFreeFlow::set_mobile_auth_secret(const Value& secret) {
  if (!secret.is_nil()) mobile_auth_ = secret;
}

void VuvodezFreeFlow::set_kes_free_flow_config(const Value& product_id, const Value& xgip_app_id,
                                               const Value& data_pkg_name) {
  if (!product_id.is_nil() && !xgip_app_id.is_nil()) {
    product_id_ = product_id;
    xgip_app_id_ = xgip_app_id;
  }
  use<FreeFlowUi>().update_data_pkg_name(data_pkg_name);
}

Value VuvodezFreeFlow::current_operator() { return use<KesDataPkg>().get_current_carrier_name(); }

bool VuvodezFreeFlow::is_eligible(const Value& mask) { return use<KesDataPkg>().is_eligible(mask); }

void VuvodezFreeFlow::current_mask_number(Callback cb) {
  if (!cb) {
    use<Log>().error(kTag, "get current mask number, cb is nil, return ");
    return;
  }
  use<KesDataPkg>().get_mobile_mask_number(
      [this, cb](bool succ, const Value& mask_or_code, const Value& body) {
        if (succ) {
          stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_GET_MASK_RESULT, true, map({{"mask", mask_or_code}}));
          cb(mask_or_code);
          return;
        }
        stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_GET_MASK_RESULT, false,
             map({{"code", mask_or_code}, {"msg", table_or_empty(body)["error_msg"]}}));
        cb();
      });
}

void VuvodezFreeFlow::is_free_for_mask(const Value& op, const Value& mask, Callback cb) {
  KesDataPkg& vendor = use<KesDataPkg>();
  vendor.stop_request_result_loop();
  vendor.is_current_mask_free(vendor_operator(op), mask, [cb](bool succ, const Value& status) {
    cb(succ && status == FREE_STATUE::IN_FREE);
  });
}

void VuvodezFreeFlow::receive_free_data_pkg(const Value& mask, Callback cb) {
  const Value protocol = use<KesDataPkg>().get_protocol(mask);
  if (!protocol.is_table()) {
    use<Log>().warn(kTag, "no agreement came with the mask");
    cb(false, "protocol info is nil");
    return;
  }
  attempt(std::make_shared<Flow>(Flow{mask, protocol, std::move(cb)}));
}

void VuvodezFreeFlow::attempt(const std::shared_ptr<Flow>& flow) {
  stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_SHOW_AUTH);
  use<FreeFlowUi>().show_user_auth(
      flow->mask, flow->protocol["protocol_name"], flow->protocol["protocol_url"], [this, flow](bool agreed) {
        stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_SHOW_AUTH_RESULT, agreed);
        if (!agreed) {
          flow->cb(false, "user did not agree protocol");
          return;
        }
        use<KesDataPkg>().get_auth_token(
            [this, flow](bool succ, const Value& token) { on_token(flow, succ, token); });
      });
}

void VuvodezFreeFlow::on_token(const std::shared_ptr<Flow>& flow, bool succ, const Value& token) {
  if (!succ) {
    stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_GET_TOKEN_RESULT, false);
    show_fail(flow);
    return;
  }
  stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_GET_TOKEN_RESULT, true);
  // The flow always receives on China Telecom.
  use<KesDataPkg>().request_free_data_pack(
      KES_OPERATOR::CT, flow->mask, token,
      [this, flow](bool accepted, const Value& order_or_code, const Value& message) {
        if (!accepted) return on_refused(flow, order_or_code, message);
        stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_RECEIVE_REQUEST_RESULT, true,
             map({{"order_id", order_or_code}}));
        poll(flow->mask, order_or_code, [this, flow](bool ok) {
          stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_RECEIVE_RESULT, ok);
          use<FreeFlowUi>().hide_receive_loading();
          if (ok) {
            use<FreeFlowUi>().show_receive_success([flow] { flow->cb(true); });
          } else {
            show_fail(flow);
          }
        });
        stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_RECEIVE_SHOW_LOADING);
        show_waiting();
      });
}

void VuvodezFreeFlow::poll(const Value& mask, const Value& order_id, Callback on_result) {
  KesDataPkg& vendor = use<KesDataPkg>();
  vendor.start_request_result_loop(mask, order_id, [on_result](bool ok) { on_result(ok); });
  vendor.set_loop_interval(GET_RESULT_LOOP_INTERVAL::INTERVAL_FOREGROUND);
}

// The waiting page; its button sends the wait to the background, where the poll goes on more slowly.
void VuvodezFreeFlow::show_waiting() {
  use<FreeFlowUi>().show_receive_loading([this] {
    stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_RECEIVE_LOADING_INTERVAL, {},
         map({{"interval", GET_RESULT_LOOP_INTERVAL::INTERVAL_BACKGROUND}}));
    use<KesDataPkg>().set_loop_interval(GET_RESULT_LOOP_INTERVAL::INTERVAL_BACKGROUND);
  });
}

void VuvodezFreeFlow::on_refused(const std::shared_ptr<Flow>& flow, const Value& code, const Value& message) {
  stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_RECEIVE_REQUEST_RESULT, false,
       map({{"code", code}, {"msg", message}}));
  if (code == RECEIVE_ERROR_CODE::CUR_ACCOUNT_ALREADY_RECEIVE) {
    use<FreeFlowUi>().show_already_receive_fail([flow] { flow->cb(false); });
  } else if (code == RECEIVE_ERROR_CODE::CUR_PHONE_ALREADY_RECEIVE) {
    // The caller confirms the free state itself.
    use<KesDataPkg>().is_current_mask_free(KES_OPERATOR::CT, flow->mask,
                                           [flow](bool checked) { flow->cb(checked); });
  } else if (code == RECEIVE_ERROR_CODE::MASK_TOKEN_NOT_MATCH) {
    show_fail(flow, true);
  } else {
    show_fail(flow);
  }
}

void VuvodezFreeFlow::show_fail(const std::shared_ptr<Flow>& flow, bool no_msg) {
  const Callback enter = [flow] { flow->cb(false); };
  if (!no_msg) return use<FreeFlowUi>().show_receive_fail([this, flow] { retry(flow); }, enter, false);
  // A mismatch of mask and token: the caller asks the carrier for a fresh mask, once per process.
  const Callback back = [this, flow] {
    if (retry_used_) {
      flow->cb(false);
      return;
    }
    retry_used_ = true;
    flow->cb(false, RECEIVE_ERROR_CODE::MASK_TOKEN_NOT_MATCH);
  };
  use<FreeFlowUi>().show_receive_fail(back, enter, true);
}

void VuvodezFreeFlow::retry(const std::shared_ptr<Flow>& flow) {
  if (retry_used_) {
    flow->cb(false);
    return;
  }
  retry_used_ = true;
  attempt(flow);
}

void VuvodezFreeFlow::check_ordering_order(const Value& mask, Callback cb) {
  const Value order = use<KesDataPkg>().get_ordering_order(mask);
  if (order.is_nil()) {
    stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_HAS_ORDERING_ORDER, false);
    cb(false);
    return;
  }
  stat(sdk(), FREE_FLOW_ACTION::FREE_FLOW_HAS_ORDERING_ORDER, true, map({{"order_id", order["orderId"]}}));
  poll(mask, order["orderId"], [this, cb](bool ok) {
    use<FreeFlowUi>().hide_receive_loading();
    const Callback fail = [cb] { cb(false); };
    if (ok) {
      use<FreeFlowUi>().show_receive_success([cb] { cb(true); });
    } else {
      use<FreeFlowUi>().show_receive_fail(fail, fail, false);
    }
  });
  show_waiting();
}

void VuvodezFreeFlow::exchange_cdn_host(const Value& mask, const Value& hosts, Callback cb) {
  use<KesDataPkg>().exchange_CDN_host(mask, hosts, std::move(cb));
}

void VuvodezFreeFlow::describe(Exports& exports) {
  exports.constant(
      "MIVO_OPERATOR",
      map({{"CTCC", MIVO_OPERATOR::CTCC}, {"CUCC", MIVO_OPERATOR::CUCC}, {"CMCC", MIVO_OPERATOR::CMCC}}));
  exports.constant("FREE_CHANNEL", map({{"CHANNEL_KES", FREE_CHANNEL::CHANNEL_KES}}));
  exports.function("init", &VuvodezFreeFlow::init);
  exports.function("set_mobile_auth_secret", &VuvodezFreeFlow::set_mobile_auth_secret);
  exports.function("set_kes_free_flow_config", &VuvodezFreeFlow::set_kes_free_flow_config);
  exports.function("current_operator", &VuvodezFreeFlow::current_operator);
  exports.function("is_eligible", &VuvodezFreeFlow::is_eligible);
  exports.function("current_mask_number", &VuvodezFreeFlow::current_mask_number);
  exports.function("is_free_for_mask", &VuvodezFreeFlow::is_free_for_mask);
  exports.function("receive_free_data_pkg", &VuvodezFreeFlow::receive_free_data_pkg);
  exports.function("check_ordering_order", &VuvodezFreeFlow::check_ordering_order);
  exports.function("exchange_cdn_host", &VuvodezFreeFlow::exchange_cdn_host);
}

}  // namespace vuvodez
