/*
 * Sorts chat user ids by prefix into accounts, customer-service agents and players, and fetches
 * the information of the three kinds as one combined record. The parts form a chain: classify_ids
 * gathers ids into lists, batch_get_infos takes those lists and fills the record, and
 * find_and_copy_in_combined_infos reads one user back out of it. They meet only through the shared
 * key names, so a change to one touches the others. Player searches go their own way and need a
 * player token. The fetched profiles live in a cache that init ties to the role and the chat
 * connection.
 */
#include "vuvodez/player/player_info.h"

#include <memory>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "player#player_info";
constexpr int kGlobalSearchNoToken = -100;
// A success whose region count is not a count.
constexpr int kInvalidReply = -1;

// An unknown kind falls through to the players, just as user_type_of takes an id without a known
// prefix for a player. ids_key_of follows the same rule, and the two must stay in step.
std::string_view info_key_of(std::string_view kind) {
  if (kind == PERSONAL_USER_TYPE::ACCOUNT) return INFO_TYPES::TYPE_ACCOUNT_INFOS;
  if (kind == PERSONAL_USER_TYPE::CUSTOMER) return INFO_TYPES::TYPE_CUSTOMER_INFOS;
  return INFO_TYPES::TYPE_PLAYER_INFOS;
}

std::string_view ids_key_of(std::string_view kind) {
  if (kind == PERSONAL_USER_TYPE::ACCOUNT) return IDS::IDS_ACCOUNT;
  if (kind == PERSONAL_USER_TYPE::CUSTOMER) return IDS::IDS_CUSTOMER;
  return IDS::IDS_PLAYER;
}

// Drops repeated ids and keeps the first of each in its old order. Ids are compared as text, so 7,
// "7" and 8 leave 7 and 8, the first still a number.
Value distinct(const Value& ids) {
  Value seen = map();
  Value kept = list();
  for (const Value& id : ids.items()) {
    const std::string key = to_text(id);
    if (seen.has(key)) continue;
    seen.set(key, true);
    kept.push(id);
  }
  return kept;
}

// The answers of the kinds of one batch fetch: the combined record once all have come, or the first failure.
struct Combined {
  Value record = map();
  int waiting = 0;
  // Set with the one answer that goes out; replies of other kinds that come after a failure are
  // then ignored.
  bool ended = false;
  Callback cb;

  // Counts one more kind and makes the callback for its result. That callback holds the record
  // alive, so self_ must be set before the first call, or it would capture a null pointer.
  Callback kind(std::string_view key) {
    ++waiting;
    return [self = this->shared(), key = std::string(key)](const Value& ok, const Value& result,
                                                           const Value& message) {
      if (self->ended) return;
      if (!ok.truthy()) {
        self->ended = true;
        self->cb(false, result, message);
        return;
      }
      // A success that is no table is stored as an empty map, so a kind that succeeded has its key
      // in the record.
      self->record.set(key, result.is_table() ? result : map());
      // With players and accounts asked for, waiting goes from 2 to 1 on the first success and to
      // 0 on the second, and then the caller is answered.
      if (--self->waiting == 0) {
        self->ended = true;
        self->cb(true, self->record);
      }
    };
  }
  std::shared_ptr<Combined> shared() { return self_.lock(); }
  // Weak, because a strong pointer to itself would keep the record alive for good. The callbacks
  // hold the strong ones, and the record goes when the last of them does.
  std::weak_ptr<Combined> self_;
};

}  // namespace

Value UserTypeInfo::to_value() const {
  return map(
      {{"chat_user_id", chat_user_id}, {"personal_user_type", personal_user_type}, {"user_id", user_id}});
}

void PlayerInfo::init() {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "init", LOG_LEVEL::HIGH);
  // A second init must not register the handlers below again.
  if (inited_) return;
  inited_ = true;
  Topics& topics = use<Topics>();
  // Profiles are as the role sees them: another role, the role offline or a logout forgets them.
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] { use<PlayerInfoCache>().clear(); });
  topics.subscribe(topic::chat::UPDATE_STATE, [this](const Value& state) {
    // A lost chat connection empties the cache too, so the next lookup goes back to the server.
    if (state == "disconnect" || state == "error") use<PlayerInfoCache>().clear();
  });
}

