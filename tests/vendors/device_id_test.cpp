/*
 * Checks which pid and ext end up in the device token and that the first choice survives restarts.
 * start() restarts the SDK, configures it for home or overseas and starts DeviceId, while the key
 * store keeps its contents; a test that needs a fresh device clears it itself. identity() asks for
 * a token and unpacks it, so the tests compare what a server would receive. Some tests write store
 * keys directly to set up what an earlier run left behind.
 */
#include "vuvodez/vendors/device_id/device_id.h"

#include "sandbox/base64.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/support/analytics.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/device_id/kesgames_device_id.h"
#include "vuvodez/vendors/device_id/overseas_device_id.h"

namespace vuvodez::test {
namespace {

class DeviceIdTest : public SdkTest {
 protected:
  void start(bool overseas) {
    // Restarting comes first, so DeviceId has to find its values in the store again and cannot
    // reuse those in memory.
    restart();
    use<Init>().config({}, map({{"overseas", overseas}}));
    use<DeviceId>().init();
  }

  // The token's "pid|ext", or "none".
  std::string identity() {
    const Spy answer;
    use<DeviceId>().get_token(answer);
    settle();
    if (answer.only()[0].is_nil()) return "none";
    const std::string bytes = base64_decode(answer.only()[0].text()).value();
    // The second byte is the pid's length, read as unsigned so that lengths above 127 do not turn
    // negative. The pid starts at byte 2, and six bytes separate it from ext: for "first" the
    // length is 5 and ext starts at 2 + 5 + 6 = 13.
    const size_t pid_size = static_cast<unsigned char>(bytes.at(1));
    return bytes.substr(2, pid_size) + '|' + bytes.substr(2 + pid_size + 6);
  }
  // Takes what follows the first bar. For "none" there is no bar, npos + 1 wraps to 0 and the
  // whole word comes back, so a missing token still fails a comparison.
  std::string ext() { return identity().substr(identity().find('|') + 1); }

