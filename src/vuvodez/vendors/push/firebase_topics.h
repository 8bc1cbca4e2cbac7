// The messaging topics "kind%value" that the device subscribes. One that fails is tried at its next trigger.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/vendors/push/device_groups.h"

namespace vuvodez {

class FirebaseTopics final : public DeviceGroups {
 public:
  explicit FirebaseTopics(Sdk& sdk);

  // Those that hold from the start: package, OS, SDK version, publishing area, language, product, first
  // stage.
  void subscribe_device_topics();

  // The device has one topic of each of these kinds: the new one is subscribed only once the old one is gone.
  void refresh_language();
  void refresh_region();
  void bind_server_id(const Value& server_id);

 private:
  struct Change {
    std::string_view memory_key;
    Value memory;           // What is remembered of the new topic.
    std::string old_topic;  // Empty when there is none.
    std::string new_topic;
    Callback on_stuck;   // The old topic could not be unsubscribed.
    Callback on_answer;  // (succ) of the new one's subscription.
  };

  void join(const std::string& topic, Callback done) override;
  void leave(const std::string& topic, Callback done) override;
  void leave_stages(const std::vector<std::string>& topics, bool is_repeat) override;

  void send(std::string_view command, std::string_view log_name, const std::string& topic, Callback done);
  void refresh(std::string_view kind, std::string_view memory_key, const Value& value);
  void apply(const Change& change);
};

}  // namespace vuvodez
