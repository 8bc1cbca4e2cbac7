// The one front through which components record analytics events. It adds the public parameters and routes
// each event to the analytics SDK and to the performance monitor. No operation reports a failure.
//
//   use<Stat>().stat_action("open_page", "notice", true, map({{"id", id}}));
//
// A params map is filled in place and leaves the device: pass no token or key in it (see mask_secrets).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"

namespace vuvodez {

// Options of an event, as keys of its params. Any value but false sets one.
namespace STAT_KEY {
inline constexpr std::string_view IS_UPLOAD_NOW = "is_upload_now";
inline constexpr std::string_view IS_PRIORITY_HIGH = "is_priority_high";  // Yields to IS_UPLOAD_NOW.
inline constexpr std::string_view DORIX_ONLY = "dorix_only";  // For the performance monitor alone.
}  // namespace STAT_KEY

inline constexpr std::string_view kActionEvent = "sdk.lua.action";
inline constexpr std::string_view kBusinessEvent = "sdk.lua.bizid";
inline constexpr std::string_view kNotificationEvent = "sdk.notification.receive";

class Stat final : public Module {
 public:
  using Module::Module;
  void load() override;

  // --- Events ---

  // Texts among the first three arguments are trimmed; other values pass as they are.
  void stat_action(const Value& action, const Value& type = {}, const Value& result = {},
                   const Value& params = {});
  // The result is the text "false". A map in the third place is the params; anything else is the code.
  void stat_action_fail(const Value& action, const Value& type = {}, const Value& code_or_params = {},
                        const Value& msg = {});
  // Like `stat_action`, with high priority.
  void stat_fatal_error(const Value& action, const Value& type = {}, const Value& result = {},
                        const Value& params = {});
  // Like `stat_action`, as a kNotificationEvent.
  void stat_push(const Value& action, const Value& type = {}, const Value& result = {},
                 const Value& params = {});
  void stat_bizid(const Value& bizid, const Value& biztype = {}, const Value& bizresult = {},
                  const Value& params = {});

  // What cloud play puts into an action's params before it sends it, with high priority.
  struct CloudFields {
    const Value& game_session;
    const Value& trace_id;
    const Value& ab_flag;
  };
  // `stat_action` as cloud play sends it: "game_session", "trace_id", "is_priority_high" = true and
  // "is_ab_on" are put into params first. Where no debug line stands between them, those, the action's, the
  // public and the analytics adapter's fields go in with one walk, each where the puts one after another
  // would leave it. Params nil stands for a record of the statistic's own, which no caller sees: it is made
  // only for those who read it, and begins with the fields `first`.
  void stat_cloud_action(const Value& action, const Value& type, const Value& result, const Value& params,
                         const CloudFields& cloud, std::span<const Field> first = {});

  // For the performance monitor alone. A failure's result is the boolean false.
  void stat_action_dorix(const Value& action, const Value& type = {}, const Value& result = {},
                         const Value& params = {});
  void stat_action_fail_dorix(const Value& action, const Value& type = {}, const Value& code_or_params = {},
                              const Value& msg = {});

  // At most `max_count` (else 30) failed actions per module and key in a process, numbered in `count`.
  void stat_error_with_limit(std::string_view module, std::string_view key, const Value& action,
                             const Value& type = {}, const Value& params = {},
                             std::optional<double> max_count = {});
  // The same, for events that are no errors.
  void stat_action_with_limit(std::string_view module, std::string_view key, const Value& action,
                              const Value& type = {}, const Value& params = {},
                              std::optional<double> max_count = {});

  // Sends the events that wait for the initialisation of the analytics SDK.
  void flush_cached_events();
  // Nil while the device id is unknown.
  Value get_trace_id();
  // The next event reads the versions of its public parameters again.
  void reset_has_init_public_params_flag();

  // --- The environment. Each getter gives a deep copy. ---

  Value acc_info();   // {accountCh, accountId, chuid, chUserType}
  Value dev_info();   // {brand, model, res, os, language, ...}
  Value chl_info();   // {ch, subCh}
  Value game_info();  // {pkgName, appVer, abType, ptid}
  Value env_info();   // {runId, accInfo, devInfo, chInfo, gmInfo}
  // All but the account is rebuilt at the next use, with a new `runId`.
  void reset_env_info();

  // `listener(account info)` runs at every login, logout and change of the user. It is held once.
  void register_acc_info_change_listener(Callback listener);
  void unregister_acc_info_change_listener(const Callback& listener);

  // For those who upload events themselves: cb({envInfo, appId, event, params, time}). It answers at once,
  // or 2.5 s later while the user agent is still awaited.
  void get_jf_format_data(const Value& event_name, const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  // Params nil stands for a record of the statistic's own that begins with `first`.
  void send_action(const Value& event, const Value& action, const Value& type, const Value& result,
                   const Value& params, const CloudFields* cloud = nullptr,
                   std::span<const Field> first = {});
  void put_cloud_fields(const Value& params, const CloudFields& cloud) const;
  // Adds the public params, then delivers.
  void route(const Value& event, const Value& params);
  // To the analytics SDK and the performance monitor, as the params' options say.
  void deliver(const Value& event, const Value& params);
  const Value& upload_option(bool is_upload_now, bool is_priority_high) const;
  struct ActionFields {
    const Value& action;
    const Value& type;
    const Value& result;
  };
  // All the fields of a cloud action in one walk, then delivered; its trace id is not nil, and params nil
  // stands for a record of its own.
  void send_cloud_action(const Value& event, const ActionFields& action, const Value& params,
                         const CloudFields& cloud, std::span<const Field> first);
  // Whether a record of the statistic's own can begin with `first` and take the other fields after them:
  // none of those names an option or a field that the statistic puts, and none is named twice.
  bool may_lead(std::span<const Field> first) const;
  // The values of the public params, the versions read first when they are due.
  struct PublicValues {
    const std::array<Value, 5>& versions;
    Value ab_type;
    Value network;
  };
  PublicValues read_public_values();
  // With an action's fields, those are put first, in the same walk.
  void add_public_params(const Value& params, const ActionFields* action = nullptr);

  // The keys that every event gets, made once, so that an event adds no copies of them.
  struct Keys {
    Keys();
    std::array<Value, 5> versions;  // In the order of the public version parameters.
    Value ab_type = "ab_type";
    Value net_type_name = "net_type_name";
    Value action = "action";
    Value type = "type";
    Value result = "result";
    Value true_value = true;
    // The keys of a cloud action's fields in their order, and each as JSON with its colon.
    static constexpr size_t kCloudFields = 16;
    std::array<Value, kCloudFields> cloud;
    std::array<std::string, kCloudFields> cloud_json;
    Value action_event = kActionEvent;
    Value business_event = kBusinessEvent;
    Value notification_event = kNotificationEvent;
    // The options maps for the analytics adapter.
    Value upload_now, priority_high, no_option;
  };

  const Keys keys_;
  // The values of the public version parameters, in their order, read once; none while they are due.
  std::optional<std::array<Value, 5>> versions_;
  std::map<std::pair<std::string, std::string>, int64_t> sent_by_key_;
  bool has_awaited_user_agent_ = false;
};

}  // namespace vuvodez
