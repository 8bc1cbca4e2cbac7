// `overseas.login`: the overseas account page's way back into the SDK. The page, the umbrella vendor and the
// account-centre client call it to run one login of a chosen sign-in type, to list the sign-in types, and to
// open the page itself. One login is in flight at a time; a later one takes over the routing of both
// outcomes.
//
// Answers to a caller are `bridge_response` records; outcomes that no caller waits for go to the game's
// acquire listener through `notify_login`. A page closed while its login runs ends it: the game hears the
// cancel, and not the login's own end after it.
#pragma once

#include <string_view>
#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class OverseasLogin final : public Module {
 public:
  using Module::Module;

  // --- Logins ---

  // (login_type, options, callback), or the old form (login_type, callback) and (login_type, nil, callback):
  // a record in second place selects the new form. A type that is no text is an Error, and so is anything
  // but a callback or nil where a callback goes, here and in the calls below: a page that passes too many
  // arguments would otherwise wait for an answer that nobody can give.
  void login(const Value& login_type, const Value& second, const Value& third);
  // Forgets that the guest was upgraded, and logs in a guest.
  void create_new_guest(Callback callback);
  // After a guest-bind conflict: log in with a new account, or bind the guest to it. Nothing happens when no
  // conflict is held.
  void ignore_bind_ulto(Callback callback);
  void bind_ulto(Callback callback);
  // Repeats the account-centre login that stopped at a risk challenge, with the player's answer.
  void login_with_challenge_info(const Value& challenge_info, Callback callback);
  // (true, token) or (false, code, message), to the game's acquire listener.
  void notify_login(const Value& succ, const Value& token_or_code, const Value& message);
  // The guest device token: body {ulto_token}.
  void get_ulto_token(Callback callback);
  // The real-name and age gate after an account-centre login: callback(true, user_data) when no page is
  // needed, else (passed, status of the page).
  void handle_realname(const Value& user_data, Callback callback);

  // --- The account page ---

  // Body: the sign-in types to show, or CODE_NOT_REQUEST_CONFIG when the account centre configured none.
  void available_login_list(Callback callback);
  // ({url, host}, {url, host} or nil). A sales channel named in the start-up arguments logs in instead.
  void open_login_webview(const Value& preferred, const Value& fallback);
  // Set over the page's options at every later opening. Nil keeps the record already given.
  void inject_webview_options(const Value& options);
  // The one automatic login of an installation. callback(false) when none took place or it failed; after a
  // success the game has heard the outcome.
  void try_auto_login(Callback callback);

  bool is_webview_open() const { return is_webview_open_; }
  bool is_handling_realm() const { return is_handling_realm_; }

  void describe(Exports& exports) override;

 private:
  void start_login(const Value& login_type, const Callback& callback, const Value& options);
  void route(const Value& login_type, const Value& options, const Generation::Mark& login, Args outcome);
  void hold_conflict(const Value& login_type, const Value& detail);
  void run_held(Callback& action, Callback callback);
  bool is_routed_to_caller(const Value& options) const;
  void restart_login();

  // The configured sign-ins that this package can serve, with the marks that the page shows.
  Value login_list();
  // The configured entries, those named in the login history first in its order, unless the umbrella's meta
  // turns the sorting off.
  std::vector<Value> in_history_order(const Value& configured);
  void remember_login_type(const Value& login_type);
  // Marks the sign-in of last time, and whether Play Games can continue without asking.
  void mark_entries(const Value& entries);
  bool needs_channel_login(const Value& launch_args);
  void channel_login(const Value& launch_args);
  void on_page_closed();
  void try_play_games_login(const Callback& on_done);
  void try_configured_login(const Callback& callback);
  bool supports_auto_login(std::string_view type);

  Callback login_callback_;
  // Advanced when a closed page cancels the logins in flight.
  Generation cancels_;
  Value last_reply_body_;
  Callback create_new_account_;
  Callback bind_guest_;
  bool is_webview_open_ = false;
  bool is_from_login_ = false;
  bool is_handling_realm_ = false;
  bool restarts_after_close_ = false;
  Value injected_options_;
  LazyKeyStore login_history_{sdk(), "ZINDRA_GAME_LOGIN_HISTORY", {.is_json = true, .permanent = false}};
  LazyKeyStore auto_login_mark_{sdk(), "ZINDRA_GAME_AUTO_LOGIN_MARK", {.permanent = false}};
};

}  // namespace vuvodez
