/*
 * Connects the push vendor to the rest of the SDK: session and role topics make PushBindings and
 * PushTags bind the device, and native push events are passed to the game's handlers. init
 * subscribes the binding topics at once, while the event side waits in attach until the push front
 * is initialised. From then on an event runs through on_event to the game's handler and then to
 * the statistics. An opened notification goes on to on_opened, which may open the community page.
 */
#include "vuvodez/vendors/push/own_push.h"

#include <optional>
#include <string>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/push/push.h"
#include "vuvodez/push/push_event.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/services/community_page.h"
#include "vuvodez/vendors/push/native_push.h"
#include "vuvodez/vendors/push/push_bindings.h"
#include "vuvodez/vendors/push/push_tags.h"
#include "vuvodez/vendors/zuvoze.h"
#include "vuvodez/webview/community.h"
#include "vuvodez/webview/shortcut/shortcut_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kOwnPushLogTag;
constexpr std::string_view kCommunity = Community::Type::Community;

// The plain server message is matched first, then the other server events, then the local ones. An
// unknown event gives nullopt, and on_event drops it.
std::optional<std::string_view> handler_for(std::string_view event) {
  if (event == "EVT_ON_SERVER_MESSAGE") return push_event::ON_SERVER_MESSAGE;
  const std::optional<std::string_view> name = push_event::server_handler_for(event);
  return name ? name : push_event::local_handler_for(event);
}

// The statistics type of what has arrived from the server.
std::optional<std::string_view> receipt_for(std::string_view handler) {
  // Only arrivals have a type here. An opened notification gets nullopt and is counted in
  // on_opened instead, with its launch time.
  if (handler == push_event::ON_SERVER_MESSAGE) return "receive_message";
  if (handler == push_event::ON_SERVER_NOTIFICATION) return "receive_notification";
  if (handler == push_event::ON_SERVER_NOTIFICATION_IN_APP) return "receive_notification_inapp";
  return std::nullopt;
}

}  // namespace

OwnPush::OwnPush(Sdk& sdk)
    : Vendor(sdk, std::string(NativePush::kChannel), operations_of<OwnPush>(), {Ability::kPush}) {}

void OwnPush::init(const VendorOptions& /*opt*/, const Callback& cb) {
  use<Log>().tips(kTag, "If you get a push error");
  use<ApiLog>().call_api({}, kTag, "init", LOG_LEVEL::HIGH);
  if (use<Push>().inited()) {
    attach();
  } else {
    // The same stored attach_ is used to subscribe here and to unsubscribe in attach. When the
    // push front is already up, attach runs directly instead of waiting for a topic that may have
    // passed.
    use<Topics>().subscribe(topic::push::INITED, attach_);
  }

  const bool uses_cache =
      use<ConfigCenter>().record(NAMESPACE::VUVODEZ_BIZ)["config"]["push"]["is_bind_use_cache"].truthy();
  // Set before the topics below are subscribed, so that a binding they start already follows the
  // configured cache rule.
  use<PushBindings>().use_cache(uses_cache);
  use<Stat>().stat_action("push", "read_config_center", uses_cache);

  for (const auto& [name, handler] : subscriptions_) use<Topics>().subscribe(name, handler);
  use<PushTags>().bind_preset_tags();
  // Reports success without waiting for any binding or tag, whose failures do not reach this
  // callback.
  cb(true);
}

// Runs while the object is being constructed, to initialise subscriptions_. It may therefore only
// capture `this`; members declared later, such as attach_, do not exist yet. The account is bound
// at ACQUIRE, and the account's server tag, asked for at PLAYER_ONLINE, is refused until that
// binding is stored. Going offline undoes only the role's bindings, while LOGOUT undoes the
// account's too.
OwnPush::Subscriptions OwnPush::binding_road() {
  using namespace topic::quarvel;  // NOLINT: all but one of these topics.
  const auto reach = [this](LifecycleStage stage) {
    return [this, stage] { use<PushTags>().bind_frequently_events_topic(stage); };
  };
  return {
      {PLAYER_ONLINE, [this] { use<PushBindings>().bind_current_role(); }},
      {PLAYER_OFFLINE, [this] { use<PushBindings>().clear_push_data_on_player_offline(); }},
      {ACQUIRE, [this] { bind_account(use<Session>().USER_INFO.get("uid")); }},
      {LOGIN, [this] { use<PushTags>().bind_entered_tag(); }},
      {LOGOUT, [this] { use<PushBindings>().clear_push_data(); }},
      {topic::analytics::REGISTER, reach(LifecycleStage::kAccountRegistered)},
      {SET_PLAYER_INFO, reach(LifecycleStage::kPlayerCreated)},
  };
}

