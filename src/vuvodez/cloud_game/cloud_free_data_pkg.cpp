/*
 * Works out the current download type and pay type from the network, the operator and the
 * carrier's answers, then tells the registered listeners. Loading the static configuration picks
 * the mode: with the free-flow switch off, network changes simply choose between Wi-Fi and paid
 * data; with it on, a login runs the mask, package and eligibility steps, and network changes
 * count once that flow has ended. Questions to VuvodezFreeFlow are answered through callbacks,
 * which share current_mask_ and the cached answers in free_states_. Types are set before listeners
 * are notified, so a listener can read them back.
 */
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/free_flow/free_flow_ui.h"
#include "vuvodez/cloud_game/free_flow/vuvodez_free_flow.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/carrier/kes_datapkg.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "free_flow#cloud_free_data_pkg";

}  // namespace

void CloudFreeDataPkg::init() {
  // Kept in a member so that a repeated init() hands over the same observer.
  if (!config_observer_) config_observer_ = [this] { on_config_loaded(); };
  use<CloudAdapter>().observer_cloud_static_config_refresh(config_observer_);
}

bool CloudFreeDataPkg::is_mobile() { return use<CloudAdapter>().is_mobile_network(); }

bool CloudFreeDataPkg::is_ctcc() { return use<VuvodezFreeFlow>().current_operator() == MIVO_OPERATOR::CTCC; }

void CloudFreeDataPkg::stat(std::string_view action, const Value& result, const Value& params) {
  use<CloudStat>().stat_action(action, "free_flow", result, params);
}

// Changes the pair together and tells nobody; the caller notifies afterwards, through
// receive_over() or notify_pay_type_changed().
void CloudFreeDataPkg::set_types(int download_type, int pay_type) {
  download_type_ = download_type;
  pay_type_ = pay_type;
}

// Whatever is not mobile counts as free Wi-Fi, even having no network, which is why both network
// listeners first check that a network is available.
void CloudFreeDataPkg::set_by_network() {
  if (is_mobile()) {
    set_types(DATA_DOWNLOAD_TYPE::PAID_4G, DATA_PAY_TYPE::PAY);
  } else {
    set_types(DATA_DOWNLOAD_TYPE::WIFI, DATA_PAY_TYPE::FREE);
  }
}

void CloudFreeDataPkg::on_config_loaded() {
  stat("cloud_free_flow_config_cb", true, map({{"free_flow_open", is_free_flow_open_}}));
  set_by_network();
  // The baseline for the switch notice in notify_pay_type_changed(): starting on paid data, a
  // later change to FREE_4G is seen as a switch.
  last_download_type_ = download_type_;
  Topics& topics = use<Topics>();
  // The switch is read here to choose the subscriptions, so set_is_free_flow_open() has to be
  // called before the configuration loads to select the mode.
  if (!is_free_flow_open_) {
    if (!plain_network_listener_) plain_network_listener_ = [this] { on_plain_network_change(); };
    topics.subscribe(topic::quarvel::NETWORK_STATE_CHANGE, plain_network_listener_);
    return;
  }
  if (!free_network_listener_) {
    free_network_listener_ = [this] { on_free_network_change(); };
    login_handler_ = [this] { on_login(); };
  }
  topics.subscribe(topic::quarvel::NETWORK_STATE_CHANGE, free_network_listener_);
  topics.subscribe(topic::quarvel::ACQUIRE, login_handler_);
  use<VuvodezFreeFlow>().init(FREE_CHANNEL::CHANNEL_KES, [this](bool succ, const Value& message) {
    use<Log>().info(kTag, "free flow init: ", succ, ", ", message);
  });
}

void CloudFreeDataPkg::notify_pay_type_changed() {
  stat("free_flow_notify_data_pay_changed", {}, map({{"pay_type", pay_type_}}));
  if (is_free_flow_open_) {
    // The notice appears on entering FREE_4G: going from 2 to 3 shows it, while a further
    // notification at 3 finds 3 as the last type and does not.
    if (download_type_ == DATA_DOWNLOAD_TYPE::FREE_4G && last_download_type_ != DATA_DOWNLOAD_TYPE::FREE_4G) {
      use<FreeFlowUi>().show_switch_to_free_flow();
    }
    last_download_type_ = download_type_;
  }
  pay_type_observers_.notify(pay_type_);
}

// Receive-over listeners run before the pay type observers. on_free_network_change() also comes
// here, to offer the host exchange again without going through receive_over().
void CloudFreeDataPkg::notify_receive_over_listeners(bool is_free) {
  receive_over_listeners_.notify(is_free);
  notify_pay_type_changed();
}

void CloudFreeDataPkg::receive_over(bool is_free) {
  stat("free_flow_notify_receive_data_pkg_over", {}, map({{"is_free", pay_type_}}));
  // Set before the listeners run; from now on on_free_network_change() reacts to network changes.
  receive_ended_ = true;
  notify_receive_over_listeners(is_free);
}

