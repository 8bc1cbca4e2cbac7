/*
 * Receives the host's app events by number and passes them on as topics. Links need the most care:
 * those that arrive before the gateway is initialised are queued in early_links_ and stored, then
 * published in order once it is. After that a link is published as it arrives. Network changes are
 * first checked against a fresh type from the host.
 */
#include "vuvodez/platform/app_events.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "app_events";

// These are the codes the host sends with "APP_EVENT", so they cannot be renumbered on this side
// alone.
enum AppEvent {
  APP_OPENURL_EVENT = 0,
  APP_ON_STOP_EVENT = 1,
  APP_BACK_PRESS_EVENT = 2,
  APP_ON_CONFIGURATION_CHANGE = 3,
  APP_NETWORK_STATE_CHANGE_EVENT = 10,
  APP_AUDIO_MUTE_CHANGE_EVENT = 11,
};

// The query and the fragment may carry an access token.
std::string loggable(const Value& link) {
  const std::string url = link["url"].text();
  // "shop?t=1#top" is logged as "shop". Without either sign find_first_of returns npos, and substr
  // then keeps the whole text.
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

void AppEvents::load() {
  if (on_windows()) return;
  use<Topics>().subscribe(topic::quarvel::INITED, [this] { on_gateway_inited(); });
  sdk().register_cb("APP_EVENT", [this](const Value& code, std::string_view text) {
    // Text that does not decode to a table becomes an empty one, so the handlers can look up
    // fields without checking.
    on_event(code, table_or_empty(json::decode(text)));
  });
}

void AppEvents::on_event(const Value& code, const Value& payload) {
  Topics& topics = use<Topics>();
  // A code that is not an integer becomes -1, which no event uses, and so ends in the default
  // branch.
  switch (code.integer_or(-1)) {
    case APP_OPENURL_EVENT:
      return on_link(payload);
    case APP_ON_STOP_EVENT:
      return topics.publish(topic::APP_ON_STOP);
    case APP_BACK_PRESS_EVENT:
      if (on_android()) topics.publish(topic::BACK_PRESS);
      return;
    case APP_ON_CONFIGURATION_CHANGE:
      if (on_android()) topics.publish(topic::ON_CONFIGURATION_CHANGE, payload);
      return;
    case APP_NETWORK_STATE_CHANGE_EVENT:
      return on_network_change(payload);
    case APP_AUDIO_MUTE_CHANGE_EVENT:
      return topics.publish(topic::AUDIO_MUTE_CHANGE, payload);
    default:
      if (on_android()) use<Log>().plain("app event handler not found");
  }
}

void AppEvents::on_link(const Value& link) {
  if (gateway_inited_) {
    publish_link(link);
  } else {
    if (on_android()) use<Log>().plain("urlopen before init: ", loggable(link));
    early_links_.push(link);
    // Stores the whole queue each time, so the stored copy matches early_links_ after every early
    // link.
    use<FacadeServices>().get_url_data_keystore().set(early_links_);
  }

  // Looked at for every arriving link, before and after initialisation. Only a universal link can
  // switch the mark on, while any link can switch it off. Links restored from the store go
  // straight to publish_link and do not pass here.
  if (is_universal(link) && link["data"]["vuvodez_debugable"].truthy()) {
    use<DeviceFeatures>().mark_debugable(true);
  } else if (link["data"]["vuvodez_debugdisable"].truthy()) {
    use<DeviceFeatures>().mark_debugable(false);
  }
}

// The stored links are those of an earlier process, or of another Sdk in this one. An Sdk that received links
// of its own leaves them stored for the other.
void AppEvents::on_gateway_inited() {
  // Set before the links are published: a link that arrives during the loop below is then
  // published directly and is not pushed onto the list being walked.
  gateway_inited_ = true;
  if (early_links_.empty()) {
    LazyKeyStore& stored = use<FacadeServices>().get_url_data_keystore();
    // Links that cannot be read now stay stored for a start that can read them.
    if (const std::optional<Value> links = stored.load()) {
      for (const Value& link : links->items()) early_links_.push(link);
      // Removed only after the links were copied into early_links_, so that the next start does
      // not publish them again.
      stored.remove();
    } else {
      use<Log>().warn(kTag, "the links stored before start cannot be read; they stay stored");
    }
  }
  for (const Value& link : early_links_.items()) publish_link(link);

  use<Sysinfo>().network_monitor_start();
  use<Sysinfo>().cpu_start_monitor();
}

void AppEvents::publish_link(const Value& link) {
  use<Log>().plain("urlopen: ", loggable(link));
  Topics& topics = use<Topics>();
  if (is_universal(link)) return topics.publish(topic::URL_OPEN_V2, "universal_link", link);
  topics.publish(topic::URL_OPEN_V2, "url", link);
  // A link without a "url" field is published on URL_OPEN_V2 alone.
  if (link.has("url")) topics.publish(topic::URL_OPEN, link["url"]);
}

bool AppEvents::is_universal(const Value& link) const {
  // The type counts on iOS only; on another system a link of this type is treated as an ordinary
  // one.
  return on_ios() && link["type"] == "handleOpenUniversalLink";
}

// Some devices report a change several times, or wrongly, so the host is asked for the type afresh.
void AppEvents::on_network_change(const Value& change) {
  use<Log>().plain("network state change, type: ", change["type"], ", state: ", change["state"]);
  if (use<Sysinfo>().refresh_network_type()) {
    // Publishes what the host sent with the event, not the type just fetched, which serves only to
    // decide whether anything changed.
    use<Topics>().publish(topic::quarvel::NETWORK_STATE_CHANGE, change);
  } else {
    use<Log>().plain("new network type is same to last network type, do not publish event");
  }
}

Value AppEvents::get_url_open_datas() {
  const Value last = get_last_openurl_data();
  // The queue is kept after publishing, so its links can still be returned here. The deep copy
  // keeps a caller's edits out of early_links_.
  return last.empty() ? deep_copy(early_links_) : last;
}

Value AppEvents::get_last_openurl_data() {
  if (on_windows()) return map();
  HostCalls& calls = use<HostCalls>();
  // Android's command returns a table, while the other call returns JSON text that has to be
  // decoded first.
  const Value reply = on_android() ? calls.sync_command("GET_LAST_OPENURL_DATA")
                                   : json::decode(calls.sync_call("get_last_openurl_data").text());
  const Value last = reply["value"];
  // A missing, empty or non-table value gives an empty list, and that is what makes
  // get_url_open_datas fall back to the early links.
  return last.is_table() && !last.empty() ? list({last}) : list();
}

void AppEvents::describe(Exports& exports) {
  exports.function("get_url_open_datas", &AppEvents::get_url_open_datas);
  exports.function("get_last_openurl_data", &AppEvents::get_last_openurl_data);
}

}  // namespace vuvodez
