/*
 * Collects the badge configurations that the SDK sends and posts consume reports back to it. Both
 * platforms' handlers decode into the same list, so its readers need not know which one ran. The
 * two report methods share one post, which works whether or not `install` registered a handler.
 */
#include "sandbox/host/badge_service.h"

#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {

void BadgeService::install() {
  switch (host_.os()) {
    case Os::kAndroid:
      host_.invoke_command(host_names::UPDATE_BADGE_CONFIG, [this](const Command& command) {
        configurations_.push_back(command.params);
        return Value();
      });
      break;
    case Os::kIos:
      host_.sync_function(host_names::kUpdateBadgeConfig,
                          [this](const std::string& text) { configurations_.push_back(json::decode(text)); });
      break;
    case Os::kWindows:
      break;
  }
}

void BadgeService::report_consume(std::string_view app_id, std::string_view tree_id,
                                  std::string_view node_id) {
  const auto text = json::encode(map({{"app_id", app_id}, {"tree_id", tree_id}, {"node_id", node_id}}));
  // If the fields cannot be encoded, the report still goes out, with an empty text.
  report_raw(1, text.value_or(""));
}

void BadgeService::report_raw(const Value& call_id, std::string_view text) {
  host_.post(host_names::BADGE_MGR_CALL, {call_id, text});
}

}  // namespace vuvodez::sandbox
