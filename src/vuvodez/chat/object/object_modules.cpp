/*
 * Describes the object chat and voice modules for the catalog: message comparison, session types,
 * tables of constants, and the chats RoleChat and AccountChat. The utility functions are wrapped
 * by GuardedCalls once, when they are described. The chats take another path: each is described
 * into a private table, then exported function by function through a wrapper that asks the module
 * at each call whether it is guarded. That flag lives in the module, so setting it through one
 * name changes the calls made through the others.
 */
#include "vuvodez/chat/object/object_modules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "vuvodez/chat/account_chat.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_model_impl.h"
#include "vuvodez/chat/export/chat_handler.h"
#include "vuvodez/chat/object/session_msgs.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/guarded_calls.h"

namespace vuvodez {
namespace {

void describe_msg_util(Sdk& sdk, Exports& exports) {
  GuardedCalls& guarded = sdk.use<GuardedCalls>();
  // Built once for each description and captured by the lambda, so a call only returns it.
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
  // These two skip the guarded wrapper, so the Error that compare_ids throws for ids of different
  // kinds leaves them directly.
  exports.function("_cmp", &compare_msgs);
  exports.function("_cmp_to_int", &compare_ids);
}

void describe_session_util(Sdk& sdk, Exports& exports) {
  GuardedCalls& guarded = sdk.use<GuardedCalls>();
  // ChatBase is looked up when the function is called, so describing this module does not ask for
  // it. The lambda holds a reference to the Sdk, which must outlive the export.
  exports.function("get_session_type", guarded.wrap(Callback::strict([&sdk](const std::string& session_id) {
    return sdk.use<ChatBase>().get_session_type(session_id).to_value();
  })));
}

// The model itself is a class of the game's process; its tables of names are readable on the bridge.
void describe_model_impl(Sdk&, Exports& exports) {
  namespace S = CHAT_MODEL_STATUS;
  namespace P = RPC_PROCESS_TYPE;
  exports.constant("chat_model_status",
                   map({{"offline", S::offline}, {"online0", S::online0}, {"online1", S::online1}}));
  exports.constant("rpc_process_type", map({{"get_chat_token", P::get_chat_token},
                                            {"do_login", P::do_login},
                                            {"get_latest_session", P::get_latest_session},
                                            {"init_connect", P::init_connect}}));
}

void describe_voice_topics(Sdk&, Exports& exports) {
  exports.constant("VOICE_ON_JOIN_CHANNEL_SUCC", topic::voice::VOICE_ON_JOIN_CHANNEL_SUCC);
  exports.constant("VOICE_ON_LEAVE_CHANNEL_SUCC", topic::voice::VOICE_ON_LEAVE_CHANNEL_SUCC);
  exports.constant("VOICE_CHANNEL_STATUS_UPDATE", topic::voice::VOICE_CHANNEL_STATUS_UPDATE);
}

void describe_voice_events(Sdk&, Exports& exports) {
  namespace E = VOICE_EVENT;
  // Each pair joins an exported name to the value of its event; the name is spelled out because a
  // constant does not carry its own name at run time.
  for (const auto& [name, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"ON_JOIN_CHANNEL_SUCC", E::ON_JOIN_CHANNEL_SUCC},
           {"ON_JOIN_CHANNEL_FAIL", E::ON_JOIN_CHANNEL_FAIL},
           {"ON_REOIN_CHANNEL_SUCC", E::ON_REOIN_CHANNEL_SUCC},
           {"ON_LEAVE_CHANNEL_SUCC", E::ON_LEAVE_CHANNEL_SUCC},
           {"ON_LEAVE_CHANNEL_FAIL", E::ON_LEAVE_CHANNEL_FAIL},
           {"ON_USER_JOINED", E::ON_USER_JOINED},
           {"ON_USER_LEAVE", E::ON_USER_LEAVE},
           {"ON_USER_MUTED", E::ON_USER_MUTED},
           {"ON_CONNECTION_INTERRUPT", E::ON_CONNECTION_INTERRUPT},
           {"ON_CONNECTION_BANNED", E::ON_CONNECTION_BANNED},
           {"ON_CONNECTION_LOST", E::ON_CONNECTION_LOST},
           {"ON_VOLUME_INDICATION", E::ON_VOLUME_INDICATION},
           {"ON_LASTMILE_QUALITY", E::ON_LASTMILE_QUALITY},
           {"ON_LASTMILE_PROBE_RESULT", E::ON_LASTMILE_PROBE_RESULT},
           {"ON_AUDIO_QUALITY", E::ON_AUDIO_QUALITY},
           {"ON_CONNECTION_STATE_CHANGED", E::ON_CONNECTION_STATE_CHANGED},
           {"ON_REQUEST_TOKEN", E::ON_REQUEST_TOKEN},
           {"ON_TOKEN_PRIVILEGE_WILL_EXPIRE", E::ON_TOKEN_PRIVILEGE_WILL_EXPIRE},
           {"ON_LOCAL_AUDIO_STATE_CHANGED", E::ON_LOCAL_AUDIO_STATE_CHANGED},
           {"ON_AUDIO_DEVICE_STATE_CHANGED", E::ON_AUDIO_DEVICE_STATE_CHANGED},
           {"ON_RTC_STATS", E::ON_RTC_STATS},
           {"ON_ERROR", E::ON_ERROR}}) {
    exports.constant(name, value);
  }
}

// The module's own functions (those whose names begin with "_" stay as they are); each runs as a guarded
// call while the module is guarded, whichever name it is reached by.
template <class T>
void describe_guardable(Sdk& sdk, Exports& exports) {
  T& module = sdk.use<T>();
  // A private table takes the module's exports first, so that each function can be wrapped before
  // it reaches `exports`.
  ExportTable own;
  Exports described(own, "", &module);
  module.describe(described);
  GuardedCalls& guarded = sdk.use<GuardedCalls>();
  const std::vector<std::string> functions = own.function_paths();
  for (const std::string& path : functions) {
    const Callback function = own.function(path);
    // Only the first character of the whole path counts: `_cmp` would be passed on unwrapped,
    // while a path such as `a._b` would get the wrapper.
    if (path.starts_with('_')) {
      exports.function(path, function);
      continue;
    }
    // The flag is read at each call, not here, so functions exported before set_guarded become
    // guarded afterwards. `function` is captured by value because `own` ends with this call; the
    // module and GuardedCalls are held by reference and must outlive the export.
    exports.function(path, Callback([&module, &guarded, function](Args args) {
                       return module.guarded() ? guarded.vuvodez_call(function, args) : function.apply(args);
                     }));
  }
  for (const std::string& path : own.variable_paths()) {
    // A path that is also a function was exported above, and a constant of the same name must not
    // compete with it. The other variables are handed over with the value they have now.
    if (std::find(functions.begin(), functions.end(), path) == functions.end()) {
      exports.constant(path, own.variable(path));
    }
  }
}

// The re-export for older games: building it guards the module itself.
template <class T>
void describe_guarded(Sdk& sdk, Exports& exports) {
  sdk.use<T>().set_guarded();
  describe_guardable<T>(sdk, exports);
}

}  // namespace

