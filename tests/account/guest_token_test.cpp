#include "sandbox/base64.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/account/center_fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class GuestTokenTest : public CenterTest {
 protected:
  KeyStoreService& stores() { return host().service<KeyStoreService>(); }
  GuestTokenParts guest() { return decode_guest_token(guest_token().text()).value(); }
  void keep_guests(bool keeps) { center().client_config().set("guest_persist", keeps ? 1 : 0); }
  void reinstall() {
    stores().clear_app_data();
    start();
  }
};
VUVODEZ_ON_EVERY_OS(GuestTokenTest);

class IosGuestTokenTest : public GuestTokenTest {};
VUVODEZ_ON(IosGuestTokenTest, Os::kIos);
class AndroidGuestTokenTest : public GuestTokenTest {};
VUVODEZ_ON(AndroidGuestTokenTest, Os::kAndroid);

TEST_P(GuestTokenTest, PacksItsPartsLittleEndian) {
  use<ServerTime>().set_time_diff(static_cast<double>(0x7A0B0C0D - sdk().wall_time()));
  const GuestToken& tokens = use<GuestToken>();
  EXPECT_EQ(to_hex(base64_decode(tokens.build_ulto_token("ab", "x", 2).value()).value()),
            "020261620d0c0b7a000178");
  EXPECT_TRUE(tokens.build_ulto_token(std::string(255, 'p'), ""));
  EXPECT_FALSE(tokens.build_ulto_token(std::string(256, 'p'), ""));
  EXPECT_FALSE(tokens.build_ulto_token("p", std::string(256, 'e')));
}

TEST_P(GuestTokenTest, WithoutGuestRecordsAnInstallationIsANewGuestForItsLife) {
  EXPECT_EQ(guest_token().is_nil(), os() != Os::kAndroid);
  keep_guests(false);
  start();
  use<Log>().open_log(true);
  const GuestTokenParts first = guest();
  EXPECT_EQ(logged(first.pid), 0) << "the pid is a guest's whole credential";
  EXPECT_TRUE(first.pid.starts_with(use<UserCenter>().get_si()));
  EXPECT_EQ(first.version, os() == Os::kAndroid ? 1 : 2);

  use<GuestToken>().clear_token();
  start();
  EXPECT_EQ(guest().pid, first.pid);
  reinstall();
  EXPECT_NE(guest().pid, first.pid);
}

TEST_P(IosGuestTokenTest, WithGuestRecordsThePidOutlivesAReinstallAndIsNeverOverwritten) {
  start();
  const std::string lasting = guest().pid;
  reinstall();
  EXPECT_EQ(guest().pid, lasting);
  EXPECT_EQ(guest().version, 2);

  keep_guests(false);
  reinstall();
  start();
  EXPECT_NE(guest().pid, lasting);
  EXPECT_EQ(stores().stored("OFFICIAL_ULTO_IOS_PID"), lasting);
}

TEST_P(IosGuestTokenTest, ThePidInUseBecomesTheLastingOneWhenThereIsNone) {
  keep_guests(false);
  start();
  const std::string pid = guest().pid;
  EXPECT_TRUE(stores().stored("OFFICIAL_ULTO_IOS_PID").is_nil());

  keep_guests(true);
  start();
  reinstall();
  EXPECT_EQ(guest().pid, pid);
  EXPECT_EQ(guest().version, 2);
}

// Stores that cannot be read, as the keychain while the device is locked, may hold the guest's pid: a start
// meanwhile writes no new pid over them, and once they read again the guest is the same, reinstalled or not.
TEST_P(IosGuestTokenTest, AStartWhileThePidsCannotBeReadWritesNoPidOverThem) {
  start();
  const std::string pid = guest().pid;
  for (const bool reinstalled : {false, true}) {
    SCOPED_TRACE(reinstalled);
    if (reinstalled) stores().clear_app_data();
    stores().fail_reads([] { return true; });
    start();
    stores().fail_reads({});
    // Reads that succeed again write what the stores held meanwhile.
    LazyKeyStore(sdk(), "OFFICIAL_ULTO_IOS_PID").get();
    LazyKeyStore(sdk(), "OFFICIAL_ULTO_IOS_PID_UD", {.permanent = false}).get();
    EXPECT_EQ(stores().stored("OFFICIAL_ULTO_IOS_PID"), pid);
    start();
    EXPECT_EQ(guest().pid, pid);
  }
}

TEST_P(AndroidGuestTokenTest, TheFirstAcquirePinsTheDevicesIds) {
  DeviceProfile& device = host().service<DeviceService>().profile();
  start();
  device.advertising_id = "ad-1";
  use<Log>().open_log(true);
  const GuestTokenParts first = guest();
  EXPECT_EQ(first.ext, "ad-1");
  EXPECT_EQ(logged("ad-1"), 0);
  game().acquire();
  EXPECT_EQ(stores().stored("OFFICIAL_ULTO_ANDROID_PID"), first.pid);

  device.advertising_id = "ad-2";
  start();
  EXPECT_EQ(guest().ext, "ad-1");
}

}  // namespace
}  // namespace vuvodez::test