void OwnPush::attach() {
  use<ApiLog>().info({}, kTag, "push_init_finish", "push_init_finish");
  use<Topics>().unsubscribe(topic::push::INITED, attach_);
  use<Push>().set_push_vendor(*this);
  use<Zuvoze>().register_event_cb(
      NativePush::kChannel, [this](std::string_view event, const Value& body) { on_event(event, body); });
  // Sent after the event callback is registered, so that an event the native side sends in
  // response finds on_event.
  use<Zuvoze>().cast(NativePush::kChannel, host_names::CAST_LAYER_INIT_FINISH);
  use<PushTags>().bind_not_entered_tag();
}

void OwnPush::set_handlers(const Value& handlers) {
  use<ApiLog>().call_api({}, kTag, "set_handlers", LOG_LEVEL::LOW);
  // Replaces the earlier handlers as a whole; nothing is merged.
  handlers_ = handlers;
}

void OwnPush::bind_account(const Value& account_id) { use<PushBindings>().bind_account(account_id); }

void OwnPush::bind_player_id(const Value& player_id) { use<PushBindings>().bind_player_id(player_id); }

void OwnPush::bind_server_id(const Value& server_id) { use<PushBindings>().bind_server_id(server_id); }

void OwnPush::on_event(std::string_view event, const Value& body) {
  const std::optional<std::string_view> handler = handler_for(event);
  if (!handler) return;
  // The game's handler runs first, then the receipt is counted, then an opening is followed up. A
  // server message, for example, reaches its handler, is counted as "receive_message" and stops
  // there.
  push_event::call_handler(sdk(), handlers_, *handler, body);
  if (const auto receipt = receipt_for(*handler)) use<Stat>().stat_action("push", *receipt, true);
  if (handler == push_event::ON_SERVER_NOTIFICATION_OPEN) on_opened(body);
}

void OwnPush::on_opened(const Value& notification) {
  push_event::publish_opened(sdk(), notification);
  // The payload may come as JSON text or already decoded, and both forms are accepted.
  open_community(json::decode_if_text(notification["ext"]["platform_payload"]));
  // A launch close to the event's own time tells that the tap started the app. One that is no finite number
  // counts as none: the statistics could not carry it.
  const Seconds launch_time = read_finite(use<Sysinfo>().launch_time()).value_or(0) * 1ms;
  // The launch time is counted in seconds: 1500 ms is sent as 1.5. A body that is no table is sent
  // as an empty one.
  use<Stat>().stat_action("push", "open_notification", launch_time.count(),
                          shallow_copy(table_or_empty(notification)));
}

void OwnPush::open_community(const Value& payload) {
  const Value biz_data = payload["biz_data"];
  if (biz_data["platform"] != kCommunity) return;
  const Value item = use<ShortcutConfig>().item(kCommunity);
  // The page opens unless the flag is true, so an item without the flag allows it.
  if (item.is_nil() || item["disable_notification_open"].is_true()) return;
  // Without a player token the opening is dropped, not kept for after the login.
  if (!use<Profile>().get_player_token().has_text())
    return use<Log>().debug(kTag, "player not login, not launch community");
  // This source tells the page that the game was already running.
  use<CommunityPage>().notification_open(map({{"local_params", map({{"from_source", kCommunity}})},
                                              {"from_source_data", map({{"biz_data", biz_data}})}}));
}

void OwnPush::describe(Exports& exports) {
  // The three modules add their exports to the vendor's own under one name, so a new export in any
  // of them must not reuse a name from another.
  Vendor::describe(exports);
  exports.include(use<NativePush>());
  exports.include(use<PushBindings>());
  exports.include(use<PushTags>());
}

}  // namespace vuvodez
