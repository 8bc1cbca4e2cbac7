/*
 * Enters the native API's modules into the catalog under their dotted names, either as a Module
 * class or as a bare describe function. The names are what the modules are looked up by, so
 * renaming one cuts off whoever asks for the old name.
 */
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/native/chat.h"
#include "vuvodez/native/cloud_game.h"
#include "vuvodez/native/friends.h"
#include "vuvodez/native/login.h"
#include "vuvodez/native/native_init.h"
#include "vuvodez/native/pay.h"
#include "vuvodez/native/pc_qrcode.h"
#include "vuvodez/native/service_entries.h"

namespace vuvodez {

void list_native_modules(Catalog& catalog) {
  using namespace native_entries;
  catalog.add<NativeInit>("native.core.init");
  catalog.add<NativeLogin>("native.core.login");
  catalog.add<NativePay>("native.core.pay");
  // The describe functions come from native_entries. This form suits an entry for which no Module
  // class is named here, so it has no load step or members to show in this list.
  catalog.add("native.modules.age_mark", describe_age_mark);
  catalog.add("native.modules.vuvodez_config", describe_config);
  catalog.add("native.modules.logbus", describe_logbus);
  catalog.add<NativePcQrcode>("native.modules.pc_qrcode");
  catalog.add("native.modules.share", describe_share);
  catalog.add("native.modules.system_info", describe_system_info);
  catalog.add("native.modules.webview", describe_webview);
  catalog.add<NativeChat>("native.modules.chat");
  catalog.add<NativeFriends>("native.modules.friends");
  catalog.add<NativeFriendChatHandler>("native.modules.friend_chat_handler");
  catalog.add<NativeCloudGame>("native.modules.cloud_game");
  catalog.add("native.utils.file", describe_file);
}

}  // namespace vuvodez
