/*
 * Routes resource events to the callbacks registered for a namespace and res_key. Registration
 * fills a shared Handlers record; each dispatch finds the record, calls the plain callbacks, the
 * v2 ones or both, and has its own answer for when nobody is registered. Start-up listeners are
 * kept apart, in lists that belong to the dispatcher and not to a namespace. Lists are copied
 * before they are walked, and records are held by shared pointer, because a callback may register
 * or unregister while it runs. The resource log front at the end prefixes the lines and drops them
 * while the log is closed.
 */
#include "vuvodez/res/namespace_dispatcher.h"

#include <cstdio>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/res_tables.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "mivo_namespace_dispatcher";
constexpr std::string_view kResLogTag = "STARTUP#mivo_res#";

// Empty callbacks are dropped and equal ones kept once, so registering the same listener twice
// still gives one call per event.
void add_once(std::vector<Callback>& listeners, const Callback& listener) {
  if (!listener) return;
  for (const Callback& known : listeners) {
    if (known == listener) return;
  }
  listeners.push_back(listener);
}

// A new list in place of the old, so that a running notification goes on over the old one.
void remove_from(std::vector<Callback>& listeners, const Callback& listener) {
  // The remaining listeners keep their order. An empty listener removes nothing, since add_once
  // lets none in.
  std::vector<Callback> rest;
  for (const Callback& known : listeners) {
    if (!(known == listener)) rest.push_back(known);
  }
  listeners = std::move(rest);
}

// The starting values for a v2 download listener: a state change that comes before the first
// progress report still hands it a record with all of these members.
Value zero_progress() {
  return map({{"percent", 0},
              {"total_size", 0},
              {"downloading_size", 0},
              {"finish_count", 0},
              {"total_count", 0},
              {"speed", 0}});
}

}  // namespace

void NamespaceDispatcher::trace(std::string_view operation, const Value& name_space, const Value& res_key) {
  ResLog& log = use<ResLog>();
  // Tested here although debug tests it too, so that the text is not put together while the log is
  // closed.
  if (log.is_log_open())
    log.debug(kTag, concat(operation, ", namespace:", name_space, ", res_key:", res_key));
}

// The record of the exact key wins over the one for RES_KEY_ANY, and the two are never merged.
// With records for "maps" and for any key, "maps" gets its own and "audio" the general one; a
// callback that is not set in the "maps" record is not looked up in the general one. The shared
// pointer keeps the record alive for the caller even if a callback unregisters it.
std::shared_ptr<NamespaceDispatcher::Handlers> NamespaceDispatcher::find_res_dispatch_handler(
    const Value& name_space, const Value& res_key) const {
  const std::optional<std::string> ns = read_key(name_space);
  if (!ns) return nullptr;
  const auto keys = namespace_handler_map_.find(*ns);
  if (keys == namespace_handler_map_.end()) return nullptr;
  if (const std::optional<std::string> key = read_key(res_key)) {
    if (const auto own = keys->second.find(*key); own != keys->second.end()) return own->second;
  }
  // Also reached when res_key is nil or cannot be read as a key.
  const auto any = keys->second.find(RES_KEY_ANY);
  return any == keys->second.end() ? nullptr : any->second;
}

