// Red-dot records from outside: the first byte of the rest chooses a tree record pushed by the service, the
// text of the host's badge callback, or a tree that the tree operations walk and clear.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/badge/badge_manager.h"
#include "vuvodez/badge/badge_tree.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, 3);
  if (!choice) return 0;
  const std::string_view text = choice->text;
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();
  sdk.use<BadgeManager>().init();

  switch (choice->index) {
    case 0:
      sdk.use<ChatPushDispatcher>().handle_message(
          map({{"destination", "badge"}}),
          map({{"event", "badge_change"}, {"event_msg", json::decode(text)}}));
      break;
    case 1:
      device.host().post(host_names::BADGE_MGR_CALL, {1, text});
      break;
    default: {
      const Value root = json::decode(text);
      deactivate_node_in(root, "a", deactivate_mode::REMOVE_FORCE,
                         find_all_nodes(root, "t", IdType::kRefTree).at(0));
      deactivate_node_in(root, "b", deactivate_mode::DEFAULT);
      find_node(root, "c", list(), IdType::kRefTree);
      break;
    }
  }
  fuzz::settle(device);
  return 0;
}
