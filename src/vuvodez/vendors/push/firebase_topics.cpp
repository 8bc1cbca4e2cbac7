/*
 * Keeps the device's messaging topics in step with its language, region and server by sending
 * subscribe and unsubscribe commands to the native Firebase layer. A change of one of these runs
 * through refresh or bind_server_id into apply, which leaves the old topic, joins the new one and
 * only then remembers it. That memory lives in FirebaseBindings and is what the next change is
 * compared with. Both commands go out through send, which logs the answer before handing it on.
 */
#include "vuvodez/vendors/push/firebase_topics.h"

#include <utility>

#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/vendors/push/firebase.h"
#include "vuvodez/vendors/push/firebase_bindings.h"
#include "vuvodez/vendors/push/push_service.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kFirebaseLogTag;
constexpr std::string_view kBindServer = "bind_server";

}  // namespace

FirebaseTopics::FirebaseTopics(Sdk& sdk)
    : DeviceGroups(sdk, {.log_tag = kTag,
                         .separator = '%',
                         .stages_key = "FIREBASE_TOPIC_STORE",
                         .sdk_version_key = "FIREBASE_LAST_SDK_VERSION",
                         .platform_key = "FIREBASE_LAST_PLATFORM"}) {}

void FirebaseTopics::subscribe_device_topics() {
  join_installation_groups();
  // Without an area the topic is "publish_area%nil".
  join(group("publish_area", use<Config>().get_config(config_key::PUBLISH_AREA)), {});
  refresh_language();
  join_platform_group();
  bind_frequently_events_topic(LifecycleStage::kActive);
}

void FirebaseTopics::refresh_language() {
  const Value language = use<Config>().get_config(config_key::LANG);
  // Lower case makes "EN" and "en" the same topic, "lang%en", so a change of case alone moves
  // nothing.
  if (language.is_text()) refresh("lang", topic_memory::kLanguage, to_lower(language.text()));
}

void FirebaseTopics::refresh_region() {
  const Value region = use<Config>().get_config(config_key::REGION);
  if (region.truthy()) refresh("region", topic_memory::kRegion, region);
}

void FirebaseTopics::refresh(std::string_view kind, std::string_view memory_key, const Value& value) {
  const Value last = use<FirebaseBindings>().recall(memory_key);
  // The bare value is remembered and the old topic's name is rebuilt from it: a remembered "en"
  // and a new "de" give "lang%en" and "lang%de".
  apply({.memory_key = memory_key,
         .memory = value,
         .old_topic = last.is_nil() ? "" : group(kind, last),
         .new_topic = group(kind, value)});
}

void FirebaseTopics::bind_server_id(const Value& server_id) {
  if (!is_bindable_id(server_id)) return use<Log>().warn(kTag, "bind_server_id: the server id is not valid");
  const Value last = use<FirebaseBindings>().recall(topic_memory::kServer);
  const std::string topic = group("server", server_id);
  use<ApiLog>().info({}, kTag, "push_bind_server_start", kBindServer,
                     map({{"last_server_id", last}, {"server_id", topic}}));

  const auto warn = [this](const Field& subject, std::string_view cause) {
    use<ApiLog>().warn({}, kTag, "push_bind_server_fail", map({subject, {"cause", cause}}));
  };
  const Callback on_stuck = [warn, last] { warn({"last_server_id", last}, "unsubscrib_topic_fail"); };
  const Callback on_answer = [this, warn, topic](bool succ) {
    if (!succ) return warn({"server_id", topic}, "subscribe_topic_fail");
    use<ApiLog>().info({}, kTag, "push_bind_server_succ", kBindServer, map({{"server_id", topic}}));
  };
  // Unlike in refresh, the whole topic is remembered, such as "server%12", so the stored text
  // serves as the old topic without being rebuilt.
  apply({.memory_key = topic_memory::kServer,
         .memory = topic,
         .old_topic = last.text(),
         .new_topic = topic,
         .on_stuck = on_stuck,
         .on_answer = on_answer});
}

void FirebaseTopics::apply(const Change& change) {
  // An unchanged topic sends no command, and neither callback runs.
  if (change.old_topic == change.new_topic) return;
  const auto subscribe = [this, change] {
    join(change.new_topic, [this, change](bool succ) {
      // Written only on success. If joining "lang%de" fails, the memory still says "en", so the
      // next trigger with "de" goes through both steps again.
      if (succ) use<FirebaseBindings>().remember(change.memory_key, change.memory);
      change.on_answer(succ);
    });
  };
  if (change.old_topic.empty()) return subscribe();
  // `change` is a reference that may be gone when the answer arrives, so on_stuck is copied here
  // and `subscribe` holds a copy of its own.
  leave(change.old_topic, [subscribe, on_stuck = change.on_stuck](bool succ) {
    if (succ) return subscribe();
    on_stuck();
  });
}

void FirebaseTopics::join(const std::string& topic, Callback done) {
  send("ASYNC_SUBSCRIBE_TOPIC", "subscribe_topic", topic, std::move(done));
}

void FirebaseTopics::leave(const std::string& topic, Callback done) {
  send("ASYNC_UNSUBSCRIBE_TOPIC", "unsubscribe_topic", topic, std::move(done));
}

// A mere tidying-up is in no hurry, and goes one topic at a time.
void FirebaseTopics::leave_stages(const std::vector<std::string>& topics, bool is_repeat) {
  if (!is_repeat) {
    for (const std::string& topic : topics) leave(topic, {});
  } else if (!topics.empty()) {
    const std::vector<std::string> rest(topics.begin() + 1, topics.end());
    // The next topic waits for the answer but not for success, so one failure does not hold up the
    // rest. {a, b, c} leaves a, then b, then c, and ends on the empty list.
    leave(topics.front(), [this, rest] { leave_stages(rest, /*is_repeat=*/true); });
  }
}

void FirebaseTopics::send(std::string_view command, std::string_view log_name, const std::string& topic,
                          Callback done) {
  // log_name is held as a view until the answer comes, so callers must pass text that lives that
  // long, as the literals in join and leave do.
  use<Firebase>().ask_native(command, map({{"topic", topic}}), [this, log_name, topic, done](bool succ) {
    use<Log>().debug(kTag, log_name, succ ? " succ: " : " fail: ", topic);
    done(succ);
  });
}

}  // namespace vuvodez
