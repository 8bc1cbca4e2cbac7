// Chat pushes of any shape: the first line is the frame's header, the rest its message. They reach role
// chat's router and processors, account chat and an object chat model, as the dispatcher hands them over.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/chat/export/chat_model.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const size_t line_end = std::min(input.rest.find('\n'), input.rest.size());
  const Value header = json::decode(input.rest.substr(0, line_end));
  const Value body = json::decode(input.rest.substr(std::min(line_end + 1, input.rest.size())));
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();
  sdk.use<RoleChat>().real_init({}, {});
  sdk.use<AccountChat>().init(map());
  ChatHandlerClass& handlers = sdk.use<ChatHandlerClass>();
  ChatModel model(sdk, handlers.New(handlers.createSubClass()));
  ChatPushDispatcher& dispatcher = sdk.use<ChatPushDispatcher>();
  dispatcher.handle_message(header, body);
  for (const char* destination : {"chat", "acc_chat"}) {
    const Value routed = header.is_map() ? header : map();
    routed.set("destination", destination);
    dispatcher.handle_message(routed, body);
  }
  fuzz::settle(device);
  model.destroy();
  return 0;
}
