/*
 * Plays the white-brand guest login on Android: the start fetches an si, a risky device gets a
 * notice to confirm, and the guest login then carries that si. Most tests call the module by name
 * as the channel SDK does, and one goes through the gateway. A bad reply to the device init fails
 * the start, while a bad reply to the guest login reaches the exec_login callback.
 */
#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/white_brand_accounts.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/game.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kModule = "vendors.kesgames_white_brand";

// A white-brand build on a phone that hides its ids, so that its device token carries a risk.
class WhiteBrandTest : public GameTestOn<Os::kAndroid> {
 protected:
  // Prepares the package and the device but leaves init() to each test, so that a test can still
  // script a reply or replace the device's ids first.
  void SetUp() override {
    host().service<SamplePackage>().add_sdk("KESGAMES_WHITE_BRAND", {"ACCOUNT"},
                                            map({{"api_url_base", "https://guest.example.com"}}));
    host().service<DeviceService>().profile().static_list = map({{"android_id", "0000"}, {"oaid", "-1"}});
  }
  // What the channel SDK does through the host bridge.
  Spy exec_login() {
    // The returned copy still receives later answers: the first test sees a count of 0, presses
    // the dialog's button and then finds the answer in it.
    Spy answer;
    call(kModule, "exec_login", {answer});
    settle();
    return answer;
  }
  DialogService& dialogs() { return host().service<DialogService>(); }
  size_t device_inits() { return backend().requests(WhiteBrandAccounts::kDeviceInit).size(); }
};

TEST_F(WhiteBrandTest, TheFirstStartFetchesTheSiAndShowsTheNoticeOnce) {
  game().init();
  EXPECT_EQ(device_inits(), 1u);
  EXPECT_EQ(backend().requests(WhiteBrandAccounts::kDeviceInit)[0].host, "guest.example.com");
  Spy answer = exec_login();
  ASSERT_EQ(dialogs().dialogs().size(), 1u);
  EXPECT_EQ(dialogs().dialogs()[0].title, "温馨提示");
  EXPECT_EQ(answer.count(), 0u);
  // The login waits for this button, and the guest request goes out after it.
  dialogs().press(0);
  settle();
  const Values login = answer.only();
  EXPECT_EQ(login[0], true);
  EXPECT_EQ(login[1], login[2]["skyrelToken"]);
  const Request guest = backend().requests(WhiteBrandAccounts::kGuestLogin).back();
  EXPECT_EQ(guest.json()["client"]["si"], "wb-si-1");
  exec_login();
  EXPECT_EQ(dialogs().dialogs().size(), 1u);

  game().restart();
  game().init();
  // Still one device init in all: the si outlives the restart, and the guest login below sends the
  // same one.
  EXPECT_EQ(device_inits(), 1u);
  // Taken after the restart, so the check holds whether or not the dialogs shown earlier are still
  // listed.
  const size_t notices = dialogs().dialogs().size();
  EXPECT_EQ(exec_login().only()[0], true);
  EXPECT_EQ(dialogs().dialogs().size(), notices);
  EXPECT_EQ(backend().requests(WhiteBrandAccounts::kGuestLogin).back().json()["client"]["si"], "wb-si-1");
  Spy out;
  call(kModule, "exec_logout", {out});
  EXPECT_EQ(show(out.only()), "[true,{}]");
}

TEST_F(WhiteBrandTest, TheChannelSdkAsksForTheGuestThroughTheBridge) {
  host().service<SamplePackage>().add_sdk("KESGAMES", {"ACCOUNT", "PAY"});
  // With an empty list the device carries no risk, so no notice holds up the login, and nobody has
  // to press a button.
  host().service<DeviceService>().profile().static_list = map();
  game().init();
  use<Gateway>().acquire_token("KESGAMES");
  settle();
  EXPECT_EQ(game().acquire_listener.only()[0], true);
  const KesgamesSdk& channel_sdk = host().service<KesgamesSdk>();
  ASSERT_EQ(channel_sdk.account_tokens.size(), 1u);
  EXPECT_EQ(backend().requests(WhiteBrandAccounts::kGuestLogin).size(), 1u);
  EXPECT_FALSE(channel_sdk.account_tokens[0].empty());

  use<Gateway>().logout({});
  settle();
  EXPECT_EQ(channel_sdk.account_logouts, 1);
  EXPECT_EQ(game().logout_listener.count(), 1u);
}

TEST_F(WhiteBrandTest, AnSiThatDoesNotComeFailsTheStart) {
  // The centre reports success but its data holds no si, which counts as a failed start with a
  // code of its own. A refusal, as in the next test, passes on the centre's code and message
  // instead.
  backend().script(WhiteBrandAccounts::kDeviceInit, center_success(map()));
  game().try_init();
  const Values inited = game().inited.only();
  // The first two values are compared, which leaves the wording of the message open.
  EXPECT_EQ(show(list({inited[0], inited[1]})),
            show(list({false, CHANNEL_ERROR_CODE::CHANNEL_GUEST_SI_EMPTY})));
}

TEST_F(WhiteBrandTest, ARefusedSiFailsTheStartWithTheCentresCode) {
  backend().script(WhiteBrandAccounts::kDeviceInit, center_refusal(4001999, "closed"));
  game().try_init();
  EXPECT_EQ(show(game().inited.only()), R"([false,4001999,"closed"])");
}

TEST_F(WhiteBrandTest, AFailedGuestLoginReachesTheChannelSdk) {
  host().service<DeviceService>().profile().static_list = map();
  game().init();
  // The refusal's data follows as a fourth value, after the code and the message.
  backend().script(WhiteBrandAccounts::kGuestLogin, center_refusal(4001998, "banned", map({{"uid", "x"}})));
  EXPECT_EQ(show(exec_login().only()), R"([false,4001998,"banned",{"uid":"x"}])");
  EXPECT_EQ(dialogs().dialogs().size(), 0u);
  // A success without any data cannot name a guest, so the login fails here as well.
  backend().script(WhiteBrandAccounts::kGuestLogin, center_success());
  EXPECT_EQ(
      show(exec_login().only()),
      show(list({false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_RESP_BODY_INVALID, "body is empty"})));
}

}  // namespace
}  // namespace vuvodez::test
