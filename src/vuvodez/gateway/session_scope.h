// What a login or a role starts ends with it. Each sign-in attempt and each signed-in account session is an
// account scope; each role set inside it is a role scope within the account's. A road that acts for an
// account takes the scope of the moment it starts (`mark`) and, when its reply, admission, poll, page result
// or timer comes back, asks whether that scope still lasts: a late arrival for an ended scope changes
// nothing. Callers held for a scope hear their failure once, at a later tick, when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
  };
  // What a held caller or a listener is bound to: the account's scope, or the role's inside it.
  enum class Bound { kAccount, kRole };

  Mark mark() const { return {account_, role_}; }
  // Whether the account scope of the mark lasts; with kRole, whether its role scope lasts too.
  bool lasts(Mark mark, Bound bound = Bound::kAccount) const;

  // Ends the account scope, and the role's within it: a logout, an account switch that a vendor reports, a
  // new sign-in that replaces the session.
  void end_account();
  // Ends the role scope: another role is set, or the role goes offline.
  void end_role();

  // Holds the caller of work begun under `mark`: when that scope ends, the caller hears `failure` once, at
  // a later tick. A mark whose scope has already ended is answered so at once (at a later tick too).
  int64_t hold(Mark mark, Callback cb, Values failure, Bound bound = Bound::kAccount);
  // Whether the work still has a caller; it has none afterwards. False once its scope has ended.
  bool release(int64_t id);

  // Runs `listener` each time a scope of that kind ends (an account's end ends its role's too), before the
  // held callers of that scope are answered.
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

  void end(Bound bound);

  uint64_t account_ = 1;
  uint64_t role_ = 1;
  int64_t holds_ = 0;
  std::map<int64_t, Held> held_;
  std::vector<std::function<void()>> on_account_end_;
  std::vector<std::function<void()>> on_role_end_;
};

}  // namespace vuvodez