// Registering again adds to the record that exists: callbacks given now replace the old ones, and
// those left out stay. The plain and the v2 form fill different fields of the same record, so a
// record can hold both.
void NamespaceDispatcher::register_res_update_namespace(const Value& name_space, const Value& res_key,
                                                        const Value& listeners, const Value& opts,
                                                        const Value& engine_handler) {
  const Value options = opts.is_map() ? opts : map();
  const bool v2 = options["is_v2_facade"].is_true();
  const std::optional<std::string> ns = read_key(name_space), own_key = read_key(res_key);
  // A namespace is a text or a number, and so is a key; none is no key and stands for every one.
  if (!ns || (!own_key && !res_key.is_nil())) {
    return use<ResLog>().warn(kTag, "register_res_update_namespace skip, namespace or res_key is no name");
  }
  // With the accept-all option the given res_key is dropped: namespace "game" and key "maps" are
  // then stored under RES_KEY_ANY and serve the other keys of "game" as well.
  const std::string key = !own_key || options[NAMESPACE_UPDATE_OPTIONS::ACCEPT_ALL_RES_IN_NAMESPACE].truthy()
                              ? std::string(RES_KEY_ANY)
                              : *own_key;
  use<ResLog>().debug(kTag,
                      concat("register_res_update_namespace, namespace:", name_space, ", res_key:", key));
  std::shared_ptr<Handlers>& slot = namespace_handler_map_[*ns][key];
  if (!slot) slot = std::make_shared<Handlers>();
  Handlers& record = *slot;
  // Written by each registration, unlike the callbacks below: a later call that names no interval
  // brings the default back.
  record.progress_update_interval_sec =
      options[NAMESPACE_UPDATE_OPTIONS::PROGRESS_UPDATE_INTERVAL_SEC].or_else(
          DEFAULT_PROGRESS_UPDATE_INTERVAL_SEC);
  // Overwrites a field only when the member really is a callback, so a missing or mistyped member
  // keeps the earlier one.
  const auto take = [&listeners](Callback& field, std::string_view member) {
    if (listeners[member].is_callback()) field = listeners[member].callback();
  };
  if (listeners.is_map() && !v2) {
    take(record.on_cache_res_incompatible, "on_cache_res_incompatible");
    take(record.on_request_file_list, "on_request_file_list");
    take(record.on_receive_res_update_confirm, "on_receive_res_update_confirm");
    take(record.on_request_res_version, "on_request_res_version");
    take(record.on_res_complete_apply, "on_res_complete_apply");
    take(record.on_res_valid_check, "on_res_valid_check");
    take(record.on_res_failed_retry_listener, "on_res_failed_retry_listener");
    // State and progress listeners collect in lists, where the single callbacks above have one
    // holder at a time.
    add_once(record.state_listeners, listeners["on_res_state_change_listener"].callback());
    add_once(record.progress_listeners, listeners["on_res_progress_change_listener"].callback());
    register_startup_listeners(listeners);
  }
  if (listeners.is_map() && v2) {
    take(record.on_res_valid_check_v2, "on_res_valid_check");
    take(record.on_receive_res_update_confirm_v2, "on_confirm_res_update");
    take(record.on_res_failed_retry_listener_v2, "on_res_failed_retry_listener");
    take(record.on_request_file_list_v2, "on_request_file_list");
    // State and progress arrive as separate events, but this listener takes both at once. The
    // record therefore remembers the last of each, and either event calls the listener with the
    // pair. Registering a new download listener starts again from UNKNOWN and zeros.
    if (const Callback download = listeners["on_res_download_progress_change_listener"].callback()) {
      record.download_state = PUBLIC_DOWNLOAD_STATE::UNKNOWN;
      record.download_progress_info = zero_progress();
      // The record owns the two closures below; a strong pointer inside them would form a cycle
      // and keep the record alive after it is unregistered.
      const std::weak_ptr<Handlers> weak = slot;
      record.progress_listener_v2 = [weak, download](const Value& progress_info) {
        const std::shared_ptr<Handlers> handlers = weak.lock();
        if (!handlers) return;
        handlers->download_progress_info = progress_info;
        download(handlers->download_state, handlers->download_progress_info);
      };
      // The second argument, the state object, is not passed on. After a progress report of 40
      // percent, a state change calls the listener with the new state and that same 40 percent.
      record.state_listener_v2 = [weak, download](const Value& state, const Value&) {
        const std::shared_ptr<Handlers> handlers = weak.lock();
        if (!handlers) return;
        handlers->download_state = state;
        download(handlers->download_state, handlers->download_progress_info);
      };
    }
    take(record.on_res_apply_progress_change_listener, "on_res_apply_progress_change_listener");
    register_startup_listeners(listeners);
  }
  if (engine_handler.is_map() && v2) {
    if (engine_handler["on_cache_res_incompatible"].is_callback()) {
      record.on_cache_res_incompatible_v2 = engine_handler["on_cache_res_incompatible"].callback();
    }
    if (engine_handler["on_res_apply"].is_callback())
      record.on_res_complete_apply_v2 = engine_handler["on_res_apply"].callback();
    if (engine_handler["on_request_file_list"].is_callback()) {
      // The listeners were taken above, so a callback of the game is already in place and wins
      // over the engine's. A handler kept from an earlier registration counts as set too. The
      // engine's other two callbacks replace what was there.
      if (!record.on_request_file_list_v2) {
        record.on_request_file_list_v2 = engine_handler["on_request_file_list"].callback();
      } else {
        use<ResLog>().debug(
            kTag, "game has set on_request_file_list, engine_handler's on_request_file_list override skip");
      }
    }
  }
}