// An account loses its prefix in user_id, while a customer and a player keep the whole id. Account
// requests and the account records are keyed by the bare id, so the cut matters. The account
// prefix is tried first, and whatever matches neither prefix is a player.
UserTypeInfo PlayerInfo::user_type_of(std::string_view chat_user_id) {
  if (chat_user_id.starts_with(USER_ID_PREFIX_ACCOUNT)) {
    return {std::string(chat_user_id), PERSONAL_USER_TYPE::ACCOUNT,
            std::string(chat_user_id.substr(USER_ID_PREFIX_ACCOUNT.size()))};
  }
  if (chat_user_id.starts_with(USER_ID_PREFIX_CUSTOMER_SERVICE)) {
    return {std::string(chat_user_id), PERSONAL_USER_TYPE::CUSTOMER, std::string(chat_user_id)};
  }
  return {std::string(chat_user_id), PERSONAL_USER_TYPE::PLAYER, std::string(chat_user_id)};
}

Value PlayerInfo::get_user_type_info(const Value& chat_user_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_user_type_info", LOG_LEVEL::LOW);
  // An id of the wrong kind is an argument error here; classify_ids skips such an id instead.
  Value info = user_type_of(id_text(chat_user_id, "chat_user_id")).to_value();
  log.returned(kTag, "get_user_type_info", LOG_LEVEL::LOW);
  return info;
}

// Adds one id to the caller's ids map, under the key of its kind. An id without a text form, or
// ids that is no map, changes nothing and leaves a debug line.
void PlayerInfo::classify_ids(const Value& ids, const Value& chat_user_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "classify_ids", LOG_LEVEL::LOW);
  const std::string id = chat_user_id.is_nil() || !has_id_text(chat_user_id) ? "" : to_text(chat_user_id);
  if (id.empty() || !ids.is_map()) {
    use<Log>().debug(kTag, "classify_ids user_id is nil or empty");
  } else {
    const UserTypeInfo info = user_type_of(id);
    use<Log>().debug(kTag, "classify_ids user_id:", info.user_id,
                     ", personal_user_type:", info.personal_user_type);
    const std::string_view key = ids_key_of(info.personal_user_type);
    // The list is made with the first id of its kind, so a kind without ids has no key in the map.
    if (!ids[key].is_list()) ids.set(key, list());
    // What goes in is user_id and not the chat id, so accounts stand here without their prefix, as
    // the account request wants them.
    ids[key].push(info.user_id);
  }
  log.returned(kTag, "classify_ids", LOG_LEVEL::LOW);
}

// Finds one user in the record that batch_get_infos answered and returns a copy with its identity
// added. The result is nil when the id is unusable or the record has no entry for it.
Value PlayerInfo::find_and_copy_in_combined_infos(const Value& combined, const Value& chat_user_id) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "find_and_copy_in_combined_infos", LOG_LEVEL::LOW);
  Value found;
  const std::string id = chat_user_id.is_nil() || !has_id_text(chat_user_id) ? "" : to_text(chat_user_id);
  if (!id.empty()) {
    const UserTypeInfo info = user_type_of(id);
    // The first key picks the kind, the second the user. For an account that is the id without its
    // prefix, which is how get_filled_player_account_infos keys its map.
    const Value entry = combined[info_key_of(info.personal_user_type)][info.user_id];
    if (entry.is_map()) {
      // The copy is needed because three fields are written into it next; without it they would
      // end up in the combined record.
      found = deep_copy(entry);
      found.set("user_id", info.user_id);
      found.set("chat_user_id", id);
      found.set("user_type", info.personal_user_type);
    }
  }
  log.returned(kTag, "find_and_copy_in_combined_infos", LOG_LEVEL::LOW);
  return found;
}

