// `vendors.oversea_applog`: the one place where the SDK's own events, and those that other components commit,
// reach the attribution media. Until the gateway has initialised, events for media that have not registered
// yet are held back; each media gets those meant for it once, in the order of their commits.
//
// Options of a commit: `medias` (keys; "FIREBASE" and "APPSFLYER" when absent, "JF" is the analytics SDK) and
// `include_all_medias`. The whole record goes on to the analytics SDK.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/attribution/purchase_messages.h"

namespace vuvodez {

class Vendor;

namespace APPLOG_EVENT {
inline constexpr std::string_view SDK_INSTALL = "mv_sdk_install";
inline constexpr std::string_view SDK_STARTUP = "mv_sdk_startup";
inline constexpr std::string_view SDK_STARTUP_SUCC = "mv_sdk_startup_succ";
inline constexpr std::string_view SDK_REGISTER = "mv_register";
inline constexpr std::string_view SDK_LOGIN = "mv_login";
inline constexpr std::string_view SDK_PURCHASE = "mv_purchase";
inline constexpr std::string_view SDK_CREATE_ROLE = "mv_role_create";
}  // namespace APPLOG_EVENT

class OverseaApplog final : public Module {
 public:
  explicit OverseaApplog(Sdk& sdk);

  // Starts to send the SDK's own events. The first registration runs it.
  void init();
  // For the end of an adapter's `init` (see attribution_media.h). One without `commit_event` is refused.
  void register_applog_events(std::string_view key, Vendor& vendor);

  // Each media gets a copy of its own of the params.
  void commit_event(const Value& event_name, const Value& params = {}, const Value& options = {});
  void commit_event_to_all_medias(const Value& event_name, const Value& params = {},
                                  const Value& options = {});

  // Stores the player's choice, which is on only for exactly true, and tells every registered media.
  void set_limit_data_usage(const Value& enable);
  bool has_enabled_ldu();

  // Takes purchases from the gateway's chat messages.
  void subscribe_server_purchase_msg() { purchase_messages_.subscribe(); }
  // Back to "not initialised, not ready", and deaf to purchases. The media and the held events stay.
  void test_reset_state();

  void describe(Exports& exports) override;

 private:
  using Keys = std::set<std::string, std::less<>>;
  struct HeldEvent {
    Value name, params, options;
    bool is_for_all = false;
    Keys targets;
    Keys served;
  };

  Vendor* media(std::string_view key) const;
  bool deliver(std::string_view key, const Value& event_name, const Value& params, const Value& options);
  void hold(HeldEvent event);
  void replay(const std::string& key);
  void follow_account_and_role();
  void follow_purchases();
  void on_gateway_inited(bool succ);
  void send_sdk_event(std::string_view event_name, const Value& params = {});
  void send_purchase(const Value& order_id, const Value& product_info);

  std::vector<std::pair<std::string, Vendor*>> medias_;
  std::vector<HeldEvent> held_;
  bool is_initialised_ = false;
  bool is_following_ = false;
  bool is_ready_ = false;
  Callback on_purchase_;
  PurchaseMessages purchase_messages_;
  LazyKeyStore ldu_{sdk(), "MIVO_LDU_SETTING", {.permanent = false}};
};

}  // namespace vuvodez
