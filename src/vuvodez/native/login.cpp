/*
 * Adapters that carry a native game's account calls to the gateway, the launcher and the customer
 * service, and turn what comes back into reply records. The server list and the announcements
 * share one ticket: with_ticket fetches it at first need, and a failed server-list request drops
 * it again. login, enter_game, set_player_info and logout answer nothing here. The two demo calls
 * go through a test module looked up at call time and, once its login succeeds, hand the role to
 * the gateway just as set_player_info does.
 */
#include "vuvodez/native/login.h"

#include <utility>

#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/native/native_init.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/services/launcher/launcher.h"
#include "vuvodez/vendors/custom/custom_service.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "native#core.login";
constexpr std::string_view kTestModule = "sdk_test.analog";
// Sent with the role record by both set_player_info and enter_as, so the gateway gets the same
// word from the demo path as from a real game.
constexpr std::string_view kEnterGame = "enterGame";

using native_reply::FAIL;
using native_reply::notify;
using native_reply::SUCC;

// Lets callers index by field name without checking first: a nil or text argument becomes an empty
// map, in which each field is simply absent.
Value table_or_empty_map(const Value& params) { return params.is_table() ? params : map(); }

}  // namespace

// With a ticket kept, `then` runs before this returns; otherwise it runs from the launcher's
// callback, so callers must not count on either timing. Calls made while a fetch is pending each
// start their own, and the answer that arrives last is the one kept.
void NativeLogin::with_ticket(const Callback& cb, std::function<void(const std::string&)> then) {
  if (!ticket_.empty()) return then(ticket_);
  use<Launcher>().server_list_ticket({}, [this, cb, then = std::move(then)](bool ok, const Value& hash) {
    // Success without text is handled as a failure, because an empty ticket_ is the mark for "none
    // kept".
    if (!ok || !hash.has_text()) {
      notify(cb, FAIL, "ticket获取失败");
      return;
    }
    ticket_ = hash.text();
    then(ticket_);
  });
}

void NativeLogin::get_server_list(Callback cb) {
  with_ticket(cb, [this, cb](const std::string& ticket) {
    // The inner callback holds its own copy of the ticket, since ticket_ can change before the
    // answer comes. The comparison on failure needs that copy: if a request with "A" fails after
    // "B" was stored, "B" stays; if "A" is still kept, it is cleared.
    use<Launcher>().server_list_detail(ticket, [this, cb, ticket](bool ok, const Value& body) {
      if (ok) {
        notify(cb, SUCC, "获取服务器列表成功", body);
        return;
      }
      // The service may have retired the ticket: the next call asks for a new one.
      if (ticket_ == ticket) ticket_.clear();
      notify(cb, FAIL, "获取列表失败");
    });
  });
}

void NativeLogin::get_anns(Callback cb) {
  // The ticket is only a precondition here: its text is not passed on, and a failed answer leaves
  // ticket_ as it was. When no ticket can be had, cb gets with_ticket's failure and the
  // announcements are not asked for.
  with_ticket(cb, [this, cb](const std::string&) {
    use<Launcher>().ticket_detail("login", {}, {}, [cb](bool ok, const Value& body) {
      notify(cb, ok ? SUCC : FAIL, ok ? "获取公告成功" : "获取公告失败", ok ? body : Value());
    });
  });
}

void NativeLogin::login(const Value& params) {
  use<Gateway>().acquire_token(table_or_empty_map(params)["login_vendor"], {});
}

void NativeLogin::enter_game(const Value& params) {
  const Value given = table_or_empty_map(params);
  // A token in params wins: with "A" given and "B" in the session, "A" is sent; with none given,
  // "B" is. The text check comes after the fallback, so it covers both sources.
  const Value token = given["token"].or_else(use<Gateway>().user_info()["token"]);
  if (!token.has_text()) return use<Log>().warn(kTag, "enter_game without a token");
  use<Gateway>().login_with_token(given["login_server"], token);
}

Value NativeLogin::open_user_center(const Value& params) {
  use<Gateway>().open_user_center(table_or_empty_map(params)["vendor"]);
  return native_reply::notify_resp(SUCC, {});
}

void NativeLogin::open_custom_service(const Value& params, Callback cb) {
  const Value options = table_or_empty_map(params);
  // Only an absent key gets the default; an orientation that the game names goes through
  // unchanged.
  if (!options.has("orientation")) options.set("orientation", "portrait");
  use<CustomService>().show_custom_service(options, [cb](bool ok, const Value& code, const Value& message) {
    if (ok) {
      notify(cb, SUCC, "成功");
      return;
    }
    // The service's own code stands where the other failures carry FAIL, so the game can tell the
    // causes apart. On success, code and message are dropped.
    notify(cb, code, message);
  });
}