// Fetches up to three kinds at the same time and answers once. The record has keys just for the
// kinds that had ids, and the failure of one kind fails the whole call.
void PlayerInfo::batch_get_infos(const Value& ids, const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "batch_get_infos", LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  const Callback answer = log.answering(kTag, "batch_get_infos", LOG_LEVEL::LOW, settled.cb);
  const Value players = distinct(ids[IDS::IDS_PLAYER]);
  const Value accounts = distinct(ids[IDS::IDS_ACCOUNT]);
  const Value customers = distinct(ids[IDS::IDS_CUSTOMER]);
  // With no request to wait for, no callback would ever bring the count to zero, so this case is
  // answered at once.
  if (players.empty() && accounts.empty() && customers.empty()) {
    answer(true, map());
    return;
  }
  use<ApiLog>().debug(log.header(), kTag, "start_batch_get_infos", "get_player_infos");
  auto combined = std::make_shared<Combined>();
  // This has to come before the calls of kind below, which take their strong pointer from it.
  combined->self_ = combined;
  combined->cb = answer;
  // Every kind is counted before the first one starts, for one may answer from the cache at once.
  const Callback on_players = players.empty() ? Callback() : combined->kind(INFO_TYPES::TYPE_PLAYER_INFOS);
  const Callback on_accounts = accounts.empty() ? Callback() : combined->kind(INFO_TYPES::TYPE_ACCOUNT_INFOS);
  const Callback on_customers =
      customers.empty() ? Callback() : combined->kind(INFO_TYPES::TYPE_CUSTOMER_INFOS);
  if (on_players) {
    // Players are asked for as a map by id, the form in which find_and_copy_in_combined_infos
    // looks them up. Of the caller's options just the scene is passed on.
    get_player_infos(players, map({{"playerid_to_info", true}, {"scene", settled.options["scene"]}}),
                     on_players);
  }
  if (on_accounts) get_filled_player_account_infos(accounts, settled.options, on_accounts);
  if (on_customers) {
    get_customer_infos(customers,
                       [on_customers](const Value& ok, const Value& records, const Value& message) {
                         if (!ok.truthy()) {
                           on_customers(false, records, message);
                           return;
                         }
                         // Customers arrive as a list, while the other two kinds are looked up by
                         // id, so the list is turned into a map here before it joins the record.
                         Value by_id = map();
                         for (const Value& record : records.items()) {
                           // An id that can be no key (a flag, a fraction, a table) names no record.
                           const Value id = record["account_id"];
                           if (id.is_text() || id.integer()) by_id.put(id, record);
                         }
                         on_customers(true, by_id);
                       });
  }
}

// Shared by both searches. It answers on_reply(true, reply) or on_reply(false, code, message),
// with the HTTP status as the code when the request itself failed.
void PlayerInfo::search(std::string_view path, const Value& search_data, const Value& options,
                        Callback on_reply) {
  const Value body = options.is_map() ? options : map();
  // When options is a map it becomes the request body itself, so its other fields are sent along,
  // and a search_data already in it is replaced.
  body.set("search_data", search_data);
  post_json(sdk(), service_url(sdk(), "search", path), body, {},
            [on_reply](const Value& status, const Value& reply) {
              if (status != kHttpOk) {
                on_reply(false, status, "");
              } else if (reply["code"] != 0) {
                on_reply(false, reply["code"], reply["message"].or_if_nil(""));
              } else {
                on_reply(true, reply);
              }
            });
}

void PlayerInfo::global_player_search(const Value& search_data, const Value& options, Callback cb) {
  // An empty search is a mistake of the caller and throws, so cb is not called. A missing token
  // depends on the session and is reported through cb.
  if (!search_data.truthy() || (search_data.is_text() && search_data.text().empty())) {
    throw Error("search_data is empty!");
  }
  if (!use<Profile>().get_player_token().has_text()) {
    cb(false, kGlobalSearchNoToken, "no player token");
    return;
  }
  search("/global_player_search", search_data, options,
         [cb](const Value& ok, const Value& reply, const Value& message) {
           // The cast to void lets this return stand in a lambda whose other path returns nothing.
           if (!ok.truthy()) return void(cb(false, reply, message));
           // The game and the chat client count the regional answers down from this number.
           const std::optional<int64_t> regions = read_size(reply["region_count"]);
           if (regions) {
             // Success means here that the search has started: the caller gets its id and the
             // number of regions, not the players found.
             cb(true, reply["search_id"], *regions);
           } else {
             cb(false, kInvalidReply, "invalid region_count");
           }
         });
}

// Unlike the global search, this one brings the players in the reply itself. Empty search data
// throws here too, but a missing token has its own code, CODE_PLAYER_TOKEN_MISS.
void PlayerInfo::player_search(const Value& search_data, const Value& options, Callback cb) {
  if (!search_data.truthy() || (search_data.is_text() && search_data.text().empty())) {
    throw Error("search_data is empty!");
  }
  if (!use<Profile>().get_player_token().has_text()) {
    cb(false, PLAYER_ERROR_CODES::CODE_PLAYER_TOKEN_MISS, "no player token");
    return;
  }
  search("/player_search", search_data, options,
         [cb](const Value& ok, const Value& reply, const Value& message) {
           if (ok.truthy()) {
             // A reply without a list of players becomes an empty list, so no match is a success
             // and not nil.
             cb(true, reply["player_info_list"].is_table() ? reply["player_info_list"] : list());
           } else {
             cb(false, reply, message);
           }
         });
}

