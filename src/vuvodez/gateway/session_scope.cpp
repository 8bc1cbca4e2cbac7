/*
 * Numbers the sign-in, account and role scopes with three counters. A Mark is a copy of them, and
 * work lasts while the counters it is bound to have not moved. The methods that end a scope move
 * the wider counters themselves and then call end(), which moves the role's, runs the listeners,
 * takes the ended holds out of held_ and hands their failures to HostCalls.
 */
#include "vuvodez/gateway/session_scope.h"

#include <utility>

#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

constexpr int kCutOffCode = QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID;

}  // namespace

bool SessionScope::lasts(Mark mark, Bound bound) const {
  if (bound == Bound::kSignIn) return mark.sign_in == sign_in_;
  // After end_role() on a mark of account 1 and role 1, role_ is 2: the mark still lasts for
  // kAccount but no longer for kRole.
  return mark.account == account_ && (bound == Bound::kAccount || mark.role == role_);
}

void SessionScope::end_account() {
  ++sign_in_;
  ++account_;
  // With no uid known, the next enter_account() only records its own. A leftover uid would make
  // another account's login count as a replacement and end the scopes a second time.
  account_uid_.reset();
  end(Bound::kSignIn);
}

void SessionScope::enter_account(const Value& uid) {
  std::optional<std::string> key = read_key(uid);
  if (!key) return;
  const bool is_replaced = account_uid_ && *account_uid_ != *key;
  account_uid_ = std::move(key);
  if (!is_replaced) return;
  ++account_;
  end(Bound::kAccount);
}

void SessionScope::end_role() { end(Bound::kRole); }

void SessionScope::end(Bound widest) {
  ++role_;
  // Listeners may start work for the scope that follows; they see the new marks already.
  const auto run = [](const std::vector<std::function<void()>>& listeners) {
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i]();
  };
  if (widest == Bound::kSignIn) run(on_sign_in_end_);
  if (widest != Bound::kRole) run(on_account_end_);
  run(on_role_end_);
  std::vector<Held> ended;
  for (auto it = held_.begin(); it != held_.end();) {
    // Each hold is tested against the moved counters, so one that a listener has just begun under
    // a new mark stays.
    if (lasts(it->second.mark, it->second.bound)) {
      ++it;
      continue;
    }
    ended.push_back(std::move(it->second));
    it = held_.erase(it);
  }
  for (Held& held : ended) use<HostCalls>().answer_later(std::move(held.cb), std::move(held.failure));
}

int64_t SessionScope::hold(Mark mark, Callback cb, Values failure, Bound bound) {
  if (!lasts(mark, bound)) {
    use<HostCalls>().answer_later(std::move(cb), std::move(failure));
    return 0;
  }
  // Ids start at 1, which leaves 0 for a caller that was answered without being held; release(0)
  // is false.
  held_.emplace(++holds_, Held{mark, bound, std::move(cb), std::move(failure)});
  return holds_;
}

Callback SessionScope::holding(Mark mark, Callback cb, Values failure, Bound bound, Callback on_end) {
  // This copy must be made before cb is moved into hold().
  if (!on_end) on_end = cb;
  const int64_t held = hold(mark, std::move(cb), std::move(failure), bound);
  return Callback([this, held, on_end = std::move(on_end)](Args args) -> Values {
    if (!release(held)) return {};
    return on_end.apply(args);
  });
}

int64_t SessionScope::hold_cut_off(std::string_view operation, Callback cb, Bound bound) {
  const Value cut_off = cut_off_body(operation);
  return hold(mark(), std::move(cb), {false, cut_off["code"], cut_off["message"]}, bound);
}

bool SessionScope::release(int64_t id) { return id != 0 && held_.erase(id) > 0; }

void SessionScope::on_end(Bound bound, std::function<void()> listener) {
  switch (bound) {
    case Bound::kSignIn:
      return on_sign_in_end_.push_back(std::move(listener));
    case Bound::kAccount:
      return on_account_end_.push_back(std::move(listener));
    case Bound::kRole:
      return on_role_end_.push_back(std::move(listener));
  }
}

Callback SessionScope::guard(Mark mark, Callback callback, Bound bound) {
  return Callback([this, mark, bound, callback = std::move(callback)](Args args) -> Values {
    // Unlike holding(), this drops a late call without telling the caller, and it may run many
    // times while the scope lasts.
    if (!lasts(mark, bound)) return {};
    return callback.apply(args);
  });
}

Value SessionScope::cut_off_body(std::string_view operation) {
  return map({{"code", kCutOffCode}, {"message", concat(operation, " cut off by logout")}});
}

bool SessionScope::is_cut_off(const Value& reply, std::string_view operation) {
  // The operation must be the text that hold_cut_off() was given, since the message is compared as
  // well as the code.
  return deep_equal(reply, cut_off_body(operation));
}

}  // namespace vuvodez
