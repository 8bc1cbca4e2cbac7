/*
 * Binds the account, the role's alias and the server tags at the native push SDK and stores what
 * was bound. Account and player ids first go to the push service, whose answer supplies the value
 * for the native call, while server tags go to the native SDK directly. The stored ids show
 * whether a binding is still fresh, which tag must be unbound before a new one, and whether a late
 * failure still concerns the current binding. The server tag on the account requires the account's
 * id to be stored first. Leaving advances the attempts, so that an answer still on its way is
 * dropped.
 */
#include "vuvodez/vendors/push/push_bindings.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/vendors/push/native_push.h"
#include "vuvodez/vendors/push/push_service.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = kOwnPushLogTag;
constexpr std::string_view kBindAccount = "bind_account";
constexpr std::string_view kBindPlayer = "bind_player";
constexpr LazyKeyStoreOptions kWithAppData{.permanent = false};

// "" when nothing is bound.
std::string stored_id(LazyKeyStore& store) { return to_text(store.get().or_else("")); }

std::string server_tag(std::string_view server_id) { return concat("server:", server_id); }

// The cause goes into a copy, because one attempt logs the same facts several times with different
// causes.
Value with_cause(const Value& facts, std::string_view cause) {
  Value params = shallow_copy(facts);
  params.set("cause", cause);
  return params;
}

}  // namespace

// The two tags run through the same code and differ only in target, log names and store key. Each
// has its own store, so one can move while the other fails.
PushBindings::PushBindings(Sdk& sdk)
    : Module(sdk),
      on_account_{.target = NativePush::ACCOUNT_TARGET,
                  .log_type = "bind_server",
                  .warning = "push_bind_server_fail",
                  .server_id{sdk, "PUSH_LAST_SERVER_ID", kWithAppData}},
      on_device_{.target = NativePush::DEVICE_TARGET,
                 .log_type = "bind_server_on_device",
                 .warning = "push_bind_server_fail_on_device",
                 .server_id{sdk, "PUSH_LAST_SERVER_ID_ON_DEVICE", kWithAppData}} {}

// --- Account and role ---

PushBindings::Binding::Binding(Sdk& sdk, const std::string& key)
    : id(sdk, key, kWithAppData), time(sdk, key + "_TIME", kWithAppData) {}

// The empty id is what stored_id reads as "nothing bound", so is_due then lets any real id
// through.
void PushBindings::Binding::clear() {
  id.set("");
  time.set(0);
}

void PushBindings::store(Binding& binding, const std::string& id) {
  binding.id.set(id);
  // Taken from the server's clock, because is_due measures the age against that same clock.
  binding.time.set(use<ServerTime>().time());
}

bool PushBindings::is_due(Binding& binding, const std::string& id) {
  // Without the cache, or with another id, a binding is due at once, whatever its age.
  if (!uses_cache_ || stored_id(binding.id) != id) return true;
  const Seconds age = use<ServerTime>().time() * 1s - to_number(binding.time.get()).number_or(0) * 1s;
  // An id stored at second 1000 is still fresh at 87399, with an age of 86399 s, and due again at
  // 87400, when the age reaches 24 hours. A missing time counts as 0.
  return age >= PUSH_BIND_CACHE_EXPIRY_DURATION;
}

void PushBindings::report_failure(std::string_view type, const Value& facts, std::string_view cause) {
  // The type becomes part of the log's event name: "bind_account" gives "push_bind_account_fail".
  // The statistics get the type as it is, with false for the failure.
  use<ApiLog>().warn({}, kTag, concat("push_", type, "_fail"), with_cause(facts, cause));
  use<Stat>().stat_action("push", type, false, with_cause(facts, cause));
}

