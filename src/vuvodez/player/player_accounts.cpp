// Accounts, customer-service agents, VIP information and server changes.
#include <memory>

#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/table_tools.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "player#player_info";
// Largest number of changes in one request: 65 changes go out as 30, 30 and 5.
constexpr size_t kChangeBatchSize = 30;
constexpr int kVipApiVersion = 2;
constexpr int kServiceSuccess = 200;

// (status, body) of a user-information request: cb(true, body) or cb(false, code, message).
Callback reply_reader(Callback cb, bool also_200 = false) {
  // The HTTP status is judged first, then the code in the body. With also_200 a body code of 200
  // is a success as well as 0; without it the same body is answered as cb(false, 200, message).
  return [cb, also_200](const Value& status, const Value& body) {
    if (status != kHttpOk) {
      cb(false, status, "");
    } else if (!body.is_map()) {
      // A body that is no map has no code to read, so -1 is made up here and stands in the place
      // of a server code.
      cb(false, -1, "http nil body");
    } else if (body["code"] == 0 || (also_200 && body["code"] == kServiceSuccess)) {
      cb(true, body);
    } else {
      // A refusal without a message is answered with an empty text, so the caller gets no nil
      // there.
      cb(false, body["code"], body["message"].or_if_nil(""));
    }
  };
}

}  // namespace

// What differs between the cached list queries. The two member pointers pick the pair of cache
// methods, so accounts and customers share query_cached and keep separate getters and adders.
struct PlayerInfo::AccountQuery {
  std::string_view name;
  std::string_view level;
  std::string_view path;
  std::string_view id_field;
  PlayerRequest::Token token;
  Value (PlayerInfoCache::*get)(const Value&);
  void (PlayerInfoCache::*add)(const Value&, const Value&);
};

// Answers with the cached records first and the fetched ones after them, so the order of the ids
// is lost: for A, B, C with only B cached, B comes first, then A and C as the server lists them.
// An id the server does not return is left out without an error, so callers must match records by
// id and not by position.
void PlayerInfo::query_cached(const AccountQuery& query, const Value& ids, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, query.name, query.level);
  const Callback answer = log.answering(kTag, query.name, query.level, std::move(cb));
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  const Value found = list();
  const Value missing = list();
  for (const Value& id : ids.items()) {
    const Value hit = (cache.*query.get)(id);
    if (hit.is_nil()) {
      missing.push(id);
    } else {
      found.push(hit);
    }
  }
  use<Log>().debug(kTag, query.name, " uncache_account_ids >>", missing);
  // Also the way out for an empty list of ids: it succeeds with an empty list and sends nothing.
  if (missing.empty()) {
    answer(true, found);
    return;
  }
  // The callback below takes a copy of this pointer because query is a temporary of the calling
  // method and may be gone when the reply comes.
  const auto add = query.add;
  // The cache is the role's: what comes after the role has left is not kept, and its caller, answered when
  // the role left, hears nothing more.
  const int64_t held = use<SessionScope>().hold_cut_off(query.name, answer, SessionScope::Bound::kRole);
  post_json(sdk(), service_url(sdk(), "user-info", query.path), map({{query.id_field, missing}}),
            {.token = query.token, .quiet = query.token == PlayerRequest::Token::kPlayer},
            reply_reader(
                [this, add, found, answer, held](const Value& ok, const Value& body, const Value& message) {
                  // Giving up the hold comes before the cache is touched. Were the order turned
                  // round, a late reply could put the former role's records into the new role's
                  // cache.
                  if (!use<SessionScope>().release(held)) return;
                  if (!ok.truthy()) {
                    answer(false, body, message);
                    return;
                  }
                  PlayerInfoCache& cache = use<PlayerInfoCache>();
                  for (const Value& record : body["account_list"].items()) {
                    const Value id = record["account_id"];
                    // A record without a usable id cannot be a cache key, but it is still handed
                    // to the caller.
                    if (!id.is_nil() && has_id_text(id)) (cache.*add)(id, record);
                    found.push(record);
                  }
                  answer(true, found);
                }));
}

// Accounts are asked for with the account's token, so this needs no player token, unlike the
// customer query below.
void PlayerInfo::get_account_infos(const Value& account_ids, Callback cb) {
  query_cached({"get_account_infos", LOG_LEVEL::LOW, "/client_api/get_account_infos", "account_ids",
                PlayerRequest::Token::kAccount, &PlayerInfoCache::get_account_info,
                &PlayerInfoCache::add_account_info},
               account_ids, std::move(cb));
}

