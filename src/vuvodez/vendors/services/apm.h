// `vendors.apm`, the vendor "APM": network diagnostics. Shortly after start-up, periodically and at the first
// change of the network it pings and traces the route to the service hosts, through the native SDK of the
// channel "APM", and reports every result to the performance monitor. It also labels the monitor's records
// with the account's channel. Windows has no probes: there each fails, and nothing is reported.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "vuvodez/core/time.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class NetworkDiagnostics final : public Vendor {
 public:
  explicit NetworkDiagnostics(Sdk& sdk);

  // Never fails; a second call does nothing.
  void init(const VendorOptions& opt, const Callback& cb) override;

  void set_frequnce_enable(bool is_on) { is_enabled_ = is_on; }
  // Seconds between scheduled detections, at least 300.
  void set_frequnce_per_sec(double seconds);

  // (hosts, cb): cb(true, results) or cb(false, code, message), codes and messages as texts.
  void ping(const Value& hosts, Callback cb);
  void traceroute(const Value& hosts, Callback cb);
  // One detection now, unless the diagnostics are off.
  void start_detect();

  void describe(Exports& exports) override;

 private:
  void probe(std::string_view command, const Value& hosts, Callback cb);
  // A text address, without its scheme.
  void add_target(const Value& address);
  void apply_network_config(const Value& record);
  void on_schedule();
  void on_network_change(const Value& state);
  // Runs a detection when the last one lies more than the smallest gap back, or none has run.
  void detect_if_due();
  void report_ping(const Value& item);
  void report_route(const Value& item);
  void report(const Value& labels, const std::string& message, const Value& stats);
  void disable_if_unresolvable(const Value& item);

  bool is_initialised_ = false;
  bool is_enabled_ = true;
  Seconds period_;
  int64_t last_detection_ = 0;
  bool is_first_network_event_ = true;
  std::vector<std::string> targets_;
  std::set<std::string, std::less<>> disabled_;
  Value account_info_ = map();
  Value network_config_ = map();
  const Callback on_network_config_ = [this](const Value& record) { apply_network_config(record); };
  const Callback on_network_change_ = [this](const Value& state) { on_network_change(state); };
};

}  // namespace vuvodez
