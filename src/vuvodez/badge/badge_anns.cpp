/*
 * Tracks per announcement type which announcements are unread and shows this to subscribers as a
 * badge tree. `fetch` asks the launcher for a type's listing, `update` compares it with the held
 * one, and `publish` calls the type's subscriber when something relevant changed. Subscribing
 * starts a polling chain for the type, in which an answered fetch plans the next one. Read marks
 * live in `read_` and in a store that may not be readable yet; `held_` carries changes made before
 * then, and `init` joins the two.
 */
#include "vuvodez/badge/badge_anns.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/services/launcher/launcher.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "vuvodez_badge_anns#";
constexpr int kTreeTtl = 300;

// Ids are compared as text, so 7 and "7" are one announcement; nil and tables name none, which gives "".
std::string id_of(const Value& id) { return read_key(id).value_or(""); }
// A mark belongs to a type and an id: id 7 of type "login" is stored as "login_7".
std::string mark_key(std::string_view type, std::string_view id) { return concat(type, "_", id); }

}  // namespace

void BadgeAnns::init() {
  if (held_.is_read()) return;
  const std::optional<Value> stored = stored_read_.load();
  // The store gave nothing; as `held_` still counts as unread, the next call tries again.
  if (!stored) return;
  read_.clear();
  for (const Value::Entry& entry : stored->entries()) {
    if (entry.key.is_text()) read_[entry.key.text()] = entry.value.is_true();
  }
  const auto erase = [this](const std::string& key) { read_.erase(key); };
  const auto set = [this](const std::string& key, bool is_read) { read_[key] = is_read; };
  // `read_` was just replaced by the stored marks, so the held changes are applied on top; when
  // `join` reports true, the merged set is written back.
  if (held_.join(erase, set)) save_read_marks();
}

void BadgeAnns::save_read_marks() {
  // Until the stored marks are known, saving would overwrite them with an incomplete set.
  if (!held_.is_read()) return;
  const Value marks = map();
  for (const auto& [key, is_read] : read_) marks.set(key, is_read);
  stored_read_.set(marks);
}

void BadgeAnns::fetch(const std::string& type, const Value& tags, const Value& server,
                      std::function<void()> then) {
  use<Launcher>().ticket_detail(type, tags, server,
                                [this, type, then = std::move(then)](Args answer) {
                                  const Value hash = answer[3];
                                  const TypeState& state = states_[type];
                                  // A type without a hash takes the first successful answer; after
                                  // that an equal hash skips decoding and comparing.
                                  if (answer[0].truthy() && (!state.hash || *state.hash != to_text(hash))) {
                                    if (update(type, to_text(hash), answer[1])) publish(type);
                                  } else {
                                    use<Log>().debug(kTag, "auto get anns : no updates");
                                  }
                                  // Runs after a failed or unchanged answer too, because polling
                                  // and waiting callbacks depend on it.
                                  then();
                                },
                                {});
}

bool BadgeAnns::is_read(const std::string& type, const TypeState& previous, const Value& announcement) const {
  const std::string id = id_of(announcement["_uuid"]);
  for (const Entry& entry : previous.body) {
    // Once read, an announcement stays read while it remains listed, whatever the marks say.
    if (entry.uuid == id && entry.has_read) return true;
  }
  const auto mark = read_.find(mark_key(type, id));
  return (mark != read_.end() && mark->second) || announcement["_badge_config"]["is_open"].is_false();
}

// Whether the subscriber must hear of it: an announcement is new, or one that was unread is gone or read.
bool BadgeAnns::update(const std::string& type, const std::string& hash, const Value& detail_text) {
  init();
  const TypeState previous = states_[type];
  TypeState next{hash, {}};
  std::set<std::string> unread;
  std::map<std::string, size_t, std::less<>> positions;  // One entry per id: a later listing replaces it.
  bool has_new = false;
  for (const Value& announcement : json::decode(detail_text.text())["anns"].items()) {
    const std::string id = id_of(announcement["_uuid"]);
    if (id.empty()) continue;  // It could be neither named nor marked read.
    const bool has_read = is_read(type, previous, announcement);
    const bool was_listed = std::any_of(previous.body.begin(), previous.body.end(),
                                        [&](const Entry& entry) { return entry.uuid == id; });
    has_new = has_new || (!was_listed && !has_read);
    const auto [position, is_first] = positions.try_emplace(id, next.body.size());
    if (is_first) {
      next.body.push_back({id, has_read});
    } else {
      // For ids 7, 8, 7 the body holds 7 and 8; the last entry decides whether 7 is read.
      next.body[position->second].has_read = has_read;
    }
  }
  // Collected after the loop, since a repeated id can still change its read state.
  for (const Entry& entry : next.body) {
    if (!entry.has_read) unread.insert(entry.uuid);
  }
  // If 7 was unread and is now gone or read, the badge may have to go out, so this counts as a
  // change. A new announcement that is already read does not.
  const bool lost_unread = std::any_of(previous.body.begin(), previous.body.end(), [&](const Entry& entry) {
    return !entry.has_read && !unread.contains(entry.uuid);
  });
  // Stored even when nothing is to be published, so the new hash is the one the next answer is
  // compared with.
  states_[type] = std::move(next);
  return has_new || lost_unread;
}

Value BadgeAnns::tree_of(const std::string& type) const {
  const Value children = list();
  bool is_lit = false;
  if (const auto state = states_.find(type); state != states_.end()) {
    for (const Entry& entry : state->second.body) {
      children.push(map({{"node_id", entry.uuid}, {"is_activated", !entry.has_read}}));
      is_lit = is_lit || !entry.has_read;
    }
  }
  // Like every empty table that goes to the host, no children go out as {}.
  return map(
      {{"app_id", badge_anns::APP_ANNOUNCEMENT},
       {"tree_id", type},
       {"cache_ttl", kTreeTtl},
       {"tree_info", map({{"children", children.empty() ? map() : children}, {"is_activated", is_lit}})}});
}

