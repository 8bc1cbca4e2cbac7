#include "vuvodez/services/launcher/launcher_ext.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/services/launcher/launcher.h"

namespace vuvodez {
namespace {

namespace codes = QUARVEL_ERROR_CODE;
constexpr std::string_view kTag = "base#launcher_ext";
constexpr std::string_view kMyServerAction = "mivo_my_server_info_end",
                           kListAction = "mivo_server_info_list_end";
constexpr std::string_view kFilters[] = {"tags", "server_groups", "fields",
                                         "ext",  "server_ids",    "realm_types"};

std::string nil_or_text(const Value& value) { return value.is_nil() ? "nil" : to_text(value); }
std::string detail_of(Args answer) {
  return concat("code=", nil_or_text(answer[1]), ", msg=", nil_or_text(answer[2]));
}

// The ids and tags of the live request go into its address, where numbers and texts may not mix: each goes
// as text, and a value that is neither names no server or tag. A tag given as one text stays as it is.
bool is_id(const Value& id) { return id.is_text() || id.is_number(); }
Value address_texts(const Value& items) {
  if (!items.is_table()) return items;
  const Value texts = list();
  for (const Value& item : items.items()) {
    if (is_id(item)) texts.push(to_text(item));
  }
  return texts;
}

std::vector<Value> items_of(const Value& table) {
  std::vector<Value> items;
  for (const Value& item : table.items()) items.push_back(item);
  return items;
}
void write_back(const Value& table, const std::vector<Value>& items) {
  table.clear();
  for (const Value& item : items) table.push(item);
}

// A value before none; smaller first.
bool comes_first(const Value& a, const Value& b) {
  const std::optional<double> x = a.number(), y = b.number();
  if (x && y) return *x < *y;
  return x.has_value() && !y.has_value();
}

// A server and a live entry match by name; one without a name that keys matches nothing.
void fill_live_values(const Value& servers, const Value& entries) {
  std::map<std::string, Value> by_name;
  for (const Value& entry : entries.items()) {
    if (const std::optional<std::string> name = read_key(entry["name"])) by_name.emplace(*name, entry);
  }
  for (const Value& server : servers.items()) {
    if (!server.is_table() || server.has("alive_data_info")) continue;
    const std::optional<std::string> name = read_key(server["name"]);
    const auto found = name ? by_name.find(*name) : by_name.end();
    server.set("alive_data_info", found == by_name.end() ? map() : found->second);
  }
}

void fill_recommendation(const Value& servers, const Value& ids) {
  std::set<std::string> recommended;
  for (const Value& id : ids.items()) {
    if (const std::optional<std::string> key = read_key(id.is_table() ? id["server_id"] : id)) {
      recommended.insert(*key);
    }
  }
  for (const Value& server : servers.items()) {
    if (!server.is_table() || server["recommend_data_info"].truthy()) continue;
    const std::optional<std::string> id = read_key(server["server_id"]);
    server.set("recommend_data_info", id && recommended.contains(*id));
  }
}

// The game's `ext` goes into the ticket's address, where a list of records, say, has no place. The server
// list would refuse it with an Error while a reply of the gateway is handled, and the game would hear
// nothing.
std::optional<std::string> unaddressable(const Value& filters) {
  if (!filters["ext"].is_table()) return std::nullopt;
  try {
    url::urlencode(filters["ext"]);
  } catch (const Error& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace

void LauncherExt::sort_player_list(const Value& players) {
  if (!players.is_table()) return;
  std::vector<Value> roles = items_of(players);
  // A role with a login time first, the latest first.
  std::stable_sort(roles.begin(), roles.end(), [](const Value& a, const Value& b) {
    const std::optional<double> x = a["official_info"]["last_login_time"].number(),
                                y = b["official_info"]["last_login_time"].number();
    return x && (!y || *x > *y);
  });
  write_back(players, roles);
}

void LauncherExt::sort_server_info_list(const Value& servers) {
  if (!servers.is_table() || servers.empty()) return;
  std::vector<Value> list = items_of(servers);
  const auto by = [](std::string_view field) {
    return [field](const Value& a, const Value& b) {
      return comes_first(a["alive_data_info"][field], b["alive_data_info"][field]);
    };
  };
  std::stable_sort(list.begin(), list.end(), by("crow_propertion"));
  const auto half = list.begin() + static_cast<std::ptrdiff_t>((list.size() + 1) / 2);
  std::stable_sort(list.begin(), half, by("load_propertion"));
  write_back(servers, list);
}

void LauncherExt::reset_last_server_data() {
  pick_.reset();
  accounts_.advance();
}

void LauncherExt::fetch_servers(const Value& params, const Value& ids, Done done) {
  const Value filters = map();
  for (const std::string_view field : kFilters) filters.set(field, params[field]);
  const bool has_ids = ids.is_table() && !ids.empty();
  if (has_ids) filters.set("server_ids", ids);
  if (const std::optional<std::string> refusal = unaddressable(filters)) {
    const std::string message = concat("server list v2 error, code=nil, msg=", *refusal);
    use<Log>().error(kTag, message);
    return done({false, codes::QUARVEL_ERROR_SERVER_LIST_V2_ERROR, message});
  }

  use<Launcher>().server_list_ticket_detail_with_params_v2(
      [this, params, ids, has_ids, done](Args answer) {
        const auto fail = [this, &done](int code, const std::string& message) {
          use<Log>().error(kTag, message);
          done({false, code, message});
        };
        if (!answer[0].truthy())
          return fail(codes::QUARVEL_ERROR_SERVER_LIST_V2_ERROR,
                      "server list v2 error, " + detail_of(answer));
        const Value servers = answer[1]["anns"];
        if (servers.empty())
          return fail(codes::QUARVEL_ERROR_SERVER_LIST_IS_EMPTY, "server list is empty on fetch server info");
        const Value query = map({{"server_ids", has_ids ? address_texts(ids) : Value()},
                                 {"tags", address_texts(params["tags"])}});
        use<ServerLists>().alive_servers_with_params(
            [this, servers, done](Args live) {
              if (!live[0].truthy()) {
                const std::string message = "alive api error, " + detail_of(live);
                use<Log>().error(kTag, message);
                return done({false, codes::QUARVEL_ERROR_SERVER_ALIVE_ERROR, message});
              }
              fill_live_values(servers, live[1]);
              done({true, servers});
            },
            query);
      },
      filters);
}

void LauncherExt::recommended_ids(Done done) {
  if (!recommended_ids_.is_nil()) return done({true, deep_copy(recommended_ids_)});
  use<ServerLists>().get_recommend_servers(map(), [this, done](Args answer) {
    if (!answer[0].truthy()) {
      return done({false, codes::QUARVEL_ERROR_GET_RECOMMEND_FAIL,
                   "get recommend servers fail, " + detail_of(answer)});
    }
    if (!answer[1].is_table() || answer[1].empty()) {
      return done({false, codes::QUARVEL_ERROR_GET_RECOMMEND_EMPTY, "get recommend servers empty"});
    }
    recommended_ids_ = answer[1];
    done({true, deep_copy(recommended_ids_)});
  });
}

void LauncherExt::last_login_server(Done done) {
  Gateway& gateway = use<Gateway>();
  if (gateway.user_info()["uid"].is_nil()) {
    return done(
        {false, codes::QUARVEL_ERROR_LAST_ENTER_SERVER_UID_MISS, "uid miss for get last enter server"});
  }
  const Value token = gateway.get_mivo_token();
  if (token.is_nil()) {
    return done(
        {false, codes::QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID, "mivo token miss for get last enter server"});
  }
  use<ServerLists>().get_players(token, [done](Args answer) {
    if (!answer[0].truthy()) {
      return done({false, codes::QUARVEL_ERROR_LAST_ENTER_SERVER_ACCOUNT_INFO_FAIL,
                   "players info fetch fail for get last enter server, " + detail_of(answer)});
    }
    sort_player_list(answer[1]);
    const Value first = answer[1].at(0);
    if (first["server_id"].is_nil() || first["official_info"]["last_login_time"].is_nil()) {
      return done({false, codes::QUARVEL_ERROR_LAST_ENTER_SERVER_LAST_LOGIN_PLAYER_INFO_EMPTY,
                   "last login player empty for get last enter server"});
    }
    done({true, first["server_id"]});
  });
}

Value LauncherExt::pick_among(const Value& servers) {
  const Value live = list(), rest = list();
  // An entry of the detail that is no record is no server to propose.
  for (const Value& server : servers.items()) {
    if (server.is_table()) (server["alive_data_info"]["alive"].is_true() ? live : rest).push(server);
  }
  const Value chosen = live.empty() ? rest : live;
  if (chosen.empty()) return {};
  sort_server_info_list(chosen);
  const int64_t last = (static_cast<int64_t>(chosen.size()) + 3) / 4;
  return chosen.at(static_cast<size_t>(sdk().random(1, last) - 1));
}

void LauncherExt::propose(const Value& server, std::string_view source, Generation::Mark account, Done done) {
  server.set("source_type", source);
  server.set("recommend_data_info", server["recommend_data_info"].is_true());
  const Value id = server["server_id"];
  if (account.is_current()) {
    pick_ = Pick{id.is_nil() ? std::nullopt : std::optional(to_text(id)), std::string(source),
                 server["recommend_data_info"].is_true()};
  }
  done({true, server});
}

void LauncherExt::remembered(const Value& params, Done done) {
  const Pick pick = *pick_;
  fetch_servers(params, list({*pick.server_id}), [pick, done](Args answer) {
    if (!answer[0].truthy()) return done(answer);
    const Value server = answer[1].at(0);
    if (!server.is_table())
      return done({false, codes::QUARVEL_ERROR_TARGET_SERVER_NOT_FOUND, "target server not found"});
    server.set("source_type", pick.source);
    server.set("recommend_data_info", pick.recommended);
    done({true, server});
  });
}

void LauncherExt::last_login(const Value& params, Generation::Mark account, Done done) {
  last_login_server([this, params, account, done](Args id) {
    if (!id[0].truthy()) return done(id);
    fetch_servers(params, list({id[1]}), [this, account, done](Args answer) {
      if (!answer[0].truthy()) return done(answer);
      const Value server = answer[1].at(0);
      if (!server.is_table())
        return done({false, codes::QUARVEL_ERROR_TARGET_SERVER_NOT_FOUND, "target server not found"});
      recommended_ids([this, server, account, done](Args ids) {
        if (ids[0].truthy()) fill_recommendation(list({server}), ids[1]);
        propose(server, SOURCE_TYPE::LAST_LOGIN, account, done);
      });
    });
  });
}

void LauncherExt::recommend(const Value& params, Generation::Mark account, Done done) {
  recommended_ids([this, params, account, done](Args ids) {
    if (!ids[0].truthy()) return done(ids);
    fetch_servers(params, ids[1], [this, account, done](Args answer) {
      if (!answer[0].truthy()) return done(answer);
      const Value server = pick_among(answer[1]);
      if (server.is_nil())
        return done({false, codes::QUARVEL_ERROR_TARGET_SERVER_NOT_FOUND, "target server not found"});
      server.set("recommend_data_info", true);
      propose(server, SOURCE_TYPE::RECOMMEND, account, done);
    });
  });
}

void LauncherExt::random(const Value& params, Generation::Mark account, Done done) {
  fetch_servers(params, {}, [this, account, done](Args answer) {
    if (!answer[0].truthy()) return done(answer);
    const Value server = pick_among(answer[1]);
    if (server.is_nil())
      return done({false, codes::QUARVEL_ERROR_TARGET_SERVER_NOT_FOUND, "target server not found"});
    recommended_ids([this, server, account, done](Args ids) {
      if (ids[0].truthy()) fill_recommendation(list({server}), ids[1]);
      propose(server, SOURCE_TYPE::RANDOM, account, done);
    });
  });
}

// Each source offers its own remembered pick again; the pipeline tries them in turn.
void LauncherExt::run_source(std::string_view source, const Value& params, Generation::Mark account,
                             Done done) {
  if (source == SOURCE_TYPE::PIPELINE) {
    return run_source(SOURCE_TYPE::LAST_LOGIN, params, account, [this, params, account, done](Args first) {
      if (first[0].truthy()) return done(first);
      run_source(SOURCE_TYPE::RECOMMEND, params, account, [this, params, account, done](Args second) {
        if (second[0].truthy()) return done(second);
        run_source(SOURCE_TYPE::RANDOM, params, account, done);
      });
    });
  }
  if (pick_ && pick_->server_id && pick_->source == source) return remembered(params, std::move(done));
  if (source == SOURCE_TYPE::LAST_LOGIN) return last_login(params, account, std::move(done));
  if (source == SOURCE_TYPE::RECOMMEND) return recommend(params, account, std::move(done));
  random(params, account, std::move(done));
}

void LauncherExt::get_my_server_info(const Value& params, Callback cb) {
  const Value given = table_or_empty(params);
  // Only an absent source means the pipeline; any other value must be one of the four.
  const Value asked = given["source_type"];
  const std::string source = asked.is_nil() ? std::string(SOURCE_TYPE::PIPELINE) : asked.text();
  if (given.is_table()) given.erase("source_type");
  constexpr std::string_view kSources[] = {SOURCE_TYPE::LAST_LOGIN, SOURCE_TYPE::RECOMMEND,
                                           SOURCE_TYPE::RANDOM, SOURCE_TYPE::PIPELINE};
  if (std::find(std::begin(kSources), std::end(kSources), source) == std::end(kSources)) {
    constexpr std::string_view kInvalid = "source_type of params is invalid";
    use<QualityLog>().commit_action_fail_main(kMyServerAction, {},
                                              codes::QUARVEL_SERVER_INFO_SOURCE_TYPE_INVALID, kInvalid);
    require(false, kInvalid);
  }
  run_source(source, given, accounts_.mark(), [this, cb](Args answer) {
    cb.apply(answer);
    if (answer[0].truthy()) {
      use<QualityLog>().commit_action_succ_main(kMyServerAction);
    } else {
      use<QualityLog>().commit_action_fail_main(kMyServerAction, {}, answer[1], answer[2]);
    }
  });
}

void LauncherExt::get_server_info_list(const Value& params, Callback cb) {
  const auto report = [this, cb](Args answer) {
    cb.apply(answer);
    if (answer[0].truthy()) {
      use<QualityLog>().commit_action_succ_main(kListAction);
    } else {
      use<QualityLog>().commit_action_fail_main(kListAction, {}, answer[1], answer[2]);
    }
  };
  use<Launcher>().server_list_ticket_detail_with_params_v2(
      [this, params, report](Args answer) {
        if (!answer[0].truthy()) return report(answer);
        const Value servers = answer[1]["anns"].is_table() ? answer[1]["anns"] : list();
        const Value ids = list();
        std::set<std::string> seen;
        for (const Value& server : servers.items()) {
          const Value id = server["server_id"];
          if (is_id(id) && seen.insert(to_text(id)).second) ids.push(to_text(id));
        }
        struct Join {
          int pending = 3;
          bool failed = false;
          Value players;
        };
        const auto join = std::make_shared<Join>();
        const auto finish = [join, servers, report] {
          if (--join->pending == 0 && !join->failed) {
            report({true, map({{"players_list", join->players}, {"server_list", servers}})});
          }
        };
        use<ServerLists>().alive_servers_with_params(
            [join, servers, report, finish](Args live) {
              if (!live[0].truthy()) {
                join->failed = true;
                report(live);
              } else {
                fill_live_values(servers, live[1]);
              }
              finish();
            },
            map({{"server_ids", ids}, {"tags", address_texts(params["tags"])}}));
        recommended_ids([servers, finish](Args recommended) {
          if (recommended[0].truthy()) fill_recommendation(servers, recommended[1]);
          finish();
        });
        const Value token = use<Gateway>().get_mivo_token();
        if (token.is_nil()) return finish();
        use<ServerLists>().get_players(token, [this, join, finish](Args players) {
          if (players[0].truthy()) {
            join->players = players[1];
          } else {
            use<Log>().warn(kTag, "player_id_list fail, ", detail_of(players));
          }
          finish();
        });
      },
      params);
}

void LauncherExt::describe(Exports& exports) {
  exports.constant("SOURCE_TYPE", map({{"LAST_LOGIN", SOURCE_TYPE::LAST_LOGIN},
                                       {"RECOMMEND", SOURCE_TYPE::RECOMMEND},
                                       {"RANDOM", SOURCE_TYPE::RANDOM}}));
  exports.function("get_my_server_info", &LauncherExt::get_my_server_info);
  exports.function("get_server_info_list", &LauncherExt::get_server_info_list);
  exports.function("reset_last_server_data", &LauncherExt::reset_last_server_data);
  exports.function("sort_player_list", [](const Value& players) { sort_player_list(players); });
  exports.function("_sort_server_info_list", [](const Value& servers) { sort_server_info_list(servers); });
}

}  // namespace vuvodez
