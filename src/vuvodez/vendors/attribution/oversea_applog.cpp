#include "vuvodez/vendors/attribution/oversea_applog.h"

#include <algorithm>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/attribution_media.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "oversea_applog";
constexpr std::string_view kAnalyticsKey = "JF";
constexpr std::string_view kCreateRole = "createRole";
// Bounds the memory of a process whose gateway never initialises.
constexpr size_t kMaxHeldEvents = 10'000;

Value role_params(const Value& role) {
  return map({{"roleId", role["player_id"]},
              {"roleName", role["player_name"]},
              {"roleLevel", role["level"]},
              {"zoneId", role["server_id"]},
              {"zoneName", role["server_name"]},
              {"opportunityType", kCreateRole}});
}

}  // namespace

OverseaApplog::OverseaApplog(Sdk& sdk)
    : Module(sdk),
      on_purchase_([this](const Value& order_id, const Value& product) { send_purchase(order_id, product); }),
      purchase_messages_(sdk, on_purchase_) {}

void OverseaApplog::init() {
  if (is_initialised_) return use<Log>().warn(kTag, "init skip, already inited");
  is_initialised_ = true;
  send_sdk_event(APPLOG_EVENT::SDK_STARTUP);
  if (!std::exchange(is_following_, true)) follow_account_and_role();
  follow_purchases();
}

void OverseaApplog::follow_account_and_role() {
  const auto sending = [this](std::string_view event_name) -> Callback {
    return [this, event_name](const Value& user) {
      send_sdk_event(event_name, map({{"uid", user["uid"]}, {"is_guest", use<Session>().is_sorcel_guest()}}));
    };
  };
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::INITED, [this](bool succ) { on_gateway_inited(succ); });
  topics.subscribe(topic::analytics::REGISTER, sending(APPLOG_EVENT::SDK_REGISTER));
  topics.subscribe(topic::quarvel::ACQUIRE, sending(APPLOG_EVENT::SDK_LOGIN));
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO_WITH_TYPE, [this](const Value& role, const Value& type) {
    if (type == kCreateRole) send_sdk_event(APPLOG_EVENT::SDK_CREATE_ROLE, role_params(role));
  });
}

void OverseaApplog::follow_purchases() {
  const Value mode = use<Zuvoze>().get_sdk_info("OFFICIALPAY")["meta"]["purchase_notify_mode"];
  if (mode == kNotifyByServer) return subscribe_server_purchase_msg();
  use<Topics>().subscribe(topic::analytics::PURCHASE_SUCC, on_purchase_);
}

void OverseaApplog::test_reset_state() {
  is_initialised_ = false;
  is_ready_ = false;
  purchase_messages_.unsubscribe();
  use<Topics>().unsubscribe(topic::analytics::PURCHASE_SUCC, on_purchase_);
}

void OverseaApplog::register_applog_events(std::string_view key, Vendor& vendor) {
  if (!vendor.supports(Ability::kStats)) {
    return use<Log>().warn(kTag, "register_applog_events warnning, vendor does not has stats ability");
  }
  const auto known =
      std::find_if(medias_.begin(), medias_.end(), [&](const auto& entry) { return entry.first == key; });
  if (known != medias_.end()) {
    known->second = &vendor;
  } else {
    medias_.emplace_back(key, &vendor);
    // The first media too, so that its held events come before the start-up event that `init` sends.
    if (!is_ready_) {
      if (is_initialised_) use<Log>().warn(kTag, "vendor register before quarvel already inited");
      replay(std::string(key));
    }
  }
  if (!is_initialised_) init();
}

Vendor* OverseaApplog::media(std::string_view key) const {
  for (const auto& [media_key, vendor] : medias_) {
    if (media_key == key) return vendor;
  }
  return nullptr;
}

void OverseaApplog::commit_event(const Value& event_name, const Value& params, const Value& options) {
  HeldEvent event{event_name, params, table_or_empty(options), options["include_all_medias"].truthy(),
                  {},         {}};
  if (event.is_for_all) {
    for (const auto& [key, vendor] : medias_) event.targets.insert(key);
  }
  for (const Value& key : options["medias"].or_else(list({"FIREBASE", "APPSFLYER"})).items()) {
    event.targets.insert(to_text(key));
  }

  for (const std::string& key : event.targets) {
    if (deliver(key, event_name, params, event.options)) {
      event.served.insert(key);
    } else if (is_ready_) {
      use<Log>().warn(kTag, "vendor not registered, skip commit event:", key);
    }
  }
  if (!is_ready_ && (event.is_for_all || event.served != event.targets)) hold(std::move(event));
}