void PushBindings::bind_account(const Value& account) {
  if (!is_bindable_id(account)) return use<Log>().warn(kTag, "bind_account: the account is not valid");
  // Compared and stored as text, so the number 5 and the text "5" are the same account.
  const std::string id = to_text(account);
  // Read before anything is stored, so the later log entries of this attempt still show the
  // previous binding.
  const Value facts = map({{"account", id},
                           {"last_account", to_text(account_.id.get())},
                           {"last_account_time", to_text(account_.time.get())}});
  use<ApiLog>().debug({}, kTag, "push_bind_account_start", kBindAccount, facts);
  if (!is_due(account_, id))
    return use<ApiLog>().debug({}, kTag, "push_bind_account_succ_already", kBindAccount, facts);

  const Callback on_collected = [this, account, id, facts](bool collected, const Value& bind_value) {
    if (!collected) {
      // Without a value from the push service the account is unbound natively as well. Clearing
      // the store keeps the cache from holding back the next trigger.
      account_.clear();
      use<NativePush>().unbind_account(account);
      return report_failure(kBindAccount, facts, "server_collect_fail");
    }
    use<NativePush>().bind_account(bind_value, [this, id, facts](bool succ) {
      if (succ) return;
      // By the time this failure arrives another account may have been stored. If "a" fails after
      // "b" was stored, "b" stays.
      if (stored_id(account_.id) == id) account_.clear();
      report_failure(kBindAccount, facts, "async_call_bind_account_fail");
    });
    // Stored as soon as the command is sent, without waiting for its answer, so that
    // bind_server_id already finds the account bound. A failed answer clears it afterwards.
    store(account_, id);
    if (uses_cache_) return use<ApiLog>().debug({}, kTag, "push_bind_account_succ", kBindAccount, facts);
    use<ApiLog>().debug({}, kTag, "push", kBindAccount, with_cause(facts, "bind_account_succ"));
  };
  // The guard ties the answer to this attempt: once clear_push_data has advanced the attempts, a
  // late answer can no longer bind an account that has logged out.
  use<PushService>().server_collect(COLLECT_TYPE_ACCOUNT, account, use<NativePush>().app_key(),
                                    account_.attempts.guard(on_collected));
}

void PushBindings::bind_player_id(const Value& player_id) {
  if (!is_bindable_id(player_id)) return use<Log>().warn(kTag, "bind_player_id: the player id is not valid");
  const Value facts = map({{"player_id", to_text(player_id)},
                           {"last_player_id", to_text(player_.id.get())},
                           {"last_player_id_time", to_text(player_.time.get())}});
  use<ApiLog>().debug({}, kTag, "push", kBindPlayer, with_cause(facts, "bind_player_start"));
  if (!is_due(player_, to_text(player_id))) {
    return use<ApiLog>().debug({}, kTag, "push", kBindPlayer, with_cause(facts, "bind_player_succ_already"));
  }

  const Callback on_removed = [this, player_id, facts](bool succ) {
    if (!succ) return report_failure(kBindPlayer, facts, "remove_alias_fail");
    // The device has no alias from here on, so the store is emptied before the new one is
    // collected. If that fails, no old player id is left behind as bound.
    player_.clear();
    collect_alias(player_id, facts);
  };
  // Every alias is removed first, so that the previous role's does not stay beside the new one. If
  // the removal fails, the new player is not bound and the store keeps its old content.
  use<NativePush>().remove_alias({}, player_.attempts.guard(on_removed));
}

void PushBindings::collect_alias(const Value& player_id, const Value& facts) {
  // Second half of bind_player_id, built like the account's: the id is stored once the alias has
  // been handed to the SDK, and a later failure clears it only if the same id is still stored.
  const Callback on_collected = [this, id = to_text(player_id), facts](bool collected, const Value& alias) {
    if (!collected) {
      player_.clear();
      use<NativePush>().remove_alias();
      return report_failure(kBindPlayer, facts, "server_collect_fail");
    }
    use<NativePush>().add_alias(alias, [this, id, facts](bool succ) {
      if (succ) return;
      if (stored_id(player_.id) == id) player_.clear();
      report_failure(kBindPlayer, facts, "add_alias_fail");
    });
    store(player_, id);
    use<ApiLog>().debug({}, kTag, "push", kBindPlayer, with_cause(facts, "bind_player_succ"));
  };
  use<PushService>().server_collect(COLLECT_TYPE_PLAYERID, player_id, use<NativePush>().app_key(),
                                    player_.attempts.guard(on_collected));
}

void PushBindings::bind_current_role() {
  const Value role = use<Session>().PLAYER_INFO.get();
  // Only an explicit false marks a role as special; a role without the flag is bound.
  if (role.is_nil() || role["is_valid"].is_false())
    return use<Log>().debug(kTag, "no role to bind, or a special one");
  // The three steps do not wait for one another: a failed alias does not stop the server tags.
  bind_player_id(role["player_id"]);
  bind_server_id(role["server_id"]);
  bind_server_id_on_device(role["server_id"]);
}

// --- Server tags ---