// Without a listeners map the whole record goes; with one, only the callbacks that match are taken
// out and the record stays. A record registered with the accept-all option is reached by passing
// no res_key, as it is stored under RES_KEY_ANY.
void NamespaceDispatcher::unregister_res_update_namespace(const Value& name_space, const Value& res_key,
                                                          const Value& listeners) {
  const std::optional<std::string> ns = read_key(name_space), own_key = read_key(res_key);
  if (!own_key && !res_key.is_nil()) return;
  const std::string key = own_key.value_or(std::string(RES_KEY_ANY));
  // A namespace that cannot be read is treated like one that was never registered.
  const auto keys = ns ? namespace_handler_map_.find(*ns) : namespace_handler_map_.end();
  if (keys == namespace_handler_map_.end()) {
    return use<ResLog>().debug(kTag, "unregister_res_update_namespace skip, for namespace cache is nil");
  }
  const auto found = keys->second.find(key);
  if (found == keys->second.end()) return;
  if (!listeners.is_map()) {
    use<ResLog>().debug(kTag, "unregister_res_update_namespace, listeners is nil, so unregister all");
    // Drops the map's hold only; a dispatch that is running still has its own pointer. Start-up
    // listeners are not part of the record and stay registered.
    keys->second.erase(found);
    return;
  }
  Handlers& record = *found->second;
  // The comparison protects a successor: if A was replaced by B, unregistering A later leaves B in
  // place.
  const auto clear = [&listeners](Callback& field, std::string_view member) {
    if (listeners[member].is_callback() && field == listeners[member].callback()) field = {};
  };
  clear(record.on_cache_res_incompatible, "on_cache_res_incompatible");
  clear(record.on_request_file_list, "on_request_file_list");
  clear(record.on_receive_res_update_confirm, "on_receive_res_update_confirm");
  clear(record.on_request_res_version, "on_request_res_version");
  clear(record.on_res_complete_apply, "on_res_complete_apply");
  clear(record.on_res_valid_check, "on_res_valid_check");
  clear(record.on_res_failed_retry_listener, "on_res_failed_retry_listener");
  unregister_startup_listeners(listeners);
  remove_from(record.state_listeners, listeners["on_res_state_change_listener"].callback());
  remove_from(record.progress_listeners, listeners["on_res_progress_change_listener"].callback());
}

