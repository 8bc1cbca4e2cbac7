#include "vuvodez/push/push.h"

#include <cmath>
#include <string>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/push/push_event.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kPushFrontTag;
constexpr std::string_view kInit = "LOCAL_NOTIFICATION_INIT";
constexpr std::string_view kAdd = "ADD_LOCAL_NOTIFICATION";
constexpr std::string_view kRemove = "REMOVE_LOCAL_NOTIFICATION";

// A missing field counts as 0.
Seconds delay_of(const Value& calendar) {
  const auto field = [&](std::string_view name) { return to_number(calendar[name]).number_or(0); };
  const Seconds delay =
      field("day") * 24h + field("hour") * 1h + field("minute") * 1min + field("second") * 1s;
  return std::isfinite(delay.count()) ? delay : 0s;  // The record could not be saved with anything else.
}

}  // namespace

void Push::init(const Value& handlers) {
  if (inited_) return use<Log>().debug(kTag, "already init and return");
  set_push_handlers(handlers);
  use<Topics>().publish(topic::push::INITED, true);
  inited_ = true;

  sdk().register_cb("CALLBACK_LOCAL_NOTIFICATION", [this](const Value& /*id*/, std::string_view text) {
    on_host_event(json::decode(text));
  });
  if (on_android()) use<HostCalls>().invoke(kInit);
  if (on_ios()) use<HostCalls>().sync_call(kInit);
  pending_.remove_due_before(static_cast<double>(sdk().wall_time()));
}

void Push::set_push_handlers(const Value& handlers) {
  handlers_ = handlers;
  set_vendor_handlers_(handlers_);
}

void Push::set_push_vendor(Vendor& vendor) {
  attach([&vendor](const Value& handlers) { vendor.set_handlers(handlers); });
}

void Push::attach(Callback set_handlers) {
  require(static_cast<bool>(set_handlers), "vendor is not valid");
  set_vendor_handlers_ = std::move(set_handlers);
  set_vendor_handlers_(handlers_);
}

void Push::on_host_event(const Value& event) {
  if (const auto name = push_event::local_handler_for(event["event"].text())) {
    push_event::call_handler(sdk(), handlers_, *name, event["value"]);
  }
}

std::optional<int64_t> Push::schedule(const Value& title, const Value& content, const Value& calendar,
                                      const Value& ext, const Value& config) {
  require(calendar.is_table(), "calendar is not valid");
  calendar.set("mode", "delay");
  const Value answer = send_to_host(map({{"title", title},
                                         {"content", content},
                                         {"calendar", calendar},
                                         {"ext", ext.or_else(map())},
                                         {"config", config.or_else(map())}}));
  const std::optional<int64_t> id = to_number(answer["notify_id"]).integer();
  if (id) {
    const double due = static_cast<double>(sdk().wall_time()) + delay_of(calendar).count();
    pending_.add(to_text(*id), due, max_local_push_notifyids_);
  }
  return id;
}

Value Push::send_to_host(const Value& request) {
  if (on_android()) return use<HostCalls>().sync_command(kAdd, request);
  if (on_ios()) return json::decode(use<HostCalls>().sync_call(kAdd, JsonRecord{request}).text());
  return {};
}

void Push::async_add_local_notification(const Value& title, const Value& content, const Value& calendar,
                                        const Value& ext, const Value& config, const Callback& cb) {
  if (cb) cb(add_local_notification(title, content, calendar, ext, config));
}

void Push::cancel(const Value& notify_id) {
  if (!notify_id.is_number() && !notify_id.has_text()) return use<Log>().warn(kTag, "notify_id is not valid");
  const std::string id = to_text(notify_id);
  const Value request = map({{"notify_id", id}});
  if (on_android()) use<HostCalls>().invoke(kRemove, request);
  if (on_ios()) use<HostCalls>().sync_call(kRemove, JsonRecord{request});
  pending_.remove(id);
}

void Push::cancel_all() {
  for (const Value::Entry& entry : pending_.entries().entries()) remove_local_notification(entry.key);
  pending_.clear();
}

void Push::print_all_local_notification() {
  const Value record = pending_.entries();
  if (record.empty()) use<Log>().debug(kTag, "not has notify id");
  for (const Value::Entry& entry : record.entries())
    use<Log>().debug(kTag, "notify id ", entry.key, ": ", entry.value);
}

void Push::describe(Exports& exports) {
  exports.function("init", &Push::init);
  exports.function("set_push_handlers", &Push::set_push_handlers);
  exports.function("set_push_vendor",
                   [this](const Value& vendor) { attach(vendor["set_handlers"].callback()); });
  exports.function("add_local_notification", add_local_notification);
  exports.function("async_add_local_notification", &Push::async_add_local_notification);
  exports.function("remove_local_notification", remove_local_notification);
  exports.function("remove_all_local_notification", remove_all_local_notification);
  exports.function("print_all_local_notification", &Push::print_all_local_notification);
  exports.variable("inited", [this] { return inited_; });
  exports.variable("max_local_push_notifyids", [this] { return max_local_push_notifyids_; });
}

}  // namespace vuvodez