// The cache is asked by chat user id but filled under the record's account_id, so a later hit
// depends on the two being the same id. That fits user_type_of, which leaves the prefix on a
// customer's id. These requests carry the player's token and are therefore sent quiet.
void PlayerInfo::get_customer_infos(const Value& chat_user_ids, Callback cb) {
  query_cached({"get_customer_infos", LOG_LEVEL::HIGH, "/player_api/get_chat_customer_info_list",
                "chat_user_ids", PlayerRequest::Token::kPlayer, &PlayerInfoCache::get_customer_info,
                &PlayerInfoCache::add_customer_info},
               chat_user_ids, std::move(cb));
}

// Fetches one account with its own request instead of going through query_cached, because the
// answer is a single record and not a list. Success does not promise a record: the caller must be
// ready for nil.
void PlayerInfo::get_account_info(const Value& account_id, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_account_info", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_account_info", LOG_LEVEL::LOW, std::move(cb));
  const Value cached = use<PlayerInfoCache>().get_account_info(account_id);
  if (!cached.is_nil()) {
    answer(true, cached);
    return;
  }
  const int64_t held =
      use<SessionScope>().hold_cut_off("get_account_info", answer, SessionScope::Bound::kRole);
  post_json(sdk(), service_url(sdk(), "user-info", "/client_api/get_account_infos"),
            map({{"account_ids", list({account_id})}}), {.token = PlayerRequest::Token::kAccount},
            reply_reader([this, answer, held](const Value& ok, const Value& body, const Value& message) {
              // The hold was cut off when this fails: the caller has had its answer then, and a
              // second one must not follow.
              if (!use<SessionScope>().release(held)) return;
              if (!ok.truthy()) {
                answer(false, body, message);
                return;
              }
              // An empty list is no failure: there is simply no record.
              const Value record = body["account_list"].at(0);
              // The cache key is the id in the record, not the one asked for. A reply without a
              // record, or with an id that has no text form, is answered but not stored.
              if (record.is_map() && !record["account_id"].is_nil() && has_id_text(record["account_id"])) {
                use<PlayerInfoCache>().add_account_info(record["account_id"], record);
              }
              answer(true, record);
            }));
}

// The logged-in account's own record, through the cached list query with a list of one. Here a
// missing record is a failure, CODE_ACCOUNT_INFO_MISS, where get_account_info would succeed with
// nil.
void PlayerInfo::get_self_account_info(Callback cb) {
  const Value uid = use<Session>().USER_INFO.get("uid");
  // An empty uid text counts as no account, just as nil does, so no request is made for it.
  if (!uid.truthy() || (uid.is_text() && uid.text().empty())) {
    cb(false, PLAYER_ERROR_CODES::CODE_ACCOUNT_ID_MISS, "account id miss");
    return;
  }
  get_account_infos(list({uid}), [cb](const Value& ok, const Value& records, const Value& message) {
    if (!ok.truthy()) {
      cb(false, records, message);
      return;
    }
    const Value record = records.at(0);
    if (!record.is_map()) {
      cb(false, PLAYER_ERROR_CODES::CODE_ACCOUNT_INFO_MISS, "account info miss");
      return;
    }
    replace_empty_table(record);
    cb(true, record);
  });
}