  DeviceProfile& profile() { return host().service<DeviceService>().profile(); }
  KeyStoreService& stores() { return host().service<KeyStoreService>(); }
};
VUVODEZ_ON(DeviceIdTest, Os::kIos, Os::kWindows);
// A suite of its own: it inherits the helpers but does not run the DeviceIdTest tests, which
// expect an empty ext where Android puts an id.
class AndroidDeviceIdTest : public DeviceIdTest {};
VUVODEZ_ON(AndroidDeviceIdTest, Os::kAndroid);

TEST_P(DeviceIdTest, AtHomeTheFirstSiIsThePidForGood) {
  // Arrives before config() and init(), and leaves no pid behind.
  use<KesgamesDeviceId>().set_si("too early");
  start(false);
  EXPECT_EQ(identity(), "none");
  for (const char* si : {"", "first", "second"}) use<KesgamesDeviceId>().set_si(si);
  start(false);
  EXPECT_EQ(identity(), "first|");
}

TEST_P(DeviceIdTest, APidTooLongToPackGivesNoToken) {
  start(false);
  // The length has one byte, so 255 is the longest pid that fits and 256 is one too many.
  use<KesgamesDeviceId>().set_si(std::string(256, 'x'));
  EXPECT_EQ(identity(), "none");
}

TEST_P(DeviceIdTest, OverseasThePidIsTheCentresSiButNeverAnEmptyOne) {
  LazyKeyStore(sdk(), "OFFICIAL_IOS_DEVICE_PID").set("");
  start(true);
  use<Topics>().publish(topic::user_center::USER_CENTER_INIT_SUCCESS);
  EXPECT_EQ(identity(), "none");

  LazyKeyStore(sdk(), "si").set("si-1");
  // The centre's si is read when this topic is published. The restart below does not publish it
  // again, so the pid must come from the store.
  use<Topics>().publish(topic::user_center::USER_CENTER_INIT_SUCCESS);
  start(true);
  EXPECT_EQ(identity(), "si-1|");
}

TEST_P(DeviceIdTest, OverseasAGuestsPidIsTakenOver) {
  LazyKeyStore(sdk(), "OFFICIAL_ULTO_IOS_PID").set("guest-1");
  start(true);
  EXPECT_EQ(identity(), "guest-1|");
}

// A store that cannot be read, as the keychain while the device is locked, may hold the pid: no si is
// written over it, then or once it reads again.
TEST_P(DeviceIdTest, APidThatCouldNotBeReadIsNotWrittenOver) {
  start(false);
  use<KesgamesDeviceId>().set_si("first");
  start(false);
  stores().fail_reads([] { return true; });
  use<KesgamesDeviceId>().set_si("second");
  stores().fail_reads({});
  LazyKeyStore(sdk(), "KESGAMES_ULTO_PID_PERMANENT").get();  // Writes what the store held meanwhile.
  start(false);
  EXPECT_EQ(identity(), "first|");

  // The overseas half: here the reads fail during the start itself, and a new si arrives once they
  // work again. The stored pid-1 must still win.
  LazyKeyStore(sdk(), "OFFICIAL_IOS_DEVICE_PID").set("pid-1");
  stores().fail_reads([] { return true; });
  start(true);
  stores().fail_reads({});
  LazyKeyStore(sdk(), "si").set("si-2");
  use<Topics>().publish(topic::user_center::USER_CENTER_INIT_SUCCESS);
  start(true);
  EXPECT_EQ(identity(), "pid-1|");
}

// Only Android has an advertising id to wait for: its reader, called on iOS or a PC, answers without one.
TEST_P(DeviceIdTest, OverseasTheAndroidReaderAnswersOnceElsewhereWithNoAdvertisingId) {
  start(true);
  const Spy answer;
  use<OverseasDeviceId>().get_android_device_info(answer);
  EXPECT_EQ(answer.count(), 0u) << "never inside the call";
  wait(1min);
  ASSERT_EQ(answer.count(), 1u);
  EXPECT_EQ(answer.only()[1], "");
}

TEST_P(AndroidDeviceIdTest, AtHomeOnlyTwoHiddenIdsAreARisk) {
  // The ext is normally the oaid, even one like "-1". When both ids count as hidden, the si stands
  // in and the token is flagged. In the third case the android_id "0a0" is usable, so "-1" stays
  // and there is no risk.
  const struct {
    const char *android_id, *oaid, *ext;
    bool has_risk;
  } cases[] = {
      {"0000000000000000", "00000000-0000-0000-0000-000000000000", "si-1", true},
      {"", "-1", "si-1", true},
      {"0a0", "-1", "-1", false},
      {"00", "0-a-0", "0-a-0", false},
  };
  for (const auto& c : cases) {
    // The ext of the previous case would otherwise be kept and hide the result of this one.
    stores().clear_app_data();
    profile().static_list = map({{"android_id", c.android_id}, {"oaid", c.oaid}});
    start(false);
    Analytics analytics(*this);
    analytics.clear();
    use<KesgamesDeviceId>().set_si("si-1");

    EXPECT_EQ(ext(), c.ext);
    EXPECT_EQ(use<DeviceId>().current_token_has_risk(), c.has_risk) << c.oaid;
    EXPECT_EQ(analytics.actions("androidid_oaid_invalid").size(), c.has_risk ? 1u : 0u);
  }
  // The store is not cleared here, so the ext of the last case, "0-a-0", outlives the changed
  // oaid.
  profile().static_list.set("oaid", "another");
  start(false);
  EXPECT_EQ(ext(), "0-a-0");
}

TEST_P(AndroidDeviceIdTest, OverseasTheFirstAdvertisingIdStaysEvenWhenEmpty) {
  for (const char* first : {"gaid-1", ""}) {
    stores().clear_app_data();
    profile().advertising_id = first;
    start(true);
    // An empty first answer counts as an answer and is stored, so the later gaid-2 does not
    // replace it.
    EXPECT_EQ(ext(), first);

    profile().advertising_id = "gaid-2";
    start(true);
    EXPECT_EQ(ext(), first);
  }
}

}  // namespace
}  // namespace vuvodez::test