// Fetches the mask, then answers from free_states_ or asks the server. Without a mask the answer
// is false and nothing is cached. `force_query_server` skips just the lookup: the new answer still
// replaces the cached one. The mask stays in current_mask_ for the steps that follow.
void CloudFreeDataPkg::is_free(Callback cb, const Value& force_query_server) {
  if (!cb) {
    use<Log>().debug(kTag, "is_free without a callback");
    return;
  }
  const bool force = force_query_server.is_true();
  use<VuvodezFreeFlow>().current_mask_number([this, cb, force](const Value& mask) {
    if (mask.is_nil()) {
      current_mask_ = Value();
      cb(false);
      return;
    }
    current_mask_ = mask;
    const std::string key = to_text(mask);
    if (!force) {
      if (const auto found = free_states_.find(key); found != free_states_.end()) {
        cb(found->second);
        return;
      }
    }
    // The key is captured by value, so the answer is filed under the mask it was asked for even if
    // current_mask_ has changed by then.
    use<VuvodezFreeFlow>().is_free_for_mask(MIVO_OPERATOR::CTCC, mask, [this, key, cb](bool free) {
      free_states_[key] = free;
      cb(free);
    });
  });
}

// Runs the login decision in order: off mobile data or on another operator the flow ends at once,
// a number that is already free ends it as free, and otherwise an eligible number requests the
// package while an ineligible one has its pending order checked. The last two end in
// on_receive_result().
void CloudFreeDataPkg::on_login() {
  if (!is_free_flow_open_) return;
  free_states_.clear();  // A package that became active while the client was away counts at this login.
  const bool mobile = is_mobile();
  const bool ctcc = is_ctcc();
  stat("cloud_free_flow_acquire_cb", {}, map({{"is_mobile_network", mobile}, {"is_ctcc", ctcc}}));
  if (!mobile) {
    set_types(DATA_DOWNLOAD_TYPE::WIFI, DATA_PAY_TYPE::FREE);
    return receive_over(false);
  }
  if (!ctcc) {
    set_types(DATA_DOWNLOAD_TYPE::PAID_4G, DATA_PAY_TYPE::PAY);
    return receive_over(false);
  }
  is_free([this](bool free) {
    stat("cloud_free_flow_free_state", {}, map({{"is_free", free}}));
    if (free) {
      set_types(DATA_DOWNLOAD_TYPE::FREE_4G, DATA_PAY_TYPE::FREE);
      return receive_over(true);
    }
    // is_free() also answers false when there is no mask; that case is split off here because the
    // eligibility question and the requests after it need one.
    if (current_mask_.is_nil()) {
      set_types(DATA_DOWNLOAD_TYPE::PAID_4G, DATA_PAY_TYPE::PAY);
      return receive_over(false);
    }
    const bool eligible = use<VuvodezFreeFlow>().is_eligible(current_mask_);
    stat("cloud_free_flow_eligible", {}, map({{"eligible", eligible}}));
    if (eligible) {
      start_receive_data_pkg();
    } else {
      check_ordering_order();
    }
  });
}

// Works on the mask stored by the latest is_free(), so that call has to come first, also for
// callers using the exported function. The same holds for check_ordering_order().
void CloudFreeDataPkg::start_receive_data_pkg() {
  use<VuvodezFreeFlow>().receive_free_data_pkg(
      current_mask_, [this](bool succ, const Value& code) { on_receive_result(succ, code); });
}

void CloudFreeDataPkg::check_ordering_order() {
  use<VuvodezFreeFlow>().check_ordering_order(current_mask_,
                                              [this](bool succ) { on_receive_result(succ, Value()); });
}

void CloudFreeDataPkg::on_receive_result(bool succ, const Value& code) {
  // Success is confirmed by asking the server again. The query is forced because the login steps
  // have just cached false for this mask, and an unforced call would return that.
  if (succ) {
    return is_free(
        [this](bool free) {
          const bool mobile = is_mobile();
          if (free) {
            // The network may have changed while the request ran. With an active package but Wi-Fi
            // in use, the type is WIFI, the data is still free, and listeners are told false
            // because the free mobile route is not in use.
            set_types(mobile ? DATA_DOWNLOAD_TYPE::FREE_4G : DATA_DOWNLOAD_TYPE::WIFI, DATA_PAY_TYPE::FREE);
            return receive_over(mobile);
          }
          set_by_network();
          receive_over(false);
        },
        true);
  }
  // The login steps start over, clearing the cache and reading the mask again; the end of the flow
  // is not reported at this point.
  if (code == RECEIVE_ERROR_CODE::MASK_TOKEN_NOT_MATCH) return on_login();
  set_by_network();
  receive_over(false);
}

void CloudFreeDataPkg::on_plain_network_change() {
  if (!use<CloudAdapter>().is_network_available()) return;
  set_by_network();
  notify_pay_type_changed();
}

