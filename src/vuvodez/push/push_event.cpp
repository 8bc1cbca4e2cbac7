#include "vuvodez/push/push_event.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::push_event {

std::optional<std::string_view> local_handler_for(std::string_view event) {
  if (event == "EVT_ON_LOCAL_NOTIFICATION") return ON_LOCAL_NOTIFICATION;
  if (event == "EVT_ON_LOCAL_NOTIFICATION_OPEN") return ON_LOCAL_NOTIFICATION_OPEN;
  if (event == "EVT_ON_LOCAL_NOTIFICATION_RECEIVE_INAPP") return ON_LOCAL_NOTIFICATION_IN_APP;
  return std::nullopt;
}

std::optional<std::string_view> server_handler_for(std::string_view event) {
  if (event == "EVT_ON_SERVER_NOTIFICATION") return ON_SERVER_NOTIFICATION;
  if (event == "EVT_ON_SERVER_NOTIFICATION_OPEN") return ON_SERVER_NOTIFICATION_OPEN;
  if (event == "EVT_ON_SERVER_NOTIFICATION_RECEIVED_INAPP") return ON_SERVER_NOTIFICATION_IN_APP;
  return std::nullopt;
}

void call_handler(Sdk& sdk, const Value& handlers, std::string_view name, const Value& notification) {
  const Callback handler = handlers[name].callback();
  if (!handler) return;
  sdk.use<Log>().debug(kPushFrontTag, name);
  handler(notification["title"], notification["content"], notification["ext"].or_else(map()));
}

void publish_opened(Sdk& sdk, const Value& notification) {
  sdk.use<Topics>().publish(topic::URL_OPEN_V2, "notification", table_or_empty(notification));
}

void describe(Sdk&, Exports& exports) {
  for (const Field& name : {VUVODEZ_NAMED(ON_SERVER_NOTIFICATION), VUVODEZ_NAMED(ON_SERVER_NOTIFICATION_OPEN),
                            VUVODEZ_NAMED(ON_SERVER_NOTIFICATION_IN_APP),
                            VUVODEZ_NAMED(ON_LOCAL_NOTIFICATION), VUVODEZ_NAMED(ON_LOCAL_NOTIFICATION_OPEN),
                            VUVODEZ_NAMED(ON_LOCAL_NOTIFICATION_IN_APP), VUVODEZ_NAMED(ON_SERVER_MESSAGE)}) {
    exports.constant(name.key, name.value);
  }
}

}  // namespace vuvodez::push_event