// Works in two steps: the account records first, then the profiles of the players who last logged
// in on them. The answer is a map from the account id as text to the record, so an account named
// twice appears once.
void PlayerInfo::get_filled_player_account_infos(const Value& account_ids, const Value& options,
                                                 Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_filled_player_account_infos", LOG_LEVEL::LOW);
  // cb has been moved away here; from now on the callback is settled.cb, wrapped once more by the
  // log.
  const Settled settled = settle_options(options, std::move(cb));
  const Callback answer = log.answering(kTag, "get_filled_player_account_infos", LOG_LEVEL::LOW, settled.cb);
  if (account_ids.empty()) {
    answer(true, map());
    return;
  }
  const Value opts = settled.options;
  get_account_infos(
      account_ids, [this, opts, answer](const Value& ok, const Value& records, const Value& message) {
        if (!ok.truthy()) {
          answer(false, records, message);
          return;
        }
        Value by_account = map();
        Value players = list();
        for (const Value& record : records.items()) {
          // Without an account id the record has no key in the answer and is dropped, together
          // with its last player.
          if (record["account_id"].is_nil()) continue;
          by_account.set(to_text(record["account_id"]), record);
          // An account that names no last player stays in the answer; it merely adds nothing to
          // the second request.
          const Value last = record["official_info"]["last_login_player"];
          if (!last.is_nil()) players.push(last);
        }
        if (players.empty()) {
          answer(true, by_account);
          return;
        }
        get_player_infos(players, opts,
                         [by_account, answer](const Value& ok, const Value& profiles, const Value& message) {
                           // A failure of the second step fails the whole call, though the account
                           // records are already in hand.
                           if (!ok.truthy()) {
                             answer(false, profiles, message);
                             return;
                           }
                           for (const Value& profile : profiles.items()) {
                             // The profile leads back to its account through its own "account"
                             // field. Where account 7 has last_login_player 42, the profile with
                             // account 7 takes the place of the 42. An account whose profile does
                             // not come keeps the bare id, so a reader of last_login_player must
                             // expect either form.
                             const Value official = by_account[to_text(profile["account"])]["official_info"];
                             if (official.is_map()) official.set("last_login_player", profile);
                           }
                           answer(true, by_account);
                         });
      });
}

// Adds account data to a list of users. The items passed in are themselves written to: they gain
// account_id at once and account_info when the records come.
void PlayerInfo::get_user_list_account_info(const Value& items, const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_user_list_account_info", LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  const Callback answer = log.answering(kTag, "get_user_list_account_info", LOG_LEVEL::LOW, settled.cb);
  Value by_user = map();
  Value ids = list();
  for (const Value& item : items.items()) {
    // Items that are no map or have no user_id are passed over and are missing from the final
    // answer, unless the whole list is like that.
    if (!item.is_map() || item["user_id"].is_nil()) continue;
    item.set("account_id", item["user_id"]);
    // Keyed by text so that the item can be found again by the keys of the account map. When a
    // user occurs twice, the later item takes the key, and the answer holds that user once.
    by_user.set(to_text(item["user_id"]), item);
    ids.push(item["user_id"]);
  }
  // With no usable id there is nothing to look up, and the list goes back as it came, unusable
  // items included.
  if (ids.empty()) {
    answer(true, items);
    return;
  }
  get_filled_player_account_infos(
      ids, settled.options, [answer, by_user](const Value& ok, const Value& infos, const Value& message) {
        if (!ok.truthy()) {
          answer(false, infos, message);
          return;
        }
        for (const auto& [id, info] : infos.entries()) {
          // The lookup fits because get_filled_player_account_infos also keys its answer by the id
          // as text.
          const Value item = by_user.get(id);
          if (item.is_map()) item.set("account_info", info);
        }
        Value recorded = list();
        // Walks the users and not the records found, so a user without an account record is still
        // returned, just without account_info.
        for (const auto& [id, item] : by_user.entries()) recorded.push(item);
        answer(true, recorded);
      });
}

void PlayerInfo::get_player_vip_info(const Value& player_id, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_player_vip_info", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_player_vip_info", LOG_LEVEL::LOW, std::move(cb));
  Session& session = use<Session>();
  // One copy of the user information serves the check and the request, so the ptoken that was
  // checked is the one that is sent.
  const Value user = session.USER_INFO.clone();
  if (!user["ptoken"].truthy() || !user["token"].truthy()) {
    answer(false, -1, "user ptoken or mivo_token is invalid");
    return;
  }
  // The server is that of the current role, so the player_id asked for has to belong to the same
  // server.
  const Value server_id = session.PLAYER_INFO.get("server_id");
  if (server_id.is_nil() || player_id.is_nil()) {
    answer(false, -1, "user server_id or player_id is invalid");
    return;
  }
  post_json(sdk(), use<GatewayRequests>().quarvel_logined_url("/account_vip_info", kVipApiVersion),
            map({{"ptoken", user["ptoken"]}, {"server_id", server_id}, {"player_id", player_id}}),
            {.token = PlayerRequest::Token::kAccount}, [answer](const Value& status, const Value& body) {
              // This reply is read here and not by reply_reader: 0 is the one code taken as
              // success, and a missing message goes to the caller as nil instead of an empty text.
              if (status != kHttpOk) {
                answer(false, status, "");
              } else if (!body.is_map()) {
                answer(false, -1, "http nil body");
              } else if (body["code"] != 0) {
                answer(false, body["code"], body["message"]);
              } else {
                // Success without VIP data becomes an empty map, so the caller can read fields
                // without a check for nil.
                answer(true, body["vipinfo"].is_table() ? body["vipinfo"] : map());
              }
            });
}