// One handler answers at most, and the plain one comes before v2. The v2 handler gets just the
// callback, without namespace or key.
void NamespaceDispatcher::dispatch_res_valid_check(const Value& name_space, const Value& res_key,
                                                   Callback res_valid_check_cb) {
  trace("dispatch_res_valid_check", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  if (record && record->on_res_valid_check)
    return record->on_res_valid_check(name_space, res_key, res_valid_check_cb), void();
  if (record && record->on_res_valid_check_v2)
    return record->on_res_valid_check_v2(res_valid_check_cb), void();
  // Nobody objects, so the resource counts as valid and the caller goes on at once.
  res_valid_check_cb(true);
}

// Two kinds of absence have opposite answers: no record at all refuses the download, while a
// record without a confirm callback accepts it.
void NamespaceDispatcher::dispatch_res_update_confirm(const Value& name_space, const Value& res_key,
                                                      const Value& res_state_info,
                                                      Callback confirm_download_cb) {
  trace("dispatch_res_update_confirm", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  if (!record) {
    use<ResLog>().warn(kTag,
                       concat("skip dispatch res update, no 'on_receive_res_update_confirm' for namespace:",
                              name_space, ", with res_key:", res_key));
    confirm_download_cb(false);
    return;
  }
  if (record->on_receive_res_update_confirm) {
    record->on_receive_res_update_confirm(name_space, res_key, res_state_info, confirm_download_cb);
  } else if (record->on_receive_res_update_confirm_v2) {
    // The v2 callback sees the simplified state instead of the full one; a nil state is passed on
    // as an empty map.
    record->on_receive_res_update_confirm_v2(
        use<Resources>().get_simple_res_state(res_state_info.or_else(map())), confirm_download_cb);
  } else {
    confirm_download_cb(true);
  }
}

// Both handlers are asked when both are set, each with the same wrapped answer, so process_cb is
// called for every answer given.
void NamespaceDispatcher::dispatch_cache_res_incompatible(const Value& name_space, const Value& res_key,
                                                          const Value& incompatible_data,
                                                          const Value& local_res_state_info,
                                                          Callback process_cb) {
  trace("dispatch_cache_res_incompatible", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  const Callback answer = [this, process_cb](bool succ, Args rest) {
    if (succ) {
      use<ResLog>().debug(kTag, "on_cache_res_incompatible succ");
    } else {
      use<ResLog>().warn(kTag, concat("on_cache_res_incompatible failed, code:", rest[0], ", msg:", rest[1]));
    }
    // Puts the flag back in front of the remaining values, so that process_cb sees the handler's
    // answer unchanged: (false, code, msg) arrives as (false, code, msg).
    Values values{succ};
    values.append(rest);
    process_cb.apply(values);
  };
  bool asked = false;
  if (record && record->on_cache_res_incompatible) {
    asked = true;
    record->on_cache_res_incompatible(name_space, res_key, incompatible_data, local_res_state_info, answer);
  }
  if (record && record->on_cache_res_incompatible_v2) {
    asked = true;
    record->on_cache_res_incompatible_v2(incompatible_data, answer);
  }
  if (!asked) process_cb(true);
}

// True means that a handler was asked and cb is in its hands. False means that cb has already been
// called, before this method returned.
bool NamespaceDispatcher::request_using_res_version(const Value& name_space, const Value& res_key,
                                                    Callback cb) {
  trace("request_using_res_version", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  if (record && record->on_request_res_version) {
    record->on_request_res_version(name_space, res_key, cb);
    return true;
  }
  // Called without arguments: no version is given.
  cb();
  return false;
}

// With no handler this returns false and leaves file_list_cb uncalled, unlike
// request_using_res_version, so the caller has to get the list by another way. The argument order
// differs too: the plain handler takes the callback before ext_info, the v2 handler after it.
bool NamespaceDispatcher::request_file_list(const Value& name_space, const Value& res_key,
                                            Callback file_list_cb, const Value& ext_info) {
  trace("request_file_list", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  bool asked = false;
  if (record && record->on_request_file_list) {
    asked = true;
    record->on_request_file_list(name_space, res_key, file_list_cb, ext_info);
  }
  if (record && record->on_request_file_list_v2) {
    asked = true;
    record->on_request_file_list_v2(ext_info, file_list_cb);
  }
  return asked;
}

// Uses the same lookup as request_file_list, so true here means that a request made now would be
// asked of a handler.
bool NamespaceDispatcher::check_has_request_file_list_handler(const Value& name_space, const Value& res_key) {
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  return record && (record->on_request_file_list || record->on_request_file_list_v2);
}

bool NamespaceDispatcher::check_has_apply_handler(const Value& name_space, const Value& res_key) {
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  return record && (record->on_res_complete_apply || record->on_res_complete_apply_v2);
}

// The result tells whether a handler was asked, not whether the apply succeeded; that comes
// through apply_cb. A v2 handler also gets a table with download_res_files and a callback for its
// progress.
bool NamespaceDispatcher::request_res_patch_apply(const Value& name_space, const Value& res_key,
                                                  const Value& res_location, const Value& apply_dest_path,
                                                  const Value& res_state_infos, Callback apply_cb) {
  trace("request_res_patch_apply", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  bool asked = false;
  if (record && record->on_res_complete_apply) {
    asked = true;
    record->on_res_complete_apply(name_space, res_key, res_location, res_state_infos, apply_cb);
  }
  if (record && record->on_res_complete_apply_v2) {
    asked = true;
    // The engine fetches single files of the version through the resource's own model. The version is
    // read from the state when the engine asks, not when the apply starts.
    const Callback download = [this, name_space, res_key, res_state_infos](
                                  const Value& file_path_list, const Value& opts, const Value& complete_cb,
                                  const Value& state_listener, const Value& progress_listener) {
      // The lambda holds its own copies of the names and the state value, because the engine may
      // call it long after this method has returned.
      const Value version = res_state_infos["res_update_info"]["version"];
      use<Resources>().download_res_files(name_space, res_key, version, file_path_list, opts,
                                          complete_cb.callback(), state_listener.callback(),
                                          progress_listener.callback());
    };
    // The record found now, even once a later registration has replaced it.
    const Callback apply_progress = [this, record](const Value& state, const Value& progress_info) {
      if (!record->on_res_apply_progress_change_listener) {
        return use<ResLog>().debug(kTag, "not set on_res_apply_progress_change_listener, skip notify");
      }
      record->on_res_apply_progress_change_listener(state, progress_info);
    };
    record->on_res_complete_apply_v2(map({{"download_res_files", download}}), res_location, apply_dest_path,
                                     apply_cb, apply_progress);
  }
  // Without a handler the apply is answered as a success at once, with false as the second value.
  if (!asked) apply_cb(true, false);
  return asked;
}

void NamespaceDispatcher::notify_res_state_change_listener(const Value& name_space, const Value& res_key,
                                                           const Value& state, const Value& state_obj) {
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  if (!record) return;
  // Both copies are taken before the first call, since a listener may change the list or replace
  // the v2 callback while the loop runs. The local record pointer also keeps the weak pointer
  // inside the v2 closure valid until the end of this method.
  const std::vector<Callback> listeners = record->state_listeners;
  const Callback v2 = record->state_listener_v2;
  for (const Callback& listener : listeners) listener(name_space, res_key, state, state_obj);
  v2(state, state_obj);
}

// Works like the state notification, but the v2 closure stores the progress and adds the last
// known state itself. No interval is applied here: each call reaches the listeners.
void NamespaceDispatcher::notify_progress_change_listener(const Value& name_space, const Value& res_key,
                                                          const Value& progress_info) {
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  if (!record) return;
  const std::vector<Callback> listeners = record->progress_listeners;
  const Callback v2 = record->progress_listener_v2;
  for (const Callback& listener : listeners) listener(name_space, res_key, progress_info);
  v2(progress_info);
}

// On false nobody was told and retry_cb has not been called, so the decision to retry stays with
// the caller. The v2 listener gets res_key but not the namespace.
bool NamespaceDispatcher::dispatch_res_failed_retry_listener(const Value& name_space, const Value& res_key,
                                                             Callback retry_cb, const Value& code,
                                                             const Value& msg, const Value& ext) {
  trace("dispatch_res_failed_retry_listener", name_space, res_key);
  const std::shared_ptr<Handlers> record = find_res_dispatch_handler(name_space, res_key);
  bool told = false;
  if (record && record->on_res_failed_retry_listener) {
    told = true;
    record->on_res_failed_retry_listener(name_space, res_key, retry_cb, code, msg, ext);
  }
  if (record && record->on_res_failed_retry_listener_v2) {
    told = true;
    record->on_res_failed_retry_listener_v2(res_key, retry_cb, code, msg, ext);
  }
  return told;
}

// --- Start-up listeners ---

void NamespaceDispatcher::register_startup_listeners(const Value& listeners) {
  if (!listeners.is_map()) return;
  // These lists belong to the whole dispatcher, so the listener is told about start-up whatever
  // namespace it was registered with.
  add_once(startup_config_listeners_, listeners["on_startup_config_changed"].callback());
  register_startup_update_complete_listener(listeners["on_startup_update_complete"].callback());
}

void NamespaceDispatcher::unregister_startup_listeners(const Value& listeners) {
  if (!listeners.is_map()) return;
  // Removal goes by equality, so the caller must pass the same callbacks as at registration.
  remove_from(startup_config_listeners_, listeners["on_startup_config_changed"].callback());
  unregister_startup_update_complete_listener(listeners["on_startup_update_complete"].callback());
}

void NamespaceDispatcher::register_startup_update_complete_listener(Callback listener) {
  add_once(startup_complete_listeners_, listener);
}

void NamespaceDispatcher::unregister_startup_update_complete_listener(Callback listener) {
  remove_from(startup_complete_listeners_, listener);
}

void NamespaceDispatcher::notify_startup_update_complete(Args result) {
  // The copy lets a listener unregister itself during the round; one that is added meanwhile is
  // first called in the next round.
  const std::vector<Callback> listeners = startup_complete_listeners_;
  for (const Callback& listener : listeners) listener.apply(result);
}

// Asks all listeners and calls cb once enough answers have come in. A listener that does not
// answer holds cb back, as there is no time limit here.
void NamespaceDispatcher::notify_startup_config_changed(const Value& cur_product_code, const Value& is_review,
                                                        const Value& public_startup_config,
                                                        const Value& review_startup_config, Callback cb) {
  const std::vector<Callback> listeners = startup_config_listeners_;
  if (listeners.empty()) {
    use<ResLog>().debug(kTag, "notify_startup_config_changed return true, for lis_size is 0");
    cb(true);
    return;
  }
  use<ResLog>().debug(kTag, concat("notify_startup_config_changed, size:", int64_t(listeners.size())));
  // The count is shared with the answer callback because answers may come after this method
  // returns. It starts at the full number, so that a listener answering at once inside the loop
  // cannot finish the round early.
  auto outstanding = std::make_shared<int64_t>(static_cast<int64_t>(listeners.size()));
  // Only the values of the answer that brings the count to zero reach cb. With three listeners the
  // first two answers take 3 down to 1 and their values are dropped; the third makes it 0 and is
  // passed on.
  const Callback answer = [outstanding, cb](Args values) {
    // Answers are counted, not matched: one beyond the count answers again.
    if (--*outstanding <= 0) cb.apply(values);
  };
  for (const Callback& listener : listeners) {
    listener(cur_product_code, is_review, public_startup_config, review_startup_config, answer);
  }
}

// State changes travel over a topic and not through the lists above, so their subscribers are kept
// by Topics.
void NamespaceDispatcher::publish_startup_state_changed(Args state_and_values) {
  use<Topics>().publish_args(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED, state_and_values);
}

void NamespaceDispatcher::subscribe_startup_state_changed(Callback listener) {
  if (listener) use<Topics>().subscribe(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED, listener);
}

void NamespaceDispatcher::unsubscribe_startup_state_changed(Callback listener) {
  if (listener)
    use<Topics>().unsubscribe(topic::bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED, listener);
}

// Offers the constants and methods under the names that callers beyond the bridge use. Renaming a
// method must leave its text here unchanged, and a change of parameters reaches those callers as
// well.
void NamespaceDispatcher::describe(Exports& exports) {
  const ResTables& tables = use<ResTables>();
  exports.constant("NAMESPACE_UPDATE_OPTIONS", tables.namespace_update_options);
  exports.constant("STARTUP_UPDATE_OPTIONS", tables.startup_update_options);
  exports.constant("NAMESPACE_RES_UPDATE_OPTIONS", tables.namespace_res_update_options);
  exports.constant("STARTUP_CONFIG_KEY", tables.startup_config_key);
  exports.constant("STARTUP_UPDATE_STATES", tables.startup_update_states);
  exports.constant("RES_KEY_ANY", RES_KEY_ANY);
  exports.constant("DEFAULT_PROGRESS_UPDATE_INTERVAL_SEC", DEFAULT_PROGRESS_UPDATE_INTERVAL_SEC);
  exports.function("register_res_update_namespace", &NamespaceDispatcher::register_res_update_namespace);
  exports.function("unregister_res_update_namespace", &NamespaceDispatcher::unregister_res_update_namespace);
  exports.function("dispatch_res_valid_check", &NamespaceDispatcher::dispatch_res_valid_check);
  exports.function("dispatch_res_update_confirm", &NamespaceDispatcher::dispatch_res_update_confirm);
  exports.function("dispatch_cache_res_incompatible", &NamespaceDispatcher::dispatch_cache_res_incompatible);
  exports.function("request_using_res_version", &NamespaceDispatcher::request_using_res_version);
  exports.function("request_file_list", &NamespaceDispatcher::request_file_list);
  exports.function("check_has_request_file_list_handler",
                   &NamespaceDispatcher::check_has_request_file_list_handler);
  exports.function("check_has_apply_handler", &NamespaceDispatcher::check_has_apply_handler);
  exports.function("request_res_patch_apply", &NamespaceDispatcher::request_res_patch_apply);
  exports.function("notify_res_state_change_listener",
                   &NamespaceDispatcher::notify_res_state_change_listener);
  exports.function("notify_progress_change_listener", &NamespaceDispatcher::notify_progress_change_listener);
  exports.function("dispatch_res_failed_retry_listener",
                   &NamespaceDispatcher::dispatch_res_failed_retry_listener);
  exports.function("register_startup_listeners", &NamespaceDispatcher::register_startup_listeners);
  exports.function("unregister_startup_listeners", &NamespaceDispatcher::unregister_startup_listeners);
  exports.function("register_startup_update_complete_listener",
                   &NamespaceDispatcher::register_startup_update_complete_listener);
  exports.function("unregister_startup_update_complete_listener",
                   &NamespaceDispatcher::unregister_startup_update_complete_listener);
  exports.function("notify_startup_update_complete", &NamespaceDispatcher::notify_startup_update_complete);
  exports.function("notify_startup_config_changed", &NamespaceDispatcher::notify_startup_config_changed);
  exports.function("publish_startup_state_changed", &NamespaceDispatcher::publish_startup_state_changed);
  exports.function("subscribe_startup_state_changed", &NamespaceDispatcher::subscribe_startup_state_changed);
  exports.function("unsubscribe_startup_state_changed",
                   &NamespaceDispatcher::unsubscribe_startup_state_changed);
}

// --- The resource log front ---

namespace {

// Joins tag and message with "#": tag "a" and message "b" give "a#b", and a nil message gives
// "a#nil".
std::string line_of(const Value& tag, const Value& message) {
  const auto text = [](const Value& value) -> std::string {
    if (value.is_nil()) return "nil";
    if (value.is_table() || value.is_callback()) {
      // Enough for a 64-bit address in the usual form, "0x" with 16 digits and the closing zero,
      // 19 characters; snprintf would cut a longer one.
      char address[32];
      std::snprintf(address, sizeof(address), "%p", value.identity());
      return concat(value.type_name(), ": ", address);  // Its kind and address, never its contents.
    }
    return to_text(value);
  };
  return text(tag) + "#" + text(message);
}

}  // namespace

// The log is tested first so that a closed log costs no text building. The tag goes into the line
// itself, as the log's own tag is the common resource prefix.
void ResLog::debug(std::string_view tag, std::string_view message) {
  if (is_log_open()) use<Log>().debug(kResLogTag, line_of(tag, message));
}
void ResLog::warn(std::string_view tag, std::string_view message) {
  if (is_log_open()) use<Log>().warn(kResLogTag, line_of(tag, message));
}
void ResLog::error(std::string_view tag, std::string_view message) {
  if (is_log_open()) use<Log>().error(kResLogTag, line_of(tag, message));
}
bool ResLog::is_log_open() { return use<Log>().is_log_open(); }

void ResLog::describe(Exports& exports) {
  exports.constant("TAG_MIVO_RES", kResLogTag);
  // The levels stand both in the record `LOG` and beside it.
  for (Exports place : {exports, exports.group("LOG")}) {
    // Takes any values, where the C++ method takes only texts, so that callers across the bridge
    // can log nil, tables or callbacks; line_of turns these into text.
    place.function("debug", [this](const Value& tag, const Value& message) {
      if (is_log_open()) use<Log>().debug(kResLogTag, line_of(tag, message));
    });
    place.function("warn", [this](const Value& tag, const Value& message) {
      if (is_log_open()) use<Log>().warn(kResLogTag, line_of(tag, message));
    });
    place.function("error", [this](const Value& tag, const Value& message) {
      if (is_log_open()) use<Log>().error(kResLogTag, line_of(tag, message));
    });
  }
  exports.function("is_log_open", &ResLog::is_log_open);
}

}  // namespace vuvodez
