/*
 * Fills the catalog with the modules of the chat area, each under the name by which it is asked
 * for. An entry comes from a class, from a function that describes its exports, or from an alias
 * that leads to another name. The object chat and voice modules come from a second listing
 * function called in the middle, and the last two aliases point at names which that function adds.
 */
#include "vuvodez/areas.h"
#include "vuvodez/chat/block/word_filter.h"
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_data_pack.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_protocol.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_socket.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/object/object_modules.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/realtime_msg.h"
#include "vuvodez/chat/resolver.h"
#include "vuvodez/chat/translate/translate.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_chat_modules(Catalog& catalog) {
  catalog.add<WordFilter>("block.vuvodez_block");
  catalog.alias("vuvodez_block", "block.vuvodez_block");
  catalog.add<ChatServer>("vuvodez_chat_server");
  // No object of the socket class is asked for here: only its constants are offered, and the Sdk
  // argument stays unused.
  catalog.add("vuvodez_chat_socket", [](Sdk&, Exports& exports) {
    exports.constant("CHAT_STOP", ChatSocket::CHAT_STOP);
    exports.constant("CHAT_DISCONNECT", ChatSocket::CHAT_DISCONNECT);
    exports.constant("CHAT_CONNECTED", ChatSocket::CHAT_CONNECTED);
    exports.constant("CONNECT_TIMEOUT", ChatSocket::CONNECT_TIMEOUT);
    exports.constant("MAX_GET_NATIVE_RESOLVE_TIMES", ChatSocket::MAX_GET_NATIVE_RESOLVE_TIMES);
    exports.constant("PRE_GET_NATIVE_SEC", ChatSocket::PRE_GET_NATIVE_SEC);
    exports.constant("PRE_RESOLVE_TIMEOUT_SEC", ChatSocket::PRE_RESOLVE_TIMEOUT_SEC);
    exports.constant("appear_400_max_count", ChatSocket::appear_400_max_count);
    exports.constant("appear_check_duration", ChatSocket::appear_check_duration);
  });
  catalog.add("vuvodez_chat_protocol", [](Sdk&, Exports& exports) { chat_protocol::describe(exports); });
  catalog.add<ChatDataPack>("vuvodez_chat_data_pack");
  catalog.add<ChatLogUtil>("vuvodez_chat_log_util");
  catalog.add<ChatJf>("vuvodez_chat_jf");
  catalog.add<ChatRpcTracing>("vuvodez_chat_rpc_tracing");
  catalog.add<ChatStates>("vuvodez_chat_states");
  catalog.add<ChatCallbackManager>("vuvodez_chat_callback_manager");
  catalog.add<ChatTokenUtil>("vuvodez_chat_token_util");
  catalog.add<ChatApi>("vuvodez_chat_api");
  // Adds `chat.vuvodez_chat` and `chat.vuvodez_chat_account`, the targets of the two aliases at
  // the end of this function.
  list_chat_object_modules(catalog);
  catalog.add<ChatBase>("vuvodez_chat_base");
  catalog.add<Resolver>("vuvodez_resolve");
  catalog.add<RealtimeMsg>("vuvodez_realtime_msg");
  catalog.add<ChatCache>("vuvodez_chat_cache");
  catalog.add<ChatPushDispatcher>("vuvodez_chat_push_dispatcher");
  catalog.add<Translate>("vuvodez_translate");
  catalog.add("vuvodez_chat_friend", [](Sdk&, Exports& exports) {
    // The friend-application notices go to the game as they came.
    for (const std::string_view name :
         {"process_friend_player_apply_refuse", "process_friend_player_apply_delete"}) {
      // The data is neither read nor changed: the callback runs before the call returns, with
      // success and the same value. Without a callback the call does nothing.
      exports.function(name, [](const Value& data, Callback cb) {
        if (cb) cb(true, data);
      });
    }
  });
  catalog.alias("vuvodez_chat", "chat.vuvodez_chat");
  catalog.alias("vuvodez_chat_account", "chat.vuvodez_chat_account");
}

}  // namespace vuvodez