void BadgeAnns::publish(const std::string& type) {
  if (subscribers_.empty()) return;
  const auto subscriber = subscribers_.find(type);
  if (subscriber != subscribers_.end()) subscriber->second(tree_of(type));
}

void BadgeAnns::subscribe(const Value& ann_type, Callback handler) {
  if (!ann_type.has_text()) return;
  // Removing the only subscriber stops polling, so `start_polling` below begins a fresh chain with
  // an immediate fetch. With other types subscribed, a chain still running for this type simply
  // goes on with the new handler.
  unsubscribe(ann_type);
  subscribers_.insert_or_assign(ann_type.text(), std::move(handler));
  if (polling_) {
    start_chain(ann_type.text());
  } else {
    start_polling();
  }
}

void BadgeAnns::unsubscribe(const Value& ann_type) {
  if (!ann_type.has_text()) return;
  subscribers_.erase(ann_type.text());
  if (subscribers_.empty()) stop_polling();
}

void BadgeAnns::start_polling() {
  if (subscribers_.empty()) return;
  polling_ = true;
  for (const auto& [type, handler] : subscribers_) start_chain(type);
}

void BadgeAnns::start_chain(const std::string& type) {
  Chain& chain = chains_[type];
  if (chain.running) return;
  states_.try_emplace(type);
  chain.steps.advance();  // An older chain whose timer is still pending ends there.
  step(type, chain.steps.mark());
}

void BadgeAnns::step(const std::string& type, const Generation::Mark& mark) {
  // Tested before the chain is touched: a late timer of an older chain must not clear `running`
  // for the newer one.
  if (!mark.is_current()) return;
  Chain& chain = chains_[type];
  if (!polling_) {
    chain.running = false;
    return;
  }
  chain.running = true;
  // The timer is set once the fetch has answered, so requests of one chain do not overlap.
  fetch(type, {}, {},
        [this, type, mark] { use<Timer>().once(kPollInterval, [this, type, mark] { step(type, mark); }); });
}

void BadgeAnns::stop_polling() {
  // Pending timers are not cancelled. One that fires finds `polling_` false and ends, or, if its
  // chain was started anew meanwhile, holds an outdated mark.
  for (auto& [type, chain] : chains_) chain.running = false;
  polling_ = false;
}

Value BadgeAnns::get_notice_badge(const Value& ann_type) {
  const Value body = map();
  const auto state = states_.find(ann_type.text());
  if (!ann_type.has_text() || state == states_.end()) return body;
  for (const Entry& entry : state->second.body) {
    body.set(entry.uuid, map({{"uuid", entry.uuid}, {"has_read", entry.has_read}}));
  }
  return body;
}

void BadgeAnns::get_notice_badge_tree_imm(const Value& ann_type, const Value& tags, const Value& server,
                                          Callback cb) {
  if (!ann_type.has_text()) {
    use<HostCalls>().answer_later(std::move(cb), {map()});
    return;
  }
  const std::string type = ann_type.text();
  // After a failed request the callback gets the tree of the list held so far.
  fetch(type, tags, server, [this, type, cb = std::move(cb)] { cb(tree_of(type)); });
}

void BadgeAnns::has_unread_notice(const Value& ann_type, const Value& tags, const Value& server,
                                  Callback cb) {
  if (!ann_type.has_text()) {
    use<HostCalls>().answer_later(std::move(cb), {false});
    return;
  }
  const std::string type = ann_type.text();
  fetch(type, tags, server,
        [this, type, cb = std::move(cb)] { cb(tree_of(type)["tree_info"]["is_activated"]); });
}

bool BadgeAnns::consume(const Value& ann_type, const Value& ann_id) {
  const std::string type = ann_type.has_text() ? ann_type.text() : "", id = id_of(ann_id);
  if (type.empty() || id.empty()) return false;
  init();
  for (Entry& entry : states_[type].body) {
    if (entry.uuid == id) entry.has_read = true;
  }
  const std::string key = mark_key(type, id);
  // Marked even when the id is not listed yet, so a later listing shows it as read.
  read_[key] = true;
  // `init` clears `read_` once the store can be read; the held copy brings this mark back.
  held_.set(key, true);
  save_read_marks();
  publish(type);
  return true;
}

void BadgeAnns::clear_badge() {
  // `is_read` treats a false mark like a missing one.
  for (auto& [key, is_read] : read_) is_read = false;
  stored_read_.remove();
  held_.known();  // Whatever the store held is gone.
}

void BadgeAnns::describe(Exports& exports) {
  exports.constant("APP", map({{"announcement", badge_anns::APP_ANNOUNCEMENT}}));
  exports.constant("TYPE", map({{"LOGIN", badge_anns::TYPE_LOGIN}, {"GAMEBOX", badge_anns::TYPE_GAMEBOX}}));
  exports.function("init", &BadgeAnns::init);
  exports.function("subscribe", &BadgeAnns::subscribe);
  exports.function("unsubscribe", &BadgeAnns::unsubscribe);
  exports.function("get_notice_badge", &BadgeAnns::get_notice_badge);
  exports.function("get_notice_badge_tree_imm", &BadgeAnns::get_notice_badge_tree_imm);
  exports.function("has_unread_notice", &BadgeAnns::has_unread_notice);
  exports.function("consume", &BadgeAnns::consume);
  exports.function("clear_badge", &BadgeAnns::clear_badge);
}

}  // namespace vuvodez