void PlayerInfo::describe(Exports& exports) {
  exports.function("init", &PlayerInfo::init);
  exports.function("get_user_type_info", &PlayerInfo::get_user_type_info);
  // A game's id of another kind is an argument error; within the SDK, ids come from the server and such
  // an id is skipped.
  exports.function("classify_ids", [this](const Value& ids, const Value& chat_user_id) {
    // Called just for its check, and the text is thrown away. A nil id passes and is then skipped
    // by classify_ids.
    if (!chat_user_id.is_nil()) id_text(chat_user_id, "chat_user_id");
    classify_ids(ids, chat_user_id);
  });
  exports.function("find_and_copy_in_combined_infos",
                   [this](const Value& combined, const Value& chat_user_id) {
                     if (!chat_user_id.is_nil()) id_text(chat_user_id, "chat_user_id");
                     return find_and_copy_in_combined_infos(combined, chat_user_id);
                   });
  exports.function("get_player_infos", &PlayerInfo::get_player_infos);
  exports.function("get_player_info", &PlayerInfo::get_player_info);
  exports.function("get_user_list_player_info", &PlayerInfo::get_user_list_player_info);
  describe_fixed_scenes(exports);
  exports.function("get_account_infos", &PlayerInfo::get_account_infos);
  exports.function("get_account_info", &PlayerInfo::get_account_info);
  exports.function("get_self_account_info", &PlayerInfo::get_self_account_info);
  exports.function("get_customer_infos", &PlayerInfo::get_customer_infos);
  exports.function("get_filled_player_account_infos", &PlayerInfo::get_filled_player_account_infos);
  exports.function("get_user_list_account_info", &PlayerInfo::get_user_list_account_info);
  exports.function("get_player_vip_info", &PlayerInfo::get_player_vip_info);
  exports.function("player_change_server", &PlayerInfo::player_change_server);
  exports.function("batch_player_change_server", &PlayerInfo::batch_player_change_server);
  exports.function("batch_get_infos", &PlayerInfo::batch_get_infos);
  exports.function("global_player_search", &PlayerInfo::global_player_search);
  exports.function("player_search", &PlayerInfo::player_search);

  exports.constant("INFO_TYPES", map({{"TYPE_ACCOUNT_INFOS", INFO_TYPES::TYPE_ACCOUNT_INFOS},
                                      {"TYPE_CUSTOMER_INFOS", INFO_TYPES::TYPE_CUSTOMER_INFOS},
                                      {"TYPE_PLAYER_INFOS", INFO_TYPES::TYPE_PLAYER_INFOS}}));
  exports.constant("IDS", map({{"IDS_ACCOUNT", IDS::IDS_ACCOUNT},
                               {"IDS_CUSTOMER", IDS::IDS_CUSTOMER},
                               {"IDS_PLAYER", IDS::IDS_PLAYER}}));
  exports.constant("PERSONAL_USER_TYPE", map({{"ACCOUNT", PERSONAL_USER_TYPE::ACCOUNT},
                                              {"CUSTOMER", PERSONAL_USER_TYPE::CUSTOMER},
                                              {"PLAYER", PERSONAL_USER_TYPE::PLAYER}}));
  // The same pairing as in info_key_of, published for callers that read a combined record
  // themselves; the two must be changed together.
  exports.constant("PERSONAL_USER_TYPE_TO_INFO_TYPE",
                   map({{PERSONAL_USER_TYPE::ACCOUNT, INFO_TYPES::TYPE_ACCOUNT_INFOS},
                        {PERSONAL_USER_TYPE::CUSTOMER, INFO_TYPES::TYPE_CUSTOMER_INFOS},
                        {PERSONAL_USER_TYPE::PLAYER, INFO_TYPES::TYPE_PLAYER_INFOS}}));
  exports.constant("USER_ID_PREFIX_ACCOUNT", USER_ID_PREFIX_ACCOUNT);
  exports.constant("USER_ID_PREFIX_CUSTOMER_SERVICE", USER_ID_PREFIX_CUSTOMER_SERVICE);
  // The profile cache itself, reached through the directory.
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  Exports cache_exports = exports.of(cache).group("CACHE");
  cache.describe(cache_exports);
}

}  // namespace vuvodez
