#include "vuvodez/vendors/services/apm.h"

#include <algorithm>
#include <cmath>

#include "vuvodez/apm/apm_package.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/log/apm_bridge.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_apm#";
constexpr std::string_view kChannel = "APM";
constexpr Seconds kDefaultPeriod = 900s;
constexpr Seconds kShortestPeriod = 300s;
constexpr int64_t kSmallestGap = 300;
constexpr Seconds kFirstRunDelay = 5s;
// Their URL bases are probed; the platform's services share one data centre, so the gateway stands for all.
constexpr std::string_view kProbedServices[] = {"quarvel"};
constexpr std::string_view kEventName = "apm.net.netanalysis";
constexpr std::string_view kPingCmd = "apm.net.ping";
constexpr std::string_view kRouteCmd = "apm.net.traceroute";
// What the native side reports for a host name that does not resolve.
constexpr std::string_view kUnresolvable = "5";

std::string_view without_scheme(std::string_view address) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (address.starts_with(scheme)) return address.substr(scheme.size());
  }
  return address;
}

// A status or code of another kind from the host is left out: its text would be its address.
std::string plain_text(const Value& value) {
  return value.is_text() || value.is_number() ? to_text(value) : std::string();
}

std::string status_text(const Value& item) {
  return concat(plain_text(item["status"]), "(", plain_text(item["code"]), ")");
}

}  // namespace

NetworkDiagnostics::NetworkDiagnostics(Sdk& sdk)
    : Vendor(sdk, std::string(kChannel), operations_of<NetworkDiagnostics>()), period_(kDefaultPeriod) {}

void NetworkDiagnostics::set_frequnce_per_sec(double seconds) {
  if (!std::isfinite(seconds)) return use<Log>().warn(kTag, "frequnce_per_sec is not a finite number");
  period_ = std::max(Seconds(seconds), kShortestPeriod);
}

void NetworkDiagnostics::init(const VendorOptions& opt, const Callback& cb) {
  Log& log = use<Log>();
  log.debug(kTag, "apmsdk start init!");
  if (is_initialised_) {
    log.debug(kTag, "apmsdk had inited");
    cb(true);
    return;
  }
  opt_ = opt;
  for (std::string_view service : kProbedServices) add_target(use<Config>().get_config(service));
  add_target(use<ChatServer>().get_server_addr());
  ConfigCenter& config_center = use<ConfigCenter>();
  apply_network_config(config_center.get_config(NAMESPACE::NETWORK));
  use<ApmPackage>().init();

  if (is_enabled_) use<Timer>().once(kFirstRunDelay, [this] { on_schedule(); });
  config_center.subscribe(NAMESPACE::NETWORK, on_network_config_);
  config_center.subscribe(NAMESPACE::APM, [] {});
  use<Topics>().subscribe(topic::quarvel::NETWORK_STATE_CHANGE, on_network_change_);
  use<Stat>().register_acc_info_change_listener(
      [this](const Value& account) { account_info_ = table_or_empty(account); });
  ApmBridge& bridge = use<ApmBridge>();
  for (const auto& [label, field] : {std::pair{"acc_ch", "accountCh"},
                                     {"acc_ch_uid", "chuid"},
                                     {"acc_ch_user_type", "chUserType"},
                                     {"acc_account_id", "accountId"}}) {
    bridge.add_dynamic_label(label, [this, field = field] { return account_info_[field]; });
  }
  is_initialised_ = true;
  cb(true);
}

void NetworkDiagnostics::add_target(const Value& address) {
  if (address.has_text()) targets_.emplace_back(without_scheme(address.text()));
}

void NetworkDiagnostics::apply_network_config(const Value& record) {
  network_config_ = table_or_empty(record);
  const Value config = network_config_["config"];
  if (!config.is_table()) return;
  const Value net_any = table_or_empty(config["net_any"]);
  for (const Value& host : net_any["domains"].items()) {
    if (!host.has_text()) continue;  // A domain is a text; a table's would be its address.
    const std::string text = host.text();
    if (std::find(targets_.begin(), targets_.end(), text) == targets_.end()) targets_.push_back(text);
  }
  set_frequnce_per_sec(net_any["frequnce_per_sec"].number_or(kDefaultPeriod.count()));
  is_enabled_ = net_any["frequnce_enable"].is_nil() || net_any["frequnce_enable"].truthy();
}

