/*
 * Checks the logins that go through a host channel, with the adapters started directly and not by
 * way of the Gateway. A test acts on the adapter or on its channel, then compares what the
 * listeners heard with the calls the channel received; a login that is heard without a channel
 * call has reused its token. Where a count is read before `settle`, the effect has to be
 * immediate.
 */
#include <string>

#include "sandbox/host/channel_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/apple/apple_login.h"
#include "vuvodez/vendors/channel/channel_sdk.h"

namespace vuvodez::test {
namespace {

// An adapter started as the registry would, with spies for listeners.
struct Heard {
  Spy auth, logout, switched, exited;
  // The table takes callbacks that share the spies' records, so a Heard can be returned after the
  // adapter has been given its options.
  VendorOptions options() const {
    return VendorOptions(map({{"auth_listener", auth.callback()},
                              {"logout_listener", logout.callback()},
                              {"switch_listener", switched.callback()},
                              {"exit_listener", exited.callback()}}));
  }
};

template <Os kOs>
class BridgeLoginTest : public SdkTestOn<kOs> {
 protected:
  Channel& channel(std::string_view name) {
    // The base class depends on `kOs`, so its members need `this->`, and the member template needs
    // the `template` keyword.
    return this->host().template service<ChannelService>().channel(name);
  }
  Heard start(Vendor& vendor) {
    Heard heard;
    const Spy done;
    vendor.init(heard.options(), done);
    // Read without settling, so `init` must report before it returns.
    EXPECT_TRUE(done.only()[0].is_true());
    return heard;
  }
};

class AppleLoginTest : public BridgeLoginTest<Os::kIos> {
 protected:
  AppleLogin& vendor() { return use<AppleLogin>(); }
  size_t authorisations() { return channel("APPLE_LOGIN").calls("login").size(); }
};

TEST_F(AppleLoginTest, AnAuthorisationIsReusedForADayLessTwoMinutesAcrossRestarts) {
  {
    const Heard heard = start(vendor());
    vendor().login(map());
    settle();
    // Here `ptoken` is plain JSON text, without base64 around it.
    const Value token = json::decode(heard.auth.only()[1]["ptoken"].text());
    EXPECT_EQ(
        show(token),
        R"({"authorizationCode":"apple_login-code","bundleID":"com.example.game","email":"ada@example.com",)"
        R"("fullName":"Ada Player","identityToken":"apple_login-credential","realNameStatus":1,)"
        R"("userId":"apple_login-user"})");
  }
  // A day less two minutes is 86400 - 120 = 86280 seconds. The first round waits 86279 and still
  // reuses the token; the second adds 1, reaches 86280 and asks anew. The limit itself is thus too
  // late, and the reuse in between has not renewed the token's age.
  for (const auto& [elapsed, reused] : {std::pair{86279s, true}, std::pair{1s, false}}) {
    restart();
    wait(elapsed);
    // Drops the calls of earlier rounds, so that `authorisations` counts this login only.
    channel("APPLE_LOGIN").forget_calls();
    const Heard heard = start(vendor());
    vendor().login(map());
    settle();
    EXPECT_EQ(authorisations(), reused ? 0u : 1u) << elapsed.count();
    EXPECT_TRUE(heard.auth.only()[0].is_true());
  }
}

TEST_F(AppleLoginTest, ARefusedReusedTokenAsksOnceForAFreshOne) {
  const Heard heard = start(vendor());
  vendor().login(map());
  settle();
  vendor().login(map());
  EXPECT_EQ(authorisations(), 1u);

  // True means that the adapter deals with the refusal itself, here by a new authorisation; false
  // leaves it to the caller.
  EXPECT_TRUE(vendor().login_fail(401, map(), {}));
  settle();
  EXPECT_EQ(authorisations(), 2u);
  // One report each for the first login, the reused token and the fresh one.
  EXPECT_EQ(heard.auth.count(), 3u);
  EXPECT_FALSE(vendor().login_fail(401, map(), {})) << "a refused fresh token is reported";

  vendor().login(map());
  settle();
  EXPECT_EQ(authorisations(), 3u) << "the refused one was forgotten";
  vendor().logout({});
  vendor().login(map());
  EXPECT_EQ(authorisations(), 4u) << "a logout forgets at once";
  settle();
  EXPECT_EQ(heard.logout.count(), 1u);
}

TEST_F(AppleLoginTest, AStoredTokenWithoutAUserIsNotReused) {
  // Planted before the adapter starts: a token with an email and a fetch time but no `userId`. The
  // login has to ask the channel at once.
  LazyKeyStore(sdk(), "APPLE_CURRENT_USER", {.is_json = true, .permanent = false})
      .set(map({{"ptoken", R"({"email":"a"})"}, {"ptoken_fetch_time", 1}}));
  start(vendor());
  vendor().login(map());
  EXPECT_EQ(authorisations(), 1u);
}

class AndroidAppleLoginTest : public BridgeLoginTest<Os::kAndroid> {};

TEST_F(AndroidAppleLoginTest, IsRefusedOutsideIos) {
  // Starting succeeds on Android too; only the login is refused, without reaching the channel.
  const Heard heard = start(use<AppleLogin>());
  use<AppleLogin>().login(map());
  settle();
  EXPECT_EQ(show(heard.auth.only()), concat(R"([false,{"code":)", OFFICIAL_ERR_CODES::CODE_LOGIN_NOT_SUPPORT,
                                            R"(,"msg":"Not Support"}])"));
  EXPECT_TRUE(channel("APPLE_LOGIN").calls("login").empty());
  EXPECT_FALSE(use<AppleLogin>().login_fail(401, map(), {}));
}

class VuvLoginTest : public BridgeLoginTest<Os::kAndroid> {
 protected:
  VuvLogin& vendor() { return use<VuvLogin>(); }
  Channel& vuv() { return channel("VUV_LOGIN"); }
};

TEST_F(VuvLoginTest, ASwitchInsideTheChannelGoesToTheSwitchListener) {
  const Heard heard = start(vendor());
  vuv().report_login("u2", "t2", map({{"is_switch", true}, {"opcode", "op"}}));
  // Nobody hears a failed switch: the switch listener has only the success before it, and the auth
  // listener only the plain failure after it.
  vuv().report_login_failure(5, "no", map({{"is_switch", true}}));
  vuv().report_login_failure(6, "refused");
  settle();
  EXPECT_EQ(show(heard.switched.only()),
            R"([{"ext":{"opcode":"op"},"guest":false,"platform":"VUV_LOGIN","ptoken":"t2"},{}])");
  EXPECT_EQ(heard.auth.only()[1]["code"], 6);

  // No `login` was called here, yet the channel is asked to sign out, because the switch counted
  // as signing in.
  vendor().logout(true);
  settle();
  EXPECT_EQ(vuv().calls("logout").size(), 1u) << "the switch set the mark";
  EXPECT_EQ(heard.logout.count(), 0u) << "a manual logout is not reported";
}

TEST_F(VuvLoginTest, ALogoutIsReportedOnceWithOrWithoutTheMark) {
  const Heard heard = start(vendor());
  // Nobody is signed in, so the adapter reports at once and leaves the channel alone.
  vendor().logout({});
  EXPECT_EQ(heard.logout.count(), 1u) << "nothing would report it otherwise";
  EXPECT_TRUE(vuv().calls("logout").empty());

  vendor().login(map());
  settle();
  EXPECT_TRUE(heard.auth.only()[0].is_true());
  // Only a plain `true` marks a manual logout; a table is truthy but is still reported.
  vendor().logout(map({{"vendor", "VUV_LOGIN"}}));
  settle();
  EXPECT_EQ(vuv().calls("logout").size(), 1u);
  EXPECT_EQ(heard.logout.count(), 2u) << "a proxy's record is not a manual logout";

  // The gateway's own logout signs the channel out quietly, and only while it is signed in.
  vendor().login(map());
  settle();
  use<Topics>().publish(topic::quarvel::LOGOUT, map({{"uid", 1}}));
  settle();
  // The first publication has signed the channel out, so this one adds no call. The two calls are
  // the adapter's own logout and that first publication, and the listener stays at 2.
  use<Topics>().publish(topic::quarvel::LOGOUT, map({{"uid", 1}}));
  settle();
  EXPECT_EQ(vuv().calls("logout").size(), 2u);
  EXPECT_EQ(heard.logout.count(), 2u);

  vendor().exit();
  settle();
  EXPECT_EQ(show(heard.exited.only()), "[true]");
}

}  // namespace
}  // namespace vuvodez::test