void NativeLogin::show_userinfo_completion(const Value& params, Callback cb) {
  // An explicit cb takes precedence over a callback in params. In the one-argument form params is
  // no table, so the vendor below is read from an empty map and is absent.
  if (params.is_callback() && !cb) cb = params.callback();
  use<Gateway>().open_userinfo_completion(table_or_empty_map(params)["vendor"],
                                          [cb](const Value& ok) { notify(cb, ok.truthy(), ""); });
}

void NativeLogin::set_player_info(const Value& record) {
  use<Gateway>().set_player_info(record, kEnterGame, {});
}

void NativeLogin::logout() { use<Gateway>().logout(false); }

Value NativeLogin::user_info() {
  // Without a session the fallback map gives the centre's token a place to go, and the reply still
  // carries a record.
  const Value record = use<Gateway>().user_info().or_else(map());
  // The centre's token gets a key of its own, so it does not overwrite the session's `token`. The
  // key is not added when there is no text.
  if (const Value token = use<UserCenter>().user_info()["token"]; token.has_text()) {
    record.set("usercenter_token", token);
  }
  return native_reply::notify_resp(SUCC, "", record);
}

Value NativeLogin::sdk_info() { return native_reply::notify_resp(SUCC, "", use<NativeInit>().get_opts()); }

// Turns a failed module load or function lookup into a logged warning and an empty callback.
// Callers must test the result before they call it.
Callback NativeLogin::test_function(std::string_view name) {
  try {
    return use<Loader>().load_module(kTestModule).function(name);
  } catch (const std::exception& error) {
    use<Log>().warn(kTag, "the test module is not at hand: ", error.what());
    return {};
  }
}

void NativeLogin::enter_as(const Value& player_id, const Value& player_name, const Value& game_server,
                           const Callback& cb) {
  const Callback login = test_function("login");
  if (!login) {
    notify(cb, FAIL, "进入游戏失败");
    return;
  }
  // The arguments are captured by value because the answer may come after enter_as has returned.
  // On success cb is answered first and the gateway gets the role afterwards; on failure the
  // gateway is not told of a role.
  login(player_id, Callback([this, player_id, player_name, game_server, cb](const Value& ok) {
          if (!ok.truthy()) {
            notify(cb, FAIL, "进入游戏失败");
            return;
          }
          use<Log>().info(kTag, "test player entered: ", player_id);
          notify(cb, SUCC, concat("获取角色成功: ", player_name));
          const Value role =
              map({{"player_id", player_id}, {"player_name", player_name}, {"server_id", game_server}});
          use<Gateway>().set_player_info(role, kEnterGame, {});
        }));
}

void NativeLogin::analog_enter_game(const Value& player_id, const Value& player_name,
                                    const Value& game_server, Callback cb) {
  enter_as(player_id, player_name, game_server, cb);
}

void NativeLogin::anlog_login_game(const Value& params, Callback cb) {
  const Value given = table_or_empty_map(params);
  // Both functions are looked up before either is called, so when one is missing the test module
  // is left untouched.
  const Callback init = test_function("init");
  const Callback create_player = test_function("create_player");
  if (!init || !create_player) {
    notify(cb, FAIL, "创建角色失败");
    return;
  }
  init(given["game_token"]);
  const Value server = given["game_server"], name = given["player_name"];
  // The new player's id exists only in this answer, so entering has to wait for it. For server 3
  // and name "Ann", an answer of (true, 17) leads to enter_as(17, "Ann", 3), which then answers
  // cb; a refusal answers cb here instead.
  create_player(server, name, Callback([this, server, name, cb](const Value& ok, const Value& player_id) {
                  if (!ok.truthy()) {
                    notify(cb, FAIL, "创建角色失败");
                    return;
                  }
                  enter_as(player_id, name, server, cb);
                }));
}

// The strings are the names that the game calls by, so a changed spelling breaks callers even
// where the method stays the same.
void NativeLogin::describe(Exports& exports) {
  exports.function("get_server_list", &NativeLogin::get_server_list);
  exports.function("get_anns", &NativeLogin::get_anns);
  exports.function("login", &NativeLogin::login);
  exports.function("enter_game", &NativeLogin::enter_game);
  exports.function("open_user_center", &NativeLogin::open_user_center);
  exports.function("open_custom_service", &NativeLogin::open_custom_service);
  exports.function("show_userinfo_completion", &NativeLogin::show_userinfo_completion);
  exports.function("set_player_info", &NativeLogin::set_player_info);
  exports.function("logout", &NativeLogin::logout);
  exports.function("user_info", &NativeLogin::user_info);
  exports.function("sdk_info", &NativeLogin::sdk_info);
  // This one is bound to the Agreement module's object, though the game finds it among the login
  // functions.
  exports.of(use<Agreement>()).function("show_agreement", &Agreement::show_agreement);
  exports.function("analog_enter_game", &NativeLogin::analog_enter_game);
  exports.function("anlog_login_game", &NativeLogin::anlog_login_game);
}

}  // namespace vuvodez