void PlayerInfo::player_change_server(const Value& player_id, const Value& server_id, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "player_change_server", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "player_change_server", LOG_LEVEL::LOW, std::move(cb));
  // Just the target server is checked before the request; player_id goes to the server as given.
  if (server_id.is_nil() || (server_id.is_text() && server_id.text().empty())) {
    answer(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_SERVERID_INVALID, "server id is nil");
    return;
  }
  // The answer callback goes straight into reply_reader, so on success the caller receives the
  // whole body. This endpoint may also report success as 200, hence the flag.
  post_json(sdk(), service_url(sdk(), "user-info", "/client_api/player_change_server"),
            map({{"want_to_server_id", server_id}, {"player_id", player_id}}),
            {.token = PlayerRequest::Token::kAccount}, reply_reader(answer, true));
}

// State of one batch run, shared by the callbacks of its successive requests. next is the index of
// the first entry not yet sent, results gathers what the finished batches returned, and held is
// the session hold that covers the whole run.
struct PlayerInfo::ChangeRun {
  Value entries = list();
  size_t next = 0;
  Value results = list();
  Value token;
  Callback answer;
  int64_t held = 0;
};

void PlayerInfo::batch_player_change_server(const Value& changes, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "batch_player_change_server", LOG_LEVEL::LOW);
  auto run = std::make_shared<ChangeRun>();
  run->answer = log.answering(kTag, "batch_player_change_server", LOG_LEVEL::LOW, std::move(cb));
  // The token is read once and given to each batch, so one run cannot be split between two
  // accounts when the session changes between requests.
  run->token = use<Session>().USER_INFO.get("token");
  // The batches act for the account: none goes out after it has left, and the caller hears the cut-off.
  run->held = use<SessionScope>().hold_cut_off("batch_player_change_server", run->answer);
  // changes maps a player id to the server wanted, for example 42 to 3, and is turned into a list
  // here so that batches can be cut from it by index.
  for (const auto& [player_id, server_id] : changes.entries()) {
    run->entries.push(map({{"player_id", player_id}, {"want_to_server_id", server_id}}));
  }
  send_change_batch(run);
}

// Sends the next slice and calls itself from the reply until the entries are used up, so one batch
// at a time is on its way. With 65 entries next moves to 30, 60 and 65. An empty map of changes
// still sends one request, with an empty list.
void PlayerInfo::send_change_batch(const std::shared_ptr<ChangeRun>& run) {
  Value batch = list();
  while (run->next < run->entries.size() && batch.size() < kChangeBatchSize) {
    batch.push(run->entries.at(run->next++));
  }
  post_json(sdk(), service_url(sdk(), "user-info", "/client_api/batch_player_change_server"),
            map({{"change_info_list", batch}}),
            {.token = PlayerRequest::Token::kAccount, .given_token = run->token},
            reply_reader(
                [this, run](const Value& ok, const Value& body, const Value& message) {
                  SessionScope& scope = use<SessionScope>();
                  // This asks about the hold without giving it up, because later batches still
                  // need it. If the account has left, the run ends here and sends nothing further.
                  if (!scope.holds(run->held)) return;
                  if (ok.truthy()) {
                    for (const Value& result : body["change_result"].items()) run->results.push(result);
                    // Leaves before the release below, so the hold stays in place for the next
                    // batch. That batch goes out only after this one has succeeded.
                    if (run->next < run->entries.size()) return send_change_batch(run);
                  }
                  // Reached once per run, after the last batch or the first failure, and before
                  // the caller is answered.
                  scope.release(run->held);
                  if (!ok.truthy()) {
                    // A failed batch ends the run, and the results of earlier batches are not
                    // passed on, although the server had accepted those. The caller cannot take a
                    // failure to mean that nothing changed.
                    run->answer(false, body, message);
                  } else {
                    run->answer(true, run->results);
                  }
                },
                true));
}

}  // namespace vuvodez
