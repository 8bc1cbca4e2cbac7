// What a login or a role starts ends with it. Each sign-in attempt and each signed-in account session is an
// account scope; each role set inside it is a role scope within the account's. A road that acts for an
// account takes the scope of the moment it starts (`mark`) and, when its reply, admission, poll, page result
// or timer comes back, asks whether that scope still lasts: a late arrival for an ended scope changes
// nothing. Callers held for a scope hear their failure once, at a later tick, when it ends.
//
// A sign-in attempt (an acquire, a legacy login, a QR poll, with the pages and repeats that follow them) is
// bound to the scope of its start and ends only with a logout or a vendor's account switch: a sign-in
// that replaces the session ends the session's work, not another attempt still on its way.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class SessionScope final : public Module {
 public:
  using Module::Module;

  // The scopes of one moment.
  struct Mark {
    uint64_t account = 0;
    uint64_t role = 0;
    uint64_t sign_in = 0;
  };
  // What a held caller or a listener is bound to: a sign-in attempt, the account's session, or the role's
  // inside it.
  enum class Bound { kSignIn, kAccount, kRole };

  Mark mark() const { return {account_, role_, sign_in_}; }
  // Whether the account scope of the mark lasts; with kRole, whether its role scope lasts too; with
  // kSignIn, whether no logout or account switch has come since.
  bool lasts(Mark mark, Bound bound = Bound::kAccount) const;

  // Ends the account scope, the role's within it and the sign-in attempts on their way: a logout, an
  // account switch that a vendor reports.
  void end_account();
  // A session of the account `uid` begins. When it replaces the session of another account, that
  // account's scope ends (its attempts go on); a refresh of the same account's token ends nothing. A uid
  // that is no id tells nothing and changes nothing.
  void enter_account(const Value& uid);
  // Ends the role scope: another role is set, or the role goes offline.
  void end_role();

  // Holds the caller of work begun under `mark`: when that scope ends, the caller hears `failure` once, at
  // a later tick. A mark whose scope has already ended is answered so at once (at a later tick too).
  int64_t hold(Mark mark, Callback cb, Values failure, Bound bound = Bound::kAccount);
  // Holds `cb` for the scope of this moment; when it ends, `cb` hears {false, 7000002, "<operation> cut off
  // by logout"}.
  int64_t hold_cut_off(std::string_view operation, Callback cb, Bound bound = Bound::kAccount);
  // Whether the work still has a caller; it has none afterwards. False once its scope has ended.
  bool release(int64_t id);
  // `hold` for work whose end is one callback: the callback returned runs `on_end` (`cb` itself when empty)
  // while `cb` is held, once, and does nothing afterwards.
  Callback holding(Mark mark, Callback cb, Values failure, Bound bound = Bound::kAccount,
                   Callback on_end = {});
  // Whether the work still has a caller, which it keeps.
  bool holds(int64_t id) const { return held_.contains(id); }

  // Runs `listener` each time a scope of that kind ends (a logout ends all three kinds, another account's
  // session the account's and the role's), before the held callers of that scope are answered.
  void on_end(Bound bound, std::function<void()> listener);

  // A callback that calls `callback` while the scope of `mark` lasts, and does nothing afterwards.
  Callback guard(Mark mark, Callback callback, Bound bound = Bound::kAccount);

  // {code 7000002, message "<operation> cut off by logout"}: what a caller cut off by its scope's end hears.
  static Value cut_off_body(std::string_view operation);
  // Whether a reply is that body for the operation.
  static bool is_cut_off(const Value& reply, std::string_view operation);

 private:
  struct Held {
    Mark mark;
    Bound bound;
    Callback cb;
    Values failure;
  };

  // Ends the scopes of `widest` and of every kind within it.
  void end(Bound widest);

  uint64_t account_ = 1;
  uint64_t role_ = 1;
  uint64_t sign_in_ = 1;
  std::optional<std::string> account_uid_;  // Whose session the account scope holds, when that is known.
  int64_t holds_ = 0;
  std::map<int64_t, Held> held_;
  std::vector<std::function<void()>> on_sign_in_end_;
  std::vector<std::function<void()>> on_account_end_;
  std::vector<std::function<void()>> on_role_end_;
};

}  // namespace vuvodez
