#include "vuvodez/chat/object/object_modules.h"

#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/guarded_calls.h"

namespace vuvodez {
namespace {

void describe_msg_util(Sdk& sdk, Exports& exports) {
  GuardedCalls& guarded = sdk.use<GuardedCalls>();
  const Value statuses = map({{"server_received", MSG_STATUS::server_received},
                              {"user_received", MSG_STATUS::user_received},
                              {"recall", MSG_STATUS::recall},
                              {"sending", MSG_STATUS::sending},
                              {"failed", MSG_STATUS::failed}});
  exports.function("msg_status", guarded.wrap(Callback::strict([statuses] { return statuses; })));
  exports.function(
      "smaller",
      guarded.wrap(Callback::strict([](const Value& a, const Value& b) { return smaller(a, b); })));
  exports.function(
      "greater",
      guarded.wrap(Callback::strict([](const Value& a, const Value& b) { return greater(a, b); })));
  exports.function(
      "is_the_same",
      guarded.wrap(Callback::strict([](const Value& a, const Value& b) { return is_the_same(a, b); })));
  exports.function("_cmp", &compare_msgs);
  exports.function("_cmp_to_int", &compare_ids);
}

void describe_session_util(Sdk& sdk, Exports& exports) {
  GuardedCalls& guarded = sdk.use<GuardedCalls>();
  exports.function("get_session_type", guarded.wrap(Callback::strict([&sdk](const std::string& session_id) {
    return sdk.use<ChatBase>().get_session_type(session_id).to_value();
  })));
}

}  // namespace

void list_chat_object_modules(Catalog& catalog) {
  catalog.add("chat.vuvodez_chat_msg_util", describe_msg_util);
  catalog.add("chat.vuvodez_chat_session_util", describe_session_util);
  catalog.alias("vuvodez_chat_msg_util", "chat.vuvodez_chat_msg_util");
  catalog.alias("vuvodez_chat_session_util", "chat.vuvodez_chat_session_util");
}

}  // namespace vuvodez