void NetworkDiagnostics::on_schedule() {
  if (is_enabled_) use<Timer>().once(period_, [this] { on_schedule(); });
  detect_if_due();
}

void NetworkDiagnostics::detect_if_due() {
  const int64_t now = sdk().wall_time();
  if (last_detection_ != 0 && now - last_detection_ <= kSmallestGap) return;
  last_detection_ = now;
  start_detect();
}

void NetworkDiagnostics::on_network_change(const Value& state) {
  if (!is_first_network_event_ || !state.is_table()) return;
  if (!state["state"].is_nil() && to_text(state["state"]) != "0") detect_if_due();
  is_first_network_event_ = false;
}

void NetworkDiagnostics::start_detect() {
  const Value hosts = list();
  for (const std::string& target : targets_) {
    if (!disabled_.contains(target)) hosts.push(target);
  }
  if (hosts.empty() || !is_enabled_) return;
  ping(hosts, [this](bool succ, const Value& items) {
    if (!succ) return;
    for (const Value& item : items.items()) report_ping(item);
  });
  traceroute(hosts, [this](bool succ, const Value& items) {
    if (!succ) return;
    for (const Value& item : items.items()) report_route(item);
  });
}

void NetworkDiagnostics::report_ping(const Value& item) {
  const Value labels = map({{"target", item["target"]}, {"cmd", kPingCmd}});
  Value stats = map();
  const Value data = item["data"].is_text() ? json::decode(item["data"].text()) : Value();
  if (data.is_map()) {
    stats = map({{"avg_delay", data["avg_delay"].or_if_nil(-1)},
                 {"loss", data["loss"].or_if_nil(-1)},
                 {"count", data["count"].or_if_nil(-1)}});
    labels.set("target_ip", data["target_ip"].or_if_nil(""));
  }
  report(labels, status_text(item), stats);
  disable_if_unresolvable(item);
}

void NetworkDiagnostics::report_route(const Value& item) {
  const Value labels = map({{"target", item["target"]}, {"cmd", kRouteCmd}});
  report(labels, item["data"].has_text() ? item["data"].text() : status_text(item), map());
  disable_if_unresolvable(item);
}

void NetworkDiagnostics::disable_if_unresolvable(const Value& item) {
  const std::optional<std::string> target = read_key(item["target"]);
  if (to_text(item["code"]) == kUnresolvable && target) disabled_.insert(*target);
}

void NetworkDiagnostics::report(const Value& labels, const std::string& message, const Value& stats) {
  if (PerformanceMonitor* monitor = use<ApmPackage>().monitor())
    monitor->post(kEventName, labels, 0, message, stats);
}

void NetworkDiagnostics::ping(const Value& hosts, Callback cb) {
  probe("CAST_NETWORK_PING", hosts, std::move(cb));
}

void NetworkDiagnostics::traceroute(const Value& hosts, Callback cb) {
  probe("CAST_NETWORK_TRACEROUTE", hosts, std::move(cb));
}

void NetworkDiagnostics::probe(std::string_view command, const Value& hosts, Callback cb) {
  const Value targets = hosts.is_table() ? hosts : list();
  const bool is_ping = command == "CAST_NETWORK_PING";
  if (on_windows()) {
    Sysinfo& sysinfo = use<Sysinfo>();
    return is_ping ? sysinfo.network_ping(targets, cb) : sysinfo.network_traceroute(targets, cb);
  }
  // Asynchronous, whatever the prefix says.
  use<Zuvoze>().async_call(kChannel, command, map({{"params", targets}}), {},
                           [this, is_ping, cb](bool succ, const Value& code_or_body, const Value& body) {
                             if (succ) {
                               const Value items = code_or_body["data"];
                               cb(true, items.is_table() ? items : list());
                               return;
                             }
                             use<Log>().debug(kTag, is_ping ? "ping fail:" : "traceroute fail:", code_or_body,
                                              " ", body["msg"]);
                             cb(false, to_text(code_or_body), to_text(body["msg"]));
                           });
}

void NetworkDiagnostics::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("set_frequnce_enable", &NetworkDiagnostics::set_frequnce_enable);
  exports.function("set_frequnce_per_sec", &NetworkDiagnostics::set_frequnce_per_sec);
  exports.function("ping", &NetworkDiagnostics::ping);
  exports.function("traceroute", &NetworkDiagnostics::traceroute);
  exports.function("start_detect", &NetworkDiagnostics::start_detect);
}

}  // namespace vuvodez
