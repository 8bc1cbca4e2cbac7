/*
 * An event goes through `takes_event`, which decides whether it can be delivered and warns if not,
 * and then `post_event`, which completes the labels and posts them. `post_event` uses the monitor
 * without testing it, so it may be called only after `takes_event` has returned true. Dynamic
 * labels go to the monitor by a separate way.
 */
#include "vuvodez/log/apm_bridge.h"

#include <utility>

#include "vuvodez/apm/apm_package.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/libs/http_tracing.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "to_dorix";

}  // namespace

bool ApmBridge::is_dorix_enabled() {
  // Only the monitor's presence is remembered; the tracing switch is read again at each call while
  // a monitor is present, so the answer can still change.
  if (!is_monitor_present_) is_monitor_present_ = use<ApmPackage>().monitor() != nullptr;
  return *is_monitor_present_ && use<HttpTracing>().opentracing_enable();
}

void ApmBridge::commit_event(std::string_view event_name, const Value& params) {
  if (takes_event()) post_event(event_name, params);
}

bool ApmBridge::takes_event() {
  if (is_dorix_enabled()) return true;
  use<Log>().warn(kTag, "commit_event skip, dorix not enabled");
  return false;
}

void ApmBridge::post_event(std::string_view event_name, const Value& params) {
  const Value package = use<PackageInfo>().get_pkg_info();
  const Value labels = table_or_empty(params);
  labels.set("ab_type", package["ab_type"].or_else(""));
  labels.set("net_type_name", use<Sysinfo>().network_type_name().or_else(""));
  // The first of msg, code and result that is present becomes the message: labels with only a code
  // of 5 post "5".
  const Value message = labels["msg"].or_else(labels["code"]).or_else(labels["result"]).or_else("empty_msg");
  use<ApmPackage>().monitor()->post(event_name, labels, package["sdk_trace_id"].or_else(0), to_text(message),
                                    map());
}

void ApmBridge::add_dynamic_label(std::optional<std::string_view> label, Callback value_of) {
  Log& log = use<Log>();
  // Looked up afresh rather than taken from `is_monitor_present_`.
  PerformanceMonitor* monitor = use<ApmPackage>().monitor();
  if (!label || label->empty()) {
    log.warn(kTag, "add_dynamic_label skip, label is nil or empty");
  } else if (monitor == nullptr) {
    log.warn(kTag, "add_dynamic_label skip for dorix not exists, label:", *label);
  } else {
    log.debug(kTag, "add_dynamic_label begin, label:", *label);
    monitor->add_dynamic_label(*label, std::move(value_of));
  }
}

void ApmBridge::describe(Exports& exports) {
  exports.function("is_dorix_enabled", &ApmBridge::is_dorix_enabled);
  exports.function("commit_event", &ApmBridge::commit_event);
  exports.function("add_dynamic_label", &ApmBridge::add_dynamic_label);
}

}  // namespace vuvodez