void OverseaApplog::commit_event_to_all_medias(const Value& event_name, const Value& params,
                                               const Value& options) {
  const Value for_all = table_or_empty(options);
  for_all.set("include_all_medias", true);
  commit_event(event_name, params, for_all);
}

bool OverseaApplog::deliver(std::string_view key, const Value& event_name, const Value& params,
                            const Value& options) {
  if (Vendor* vendor = media(key)) {
    vendor->commit_event(event_name, deep_copy(params), {});
    return true;
  }
  if (key != kAnalyticsKey) return false;
  use<Jf>().commit_event(event_name, deep_copy(params), options);
  return true;
}

void OverseaApplog::hold(HeldEvent event) {
  if (held_.size() >= kMaxHeldEvents)
    return use<Log>().warn(kTag, "too many early events, drop ", event.name);
  held_.push_back(std::move(event));
}

void OverseaApplog::replay(const std::string& key) {
  // By position, because a media may commit while it is served.
  for (size_t i = 0; i < held_.size(); ++i) {
    HeldEvent& event = held_[i];
    if (!event.is_for_all && !event.targets.contains(key)) continue;
    if (event.served.insert(key).second) deliver(key, Value(event.name), Value(event.params), {});
  }
}

void OverseaApplog::on_gateway_inited(bool succ) {
  if (is_ready_ || !succ) return;
  is_ready_ = true;
  for (const auto& [key, vendor] : VendorList(medias_)) replay(key);
  held_.clear();

  send_sdk_event(APPLOG_EVENT::SDK_STARTUP_SUCC);
  if (use<FacadeServices>().is_override_install_startup()) send_sdk_event(APPLOG_EVENT::SDK_INSTALL);
}

void OverseaApplog::send_sdk_event(std::string_view event_name, const Value& params) {
  commit_event_to_all_medias(event_name, params, map({{"is_upload_now", true}}));
}

void OverseaApplog::send_purchase(const Value& order_id, const Value& product_info) {
  send_sdk_event(APPLOG_EVENT::SDK_PURCHASE, map({{"order_id", order_id}, {"product_info", product_info}}));
}

void OverseaApplog::set_limit_data_usage(const Value& enable) {
  const bool is_on = enable.is_true();
  ldu_.set(to_text(is_on));
  for (const auto& [key, vendor] : VendorList(medias_)) {
    if (auto* adapter = dynamic_cast<AttributionMedia*>(vendor)) adapter->enable_ldu = is_on;
    use<Zuvoze>().cast(key, "CAST_SET_LDU", map({{"enable_ldu", is_on}}));
  }
}

bool OverseaApplog::has_enabled_ldu() { return ldu_.get() == "true"; }

void OverseaApplog::describe(Exports& exports) {
  using namespace APPLOG_EVENT;  // NOLINT
  exports.constant("APPLOG_EVENT", map({VUVODEZ_NAMED(SDK_INSTALL), VUVODEZ_NAMED(SDK_STARTUP),
                                        VUVODEZ_NAMED(SDK_STARTUP_SUCC), VUVODEZ_NAMED(SDK_REGISTER),
                                        VUVODEZ_NAMED(SDK_LOGIN), VUVODEZ_NAMED(SDK_PURCHASE),
                                        VUVODEZ_NAMED(SDK_CREATE_ROLE)}));
  exports.function("init", &OverseaApplog::init);
  // An adapter does not cross a bridge: by name, the key stands for the registry's adapter.
  exports.function("register_applog_events", [this](std::string_view key) {
    if (Vendor* vendor = use<VendorRegistry>().get(key)) return register_applog_events(key, *vendor);
    use<Log>().warn(kTag, "no vendor to register under ", key);
  });
  exports.function("commit_event", &OverseaApplog::commit_event);
  exports.function("commit_event_to_all_medias", &OverseaApplog::commit_event_to_all_medias);
  exports.function("set_limit_data_usage", &OverseaApplog::set_limit_data_usage);
  exports.function("has_enabled_ldu", &OverseaApplog::has_enabled_ldu);
  exports.function("subscribe_server_purchase_msg", &OverseaApplog::subscribe_server_purchase_msg);
  exports.function("test_reset_state", &OverseaApplog::test_reset_state);
}

}  // namespace vuvodez