void PushBindings::bind_server_id(const Value& server_id) {
  if (!is_bindable_id(server_id)) return use<Log>().warn(kTag, "bind_server_id: the server id is not valid");
  const Value account = use<Session>().USER_INFO.get("uid");
  const Value facts = map({{"last_account", account_.id.get()}, {"account", account}});
  use<ApiLog>().debug({}, kTag, "push_bind_server_start", on_account_.log_type, facts);
  // The tag hangs on the account that the SDK has bound. If the session is at "u2" while "u1" is
  // still stored, the server would be tagged on the wrong account, so nothing is sent.
  if (account.is_nil() || stored_id(account_.id) != to_text(account)) {
    return use<ApiLog>().warn({}, kTag, on_account_.warning, with_cause(facts, "current_account_bind_fail"));
  }
  move_server_tag(on_account_, to_text(server_id));
}

void PushBindings::bind_server_id_on_device(const Value& server_id) {
  // An id without text is passed over with no warning, unlike in bind_server_id.
  if (server_id.has_text()) move_server_tag(on_device_, server_id.text());
}

void PushBindings::move_server_tag(ServerTag& tag, const std::string& server_id) {
  const std::string last = stored_id(tag.server_id);
  const Value facts = map({{"server_id", server_id}, {"last_server_id", tag.server_id.get()}});
  use<ApiLog>().debug({}, kTag, "push_check_server_id", tag.log_type, facts);
  // Three cases: with nothing stored the tag is bound directly, the same id ends here, and a move
  // from "12" to "15" unbinds "server:12" before it binds "server:15".
  if (last.empty()) return bind_server_tag(tag, server_id);
  if (last == server_id)
    return use<ApiLog>().debug({}, kTag, "push_bind_server_succ_already", tag.log_type, facts);

  // If unbinding fails, the new tag is not bound and the old id stays stored, so the next trigger
  // tries the move again. `tag` may be captured by reference because both tags are members of this
  // module.
  unbind_server_tag(tag, [this, &tag, last, server_id](bool succ) {
    if (succ) return bind_server_tag(tag, server_id);
    use<ApiLog>().warn({}, kTag, tag.warning,
                       map({{"last_server_tag", server_tag(last)}, {"cause", "unbind_tag_fail"}}));
  });
}

void PushBindings::bind_server_tag(ServerTag& tag, const std::string& server_id) {
  // Unlike the account and player ids, a server id is stored only once the SDK has confirmed the
  // tag.
  use<NativePush>().bind_tag(
      tag.target, list({server_tag(server_id)}), {}, [this, &tag, server_id](bool succ) {
        const Value facts = map({{"server_tag", server_tag(server_id)}});
        if (succ) {
          tag.server_id.set(server_id);
          return use<ApiLog>().debug({}, kTag, "push_bind_server_succ", tag.log_type, facts);
        }
        if (tag.target == NativePush::ACCOUNT_TARGET) tag.server_id.set("");
        use<ApiLog>().warn({}, kTag, tag.warning, with_cause(facts, "bind_tag_fail"));
      });
}

void PushBindings::unbind_server_tag(ServerTag& tag, Callback done) {
  const std::string last = stored_id(tag.server_id);
  // With nothing stored, `done` is not called. A caller that needs the callback must check first,
  // as move_server_tag does.
  if (last.empty()) return;
  use<NativePush>().unbind_tag(tag.target, list({server_tag(last)}), {}, [&tag, last, done](bool succ) {
    // The next role's tag may have been bound in the meantime.
    if (succ && stored_id(tag.server_id) == last) tag.server_id.set("");
    done(succ);
  });
}

// --- Leaving ---

void PushBindings::clear_push_data_on_player_offline() {
  // Advanced first, so that a player binding still on its way cannot store its id or add its alias
  // after this cleanup.
  player_.attempts.advance();
  if (!stored_id(player_.id).empty()) {
    player_.clear();
    use<NativePush>().remove_alias();
  }
  // Both tags are unbound whether or not a player was stored, and a tag with nothing stored is
  // skipped.
  unbind_server_tag(on_account_);
  unbind_server_tag(on_device_);
}

void PushBindings::clear_push_data() {
  account_.attempts.advance();
  // The id is copied out before the store is cleared, because the native call below still needs
  // it.
  if (const std::string account = stored_id(account_.id); !account.empty()) {
    account_.clear();
    use<NativePush>().unbind_account(account);
  }
  clear_push_data_on_player_offline();
}

void PushBindings::describe(Exports& exports) {
  // Only what OwnPush has no method for is exported here. Its bind_account, bind_player_id and
  // bind_server_id forward to this module.
  exports.function("bind_server_id_on_device", &PushBindings::bind_server_id_on_device);
  exports.function("clear_push_data_on_player_offline", &PushBindings::clear_push_data_on_player_offline);
  exports.function("clear_push_data", &PushBindings::clear_push_data);
}

}  // namespace vuvodez