void CloudFreeDataPkg::on_free_network_change() {
  // Until the receive flow has ended, the types are left to the login steps.
  if (!receive_ended_ || !use<CloudAdapter>().is_network_available()) return;
  if (!is_mobile() || !is_ctcc()) {
    set_by_network();
    return notify_pay_type_changed();
  }
  // Not forced, so returning to a mobile network with a known mask is answered from the cache of
  // this login.
  is_free([this](bool free) {
    if (!free) {
      set_types(DATA_DOWNLOAD_TYPE::PAID_4G, DATA_PAY_TYPE::PAY);
      return notify_pay_type_changed();
    }
    set_types(DATA_DOWNLOAD_TYPE::FREE_4G, DATA_PAY_TYPE::FREE);
    // The download source exchanges its host through the receive-over listeners until one exchange worked.
    if (!host_exchanged_) return notify_receive_over_listeners(true);
    notify_pay_type_changed();
  });
}

// Asks for a replacement host using current_mask_ and rebuilds the URL as the original scheme, the
// new host and the original path. A failed exchange, a URL without a host, or a reply with no text
// for that host gives cb(false).
void CloudFreeDataPkg::exchange_download_host(const Value& url, Callback cb) {
  if (!cb) {
    use<Log>().debug(kTag, "exchange_download_host without a callback");
    return;
  }
  const std::string text = url.has_text() ? std::string(url.text()) : std::string();
  const ParsedUrl parsed = url::parse(text);
  const Value host = parsed.host ? Value(*parsed.host) : Value();
  stat("cloud_free_flow_exchange_host", {}, map({{"host", host}}));
  use<VuvodezFreeFlow>().exchange_cdn_host(
      current_mask_, list({host}),
      [this, cb, host, path = parsed.path_ori_str, scheme = parsed.scheme.value_or("")](
          bool succ, const Value& reply_or_code, const Value& message) {
        // The reply is a table keyed by the original host.
        const Value new_host = succ && host.has_text() ? reply_or_code[host.text()] : Value();
        if (!new_host.has_text() || new_host.text().empty()) {
          stat("cloud_free_flow_exchange_host_cb", false,
               succ ? map() : map({{"code", reply_or_code}, {"message", message}}));
          cb(false);
          return;
        }
        stat("cloud_free_flow_exchange_host_cb", true, map({{"origin_host", host}, {"new_host", new_host}}));
        // Stays set from the first success on, so later changes to free mobile data notify just
        // the pay type observers.
        host_exchanged_ = true;
        cb(true, concat(scheme, "://", new_host.text(), path));
      });
}

void CloudFreeDataPkg::check_and_show_ctcc_splash(Callback on_enter) {
  if (is_ctcc() && is_free_flow_open_) return use<FreeFlowUi>().show_receive_splash(std::move(on_enter));
  on_enter();
}

void CloudFreeDataPkg::describe(Exports& exports) {
  exports.constant("DATA_DOWNLOAD_TYPE", map({{"UNKNOWN", DATA_DOWNLOAD_TYPE::UNKNOWN},
                                              {"WIFI", DATA_DOWNLOAD_TYPE::WIFI},
                                              {"PAID_4G", DATA_DOWNLOAD_TYPE::PAID_4G},
                                              {"FREE_4G", DATA_DOWNLOAD_TYPE::FREE_4G}}));
  exports.constant("DATA_PAY_TYPE", map({{"FREE", DATA_PAY_TYPE::FREE}, {"PAY", DATA_PAY_TYPE::PAY}}));
  exports.function("init", &CloudFreeDataPkg::init);
  exports.function("set_is_free_flow_open", &CloudFreeDataPkg::set_is_free_flow_open);
  exports.function("is_free_flow_open", &CloudFreeDataPkg::is_free_flow_open);
  exports.function("is_ctcc", &CloudFreeDataPkg::is_ctcc);
  exports.function("is_free", &CloudFreeDataPkg::is_free);
  exports.function("start_receive_data_pkg", &CloudFreeDataPkg::start_receive_data_pkg);
  exports.function("check_ordering_order", &CloudFreeDataPkg::check_ordering_order);
  exports.function("exchange_download_host", &CloudFreeDataPkg::exchange_download_host);
  exports.function("get_current_data_pay_type", &CloudFreeDataPkg::get_current_data_pay_type);
  exports.function("get_current_download_type", &CloudFreeDataPkg::get_current_download_type);
  exports.function("register_data_pay_type_changed_cb", &CloudFreeDataPkg::register_data_pay_type_changed_cb);
  exports.function("unregister_data_pay_type_changed_cb",
                   &CloudFreeDataPkg::unregister_data_pay_type_changed_cb);
  exports.function("register_receive_data_pkg_over_cb", &CloudFreeDataPkg::register_receive_data_pkg_over_cb);
  exports.function("check_and_show_ctcc_splash", &CloudFreeDataPkg::check_and_show_ctcc_splash);
}

}  // namespace vuvodez
