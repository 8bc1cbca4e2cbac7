/*
 * Turns each push operation into a command on one bridge channel: either a cast, which hands no
 * result back to the caller, or an asynchronous call whose answer goes to the caller's callback.
 * The asynchronous ones share `call`, which logs both the request and the answer, except for
 * bind_account, which goes straight to the bridge. The only state is the application key, read
 * from the platform when first needed and then kept.
 */
#include "vuvodez/vendors/push/native_push.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kOwnPushLogTag;

}  // namespace

void NativePush::turn_on_push() {
  use<ApiLog>().call_api({}, kTag, "turn_on_push", LOG_LEVEL::LOW);
  use<Zuvoze>().cast(kChannel, "CAST_TURN_ON_PUSH");
}

void NativePush::turn_off_push() {
  use<ApiLog>().call_api({}, kTag, "turn_off_push", LOG_LEVEL::LOW);
  use<Zuvoze>().cast(kChannel, "CAST_TURN_OFF_PUSH");
}

void NativePush::add_local_notification(const Value& title, const Value& content, const Value& calendar,
                                        const Value& ext, const Value& config) {
  use<ApiLog>().call_api({}, kTag, "add_local_notification", LOG_LEVEL::LOW);
  use<Zuvoze>().cast(kChannel, "CAST_ADD_LOCAL_NOTIFICATION",
                     map({{"title", title},
                          {"content", content},
                          {"calendar", calendar},
                          {"ext", ext},
                          {"config", config}}));
}

void NativePush::remove_local_notification(const Value& notify_id) {
  use<ApiLog>().call_api({}, kTag, "remove_local_notification", LOG_LEVEL::LOW);
  use<Zuvoze>().cast(kChannel, "CAST_REMOVE_LOCAL_NOTIFICATION", map({{"notify_id", notify_id}}));
}

// Does not go through `call`, so this module logs neither the account nor the answer. PushBindings
// passes in the value that the push service returned for the account, not the id that the game
// gave, and reports a failure itself.
void NativePush::bind_account(const Value& account, Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_BIND_ACCOUNT", map({{"account", account}}), {},
                                    std::move(cb));
}

void NativePush::unbind_account(const Value& account, Callback cb) {
  call("unbind_account", "ASYNC_UNBIND_ACCOUNT", map({{"account", account}}), std::move(cb));
}

void NativePush::add_alias(const Value& alias, Callback cb) {
  call("add_alias", "ASYNC_ADD_ALIAS", map({{"alias", alias}}), std::move(cb));
}

void NativePush::remove_alias(const Value& alias, Callback cb) {
  // PushBindings calls this with the default nil alias to clear whatever role was bound before.
  call("remove_alias", "ASYNC_REMOVE_ALIAS", map({{"alias", alias}}), std::move(cb));
}

void NativePush::bind_tag(const Value& target, const Value& tags, const Value& alias, Callback cb) {
  call("bind_tag", "ASYNC_BIND_TAG", map({{"target", target}, {"tags", tags}, {"alias", alias}}),
       std::move(cb));
}

void NativePush::unbind_tag(const Value& target, const Value& tags, const Value& alias, Callback cb) {
  call("unbind_tag", "ASYNC_UNBIND_TAG", map({{"target", target}, {"tags", tags}, {"alias", alias}}),
       std::move(cb));
}

// `api` is kept as a view until the answer arrives, so callers must pass text that outlives the
// call, as the literals above do.
void NativePush::call(std::string_view api, std::string_view command, const Value& params, Callback cb) {
  use<ApiLog>().call_api({}, kTag, api, LOG_LEVEL::HIGH, map({{"params", params}}));
  use<Zuvoze>().answered_async_call(kChannel, command, params, {}, [this, api, cb](Args answer) {
    // The caller's callback runs before the answer is logged. If it sends a further command, as
    // PushBindings does when it moves a server tag, that command's log entry comes before the one
    // for this answer.
    cb.apply(answer);
    use<ApiLog>().call_api_async_callback({}, kTag, api, LOG_LEVEL::HIGH, map({{"params", answer.to_list()}}),
                                          cb);
  });
}

Value NativePush::app_key() {
  if (app_key_.is_nil()) {
    // Only a truthy key is kept, so a failed read is tried again at the next call. It is turned
    // into text whatever type the platform gave: the number 123 is kept as "123".
    if (const Value key = ask_app_key(); key.truthy()) app_key_ = to_text(key);
  }
  return app_key_;
}

Value NativePush::ask_app_key() {
  // A platform that is neither Android nor iOS gets nil, which app_key returns without keeping it.
  if (on_android()) return use<Sysinfo>().manifest_meta_data("int", "com.vestara.app.appkey");
  // Synchronous in spite of its name.
  return on_ios() ? use<Zuvoze>().sync_call(kChannel, "ASYNC_PUSH_GET_APPKEY")["value"] : Value();
}

void NativePush::describe(Exports& exports) {
  exports.constant("DEVICE_TARGET", DEVICE_TARGET);
  exports.constant("ACCOUNT_TARGET", ACCOUNT_TARGET);
  exports.constant("ALIAS_TARGET", ALIAS_TARGET);
  exports.function("turn_on_push", &NativePush::turn_on_push);
  exports.function("turn_off_push", &NativePush::turn_off_push);
  exports.function("add_local_notification", &NativePush::add_local_notification);
  exports.function("remove_local_notification", &NativePush::remove_local_notification);
  // bind_account and app_key are not exported here. OwnPush has a bind_account of its own, which
  // leads through PushBindings.
  exports.function("unbind_account", &NativePush::unbind_account);
  exports.function("add_alias", &NativePush::add_alias);
  exports.function("remove_alias", &NativePush::remove_alias);
  exports.function("bind_tag", &NativePush::bind_tag);
  exports.function("unbind_tag", &NativePush::unbind_tag);
}

}  // namespace vuvodez
