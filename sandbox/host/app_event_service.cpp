/*
 * Posts app events with their payload as JSON text, and lets the SDK ask for the last link on
 * Android and iOS.
 */
#include "sandbox/host/app_event_service.h"

#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {

void AppEventService::install() {
  const auto last_link = [this] { return map({{"value", last_link_}}); };
  if (host_.os() == Os::kAndroid) {
    host_.sync_command("GET_LAST_OPENURL_DATA", [last_link](const Command&) { return last_link(); });
  } else if (host_.os() == Os::kIos) {
    host_.sync_function("get_last_openurl_data", [last_link] { return json::encode(last_link()); });
  }
}

void AppEventService::send(int code, const Value& payload) {
  host_.post("APP_EVENT", {code, json::encode(payload), ""});
}

void AppEventService::open_link(const Value& link) {
  // Stored before the event goes out, so that whoever asks on hearing it gets this link.
  last_link_ = link;
  send(kOpenUrl, link);
}

}  // namespace vuvodez::sandbox
