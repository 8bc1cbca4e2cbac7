// Records the main flows (initialisation, login, payment, chat connection, flagged HTTP calls) as pairs of
// events that share a trace id, and carries the technical events and main-path actions of other components.
//
// Before `init` everything is dropped, except the start of a trace, which initialises. A params map is filled
// in place and leaves the device: pass no token or key in it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace quality_event {
inline constexpr std::string_view SDK_START_UP = "sdk.init.invoke";
inline constexpr std::string_view SDK_START_UP_END = "sdk.init.end";
inline constexpr std::string_view SDK_VENDOR_LOGIN_INVOKE = "sdk.vendorlogin.invoke";
inline constexpr std::string_view SDK_VENDOR_LOGIN_END = "sdk.vendorlogin.end";
inline constexpr std::string_view SDK_ACQUIRE_INVOKE = "sdk.acquire.invoke";
inline constexpr std::string_view SDK_ACQUIRE_END = "sdk.acquire.end";
inline constexpr std::string_view SDK_ACQUIRE_HTTP_DATA = "sdk.acquire.http.data";
inline constexpr std::string_view SDK_REGISTER_SUCC = "sdk.register.succ";
inline constexpr std::string_view SDK_ROLE_LOGIN_INVOKE = "sdk.login.invoke";
inline constexpr std::string_view SDK_ROLE_LOGIN_END = "sdk.login.end";
inline constexpr std::string_view SDK_PAY_INVOKE = "sdk.pay.invoke";
inline constexpr std::string_view SDK_PAY_CREATE_ORDER_INVOKE = "sdk.pay.createorder.invoke";
inline constexpr std::string_view SDK_PAY_END = "sdk.pay.end";
inline constexpr std::string_view SDK_HTTP_INVOKE = "sdk.http.invoke";
inline constexpr std::string_view SDK_HTTP_FINISH = "sdk.http.finish";
inline constexpr std::string_view SDK_REALNAME_QRSCAN = "sdk.realname.qrscan";
inline constexpr std::string_view SDK_CHAT_CONNECT = "sdk.chat.connect";
}  // namespace quality_event

class QualityLog final : public Module {
 public:
  using Module::Module;

  // Starts to follow the topics of initialisation, payment and registration. Runs once.
  void init();

  // --- The login chain. Its three steps share one trace, which each invoke starts afresh. ---

  void log_vendor_login_invoke(const Value& vendor);
  void log_vendor_login(const Value& vendor);
  void log_vendor_login_failed(const Value& vendor, const Value& code, const Value& msg);
  void log_acquire_invoke(const Value& platform);
  void log_acquire(const Value& vendor);
  void log_acquire_failed(const Value& vendor, const Value& code, const Value& msg);
  void log_acquire_http_data(const Value& sub_params);
  void log_login_invoke();
  void log_login();
  void log_login_failed(const Value& code, const Value& msg);

  // --- Events without a trace ---

  // The params travel as `sub_params` of the event.
  void commit_event(std::string_view event_name, const Value& params = {}, bool is_priority_high = false);

  // A statistics action of high priority. Params that hold `sub_params` stand for those.
  void commit_action_main(const Value& action, const Value& action_type = {}, const Value& result = {},
                          const Value& params = {});
  void commit_action_succ_main(const Value& action, const Value& action_type = {}, const Value& params = {});
  void commit_action_fail_main(const Value& action, const Value& action_type = {}, const Value& code = {},
                               const Value& msg = {}, const Value& params = {});

  // --- HTTP and chat ---

  // The callback to hand on in place of `cb`; both take the response record. Request parameters with the flag
  // `trace` get the header "trace-id" and a pair of events. With `is_apm_collect` the call is counted, at the
  // cost since `start_clock` (a reading of `system_clock`).
  Callback make_log_http_callback(std::string_view url, bool is_post, const Value& params, Callback cb,
                                  double start_clock, bool is_apm_collect);

  // One step of a chat connection, by the name of its state.
  void socket_connect_statistics(const Value& state, const Value& params = {}, const Value& error_msg = {});

  void describe(Exports& exports) override;

 private:
  struct Trace {
    std::string id;
    double start_clock;
  };
  enum class Priority { kNormal, kHigh };

  void end_payment(bool success, const Value& payment);
  Value with_cloud_tag(const Value& record);
  Value plugin_versions();
  // Nil, after a warning, before `init`.
  Value main_action_params(const Value& params);

  // Each gives the event record around the sub parameters.
  Value start_trace(std::string_view name, const Value& sub_params);
  Value end_trace(std::string_view name, const Value& sub_params);
  Value untraced_record(const Value& sub_params);
  Value base_record(const Value& sub_params);

  // To the analytics SDK alone, and to the performance monitor as well.
  void send(std::string_view event, const Value& record, Priority priority);
  void send_to_both(std::string_view event, const Value& record, Priority priority = Priority::kHigh);

  bool is_initialised_ = false;
  std::map<std::string, Trace, std::less<>> open_traces_;
  Value plugin_versions_;
};

}  // namespace vuvodez