void list_chat_object_modules(Catalog& catalog) {
  catalog.add("chat.vuvodez_chat_msg_util", describe_msg_util);
  catalog.add("chat.vuvodez_chat_model_impl", describe_model_impl);
  catalog.alias("vuvodez_chat_model_impl", "chat.vuvodez_chat_model_impl");
  catalog.add<ChatHandlerClass>("chat.export.vuvodez_chat_handler");
  catalog.alias("vuvodez_chat_handler", "chat.export.vuvodez_chat_handler");
  // The function-style chats; their guarded re-exports for older games guard the bare names too.
  catalog.add("chat.vuvodez_chat", describe_guardable<RoleChat>);
  catalog.add("chat.vuvodez_chat_account", describe_guardable<AccountChat>);
  // The description is passed as a function, so guarding starts when the catalog runs it.
  catalog.add("chat.export.vuvodez_chat", describe_guarded<RoleChat>);
  catalog.add("chat.export.vuvodez_chat_account", describe_guarded<AccountChat>);
  catalog.add("chat.vuvodez_chat_session_util", describe_session_util);
  catalog.add<Voice>("chat.voice.vuvodez_voice");
  catalog.add("chat.voice.vuvodez_voice_topic", describe_voice_topics);
  catalog.add("chat.voice.vuvodez_voice_event", describe_voice_events);
  // The short names lead to the entries above. `vuvodez_chat` and `vuvodez_chat_account` get
  // theirs in list_chat_modules.
  catalog.alias("vuvodez_voice", "chat.voice.vuvodez_voice");
  catalog.alias("vuvodez_voice_topic", "chat.voice.vuvodez_voice_topic");
  catalog.alias("vuvodez_voice_event", "chat.voice.vuvodez_voice_event");
  catalog.alias("vuvodez_chat_msg_util", "chat.vuvodez_chat_msg_util");
  catalog.alias("vuvodez_chat_session_util", "chat.vuvodez_chat_session_util");
}

}  // namespace vuvodez
