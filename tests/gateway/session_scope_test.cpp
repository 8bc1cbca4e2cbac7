#include "vuvodez/gateway/session_scope.h"

#include "tests/support/fixture.h"
#include "vuvodez/gateway/session.h"

namespace vuvodez::test {
namespace {

using Bound = SessionScope::Bound;

class SessionScopeTest : public SdkTestOn<Os::kAndroid> {
 protected:
  SessionScope& scope() { return use<SessionScope>(); }
  static Values cut_off(std::string_view operation) { return {false, SessionScope::cut_off_body(operation)}; }
};

// A logout answers each caller held for the account once, at a later tick, and a role's end only those held
// for the role; a reply that comes afterwards finds no caller.
TEST_F(SessionScopeTest, AnEndedScopeAnswersItsHeldCallersOnceAtALaterTick) {
  const Spy for_account, for_role;
  const SessionScope::Mark mark = scope().mark();
  const int64_t account_hold = scope().hold(mark, for_account, cut_off("pay"));
  const int64_t role_hold = scope().hold(mark, for_role, cut_off("chat"), Bound::kRole);

  scope().end_role();
  EXPECT_EQ(for_role.count(), 0u);
  settle();
  EXPECT_EQ(show(for_role.only()), show(cut_off("chat")));
  EXPECT_FALSE(scope().release(role_hold));
  EXPECT_TRUE(scope().lasts(mark));
  EXPECT_FALSE(scope().lasts(mark, Bound::kRole));

  use<Session>().log_out();
  settle();
  EXPECT_EQ(show(for_account.only()), show(cut_off("pay")));
  EXPECT_FALSE(scope().release(account_hold));
  EXPECT_FALSE(scope().lasts(mark));
  settle();
  EXPECT_EQ(for_account.count(), 1u);
}

TEST_F(SessionScopeTest, WorkReleasedBeforeTheEndIsNotAnsweredAndAGuardFallsSilentAfterIt) {
  const Spy held, guarded;
  const SessionScope::Mark mark = scope().mark();
  EXPECT_TRUE(scope().release(scope().hold(mark, held, cut_off("bind"))));
  const Callback late = scope().guard(mark, guarded);
  late(1);
  scope().end_account();
  late(2);
  settle();
  EXPECT_EQ(held.count(), 0u);
  EXPECT_EQ(show(guarded.only()), "[1]");

  // A caller whose scope ended before it was held hears the cut-off too, never inside the call.
  const Spy stale;
  EXPECT_EQ(scope().hold(mark, stale, cut_off("bind")), 0);
  EXPECT_EQ(stale.count(), 0u);
  settle();
  EXPECT_EQ(stale.count(), 1u);
}

// A session of another account ends the work of the one it replaces, but not the sign-in attempts on their
// way; a refresh of the same account ends nothing; a logout ends them all.
TEST_F(SessionScopeTest, AnotherAccountsSessionEndsTheOldAccountsWorkButNoSignIn) {
  const Spy for_account, for_sign_in;
  scope().enter_account("7");
  const SessionScope::Mark mark = scope().mark();
  scope().hold(mark, for_account, cut_off("pay"));
  scope().hold(mark, for_sign_in, cut_off("acquire"), Bound::kSignIn);

  scope().enter_account(7);
  scope().enter_account(map());
  EXPECT_TRUE(scope().lasts(mark));
  scope().enter_account("8");
  settle();
  EXPECT_FALSE(scope().lasts(mark));
  EXPECT_TRUE(scope().lasts(mark, Bound::kSignIn));
  EXPECT_EQ(for_account.count(), 1u);
  EXPECT_EQ(for_sign_in.count(), 0u);

  use<Session>().log_out();
  settle();
  EXPECT_EQ(show(for_sign_in.only()), show(cut_off("acquire")));
  // After a logout no account is known, so the next session replaces none.
  const SessionScope::Mark next = scope().mark();
  scope().enter_account("9");
  EXPECT_TRUE(scope().lasts(next));
}

TEST_F(SessionScopeTest, EndListenersHearTheirKindOfEnd) {
  int sign_ins = 0, accounts = 0, roles = 0;
  scope().on_end(Bound::kSignIn, [&] { ++sign_ins; });
  scope().on_end(Bound::kAccount, [&] { ++accounts; });
  scope().on_end(Bound::kRole, [&] { ++roles; });
  scope().end_role();
  scope().enter_account("7");
  scope().enter_account("8");
  scope().end_account();
  EXPECT_EQ(sign_ins, 1);
  EXPECT_EQ(accounts, 2);
  EXPECT_EQ(roles, 3);
  EXPECT_TRUE(SessionScope::is_cut_off(SessionScope::cut_off_body("login"), "login"));
  EXPECT_FALSE(SessionScope::is_cut_off(SessionScope::cut_off_body("login"), "acquire"));
}

}  // namespace
}  // namespace vuvodez::test
