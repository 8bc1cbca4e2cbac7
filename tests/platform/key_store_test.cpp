#include "vuvodez/platform/key_store.h"

#include "sandbox/host/key_store_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez::test {
namespace {

class KeyStoreTest : public SdkTest {
 protected:
  KeyStoreService& stores() { return host().service<KeyStoreService>(); }
};
VUVODEZ_ON_EVERY_OS(KeyStoreTest);

TEST_P(KeyStoreTest, OnlyTheIosKeychainOutlivesTheAppsData) {
  LazyKeyStore(sdk(), "kept").set(7);
  LazyKeyStore(sdk(), "lost", {.is_json = true, .permanent = false}).set(list({1}));
  use<KeyStore>().set_group("shared", "group", "s");
  restart();
  EXPECT_EQ(show(LazyKeyStore(sdk(), "lost", {.is_json = true, .permanent = false}).get()), "[1]");

  stores().clear_app_data();
  const bool is_ios = os() == Os::kIos;
  EXPECT_EQ(use<KeyStore>().get("kept"), is_ios ? Value(7) : Value());
  EXPECT_EQ(show(use<KeyStore>().get_group("group")), is_ios ? R"({"shared":"s"})" : "null");
  EXPECT_TRUE(call("vuvodez", "UnRecoverKeyStore.get", {"lost"})[0].is_nil());
}

// The host holds its stores in memory, yet an app on another host over the same storage, as the next run of
// a killed app would be, and this one see each other's writes at once.
TEST_P(KeyStoreTest, TwoHostsOverOneStorageSeeEachOthersWrites) {
  KeyStore& mine = use<KeyStore>();
  Device& other_device = world().add_device({.os = os(), .data_dir = host().options().data_dir});
  KeyStore& theirs = other_device.sdk().use<KeyStore>();
  mine.set("key", "mine");
  EXPECT_EQ(theirs.get("key"), "mine");
  theirs.set("key", "theirs");
  theirs.set("other", "1");
  EXPECT_EQ(mine.get("key"), "theirs");
  mine.remove("key");
  EXPECT_TRUE(theirs.get("key").is_nil());
  EXPECT_EQ(theirs.get("other"), "1");
}

TEST_P(KeyStoreTest, TwoHostsSeeEachOthersWritesOfTheSameSizeAtOnce) {
  KeyStore& mine = use<KeyStore>();
  Device& other_device = world().add_device({.os = os(), .data_dir = host().options().data_dir});
  KeyStore& theirs = other_device.sdk().use<KeyStore>();
  for (const char* value :
       {"aaaa", "bbbb", "cccc", "dddd"}) {  // A replacing file may take the number of the last.
    mine.set("key", value);
    EXPECT_EQ(theirs.get("key"), value);
  }
}

TEST_P(KeyStoreTest, SavingNilClearsAndAnUnwritableValueKeepsTheEntry) {
  LazyKeyStore store(sdk(), "key", {.is_json = true});
  store.set("first");
  store.set(map({{"cb", Callback([] {})}}));
  EXPECT_EQ(stores().stored("key"), "\"first\"");

  use<KeyStore>().set("key", {});
  EXPECT_EQ(stores().stored("key").is_nil(), os() == Os::kIos);
  store.set({});
  EXPECT_TRUE(store.get().is_nil());

  LazyKeyStore plain(sdk(), "plain");
  plain.set(1);
  for (const Value& unwritable : {Value(Callback([] {})), map({{"cb", Callback([] {})}})})
    plain.set(unwritable);
  EXPECT_EQ(stores().stored("plain"), 1);

  LazyKeyStore manual(sdk(), "key", {.auto_save = false});
  manual.set("later");
  EXPECT_TRUE(stores().stored("key").is_nil());
  manual.save();
  EXPECT_EQ(stores().stored("key"), "later");
}

TEST_P(KeyStoreTest, ACorruptJsonValueIsLoggedAndReadsAsAbsent) {
  use<Log>().open_log(true);
  use<KeyStore>().set("record", R"({"token":"ab)");
  EXPECT_TRUE(LazyKeyStore(sdk(), "record", {.is_json = true}).get().is_nil());
  EXPECT_EQ(logged("the stored value of record is corrupt"), 1);
}

TEST_P(KeyStoreTest, PreferencesSayWhenTheyCannotStore) {
  const SPKeyStore first(sdk(), "file", "a"), second(sdk(), "file", "b");
  const bool can_store = os() != Os::kWindows;
  EXPECT_EQ(first.set("1") && second.set("2", true), can_store);
  first.remove();
  EXPECT_TRUE(first.is_empty());
  EXPECT_EQ(second.is_empty(), !can_store);

  stores().refuse_texts_in_user_defaults();
  EXPECT_EQ(first.set("1"), os() == Os::kAndroid);
}

TEST_P(KeyStoreTest, OnlyAPcMovesItsStoreIntoASubDirectory) {
  KeyStore& store = use<KeyStore>();
  store.set("key", "outer");
  store.custom_sub_dir(map());
  EXPECT_EQ(store.get("key"), "outer");
  EXPECT_EQ(logged("custom_sub_dir sub_dir_param is invalid"), os() == Os::kWindows ? 1 : 0);

  store.custom_sub_dir(parse(R"({"sub_dir":"cloud"})"));
  store.set("key", "inner");
  restart();
  EXPECT_EQ(use<KeyStore>().get("key"), os() == Os::kWindows ? "outer" : "inner");
}

TEST_P(KeyStoreTest, OnlyIosKeepsTheLostStoreApartAndHasGroups) {
  call("vuvodez", "UnRecoverKeyStore.set", {"key", "value"});
  const bool is_ios = os() == Os::kIos;
  EXPECT_EQ(use<KeyStore>().get("key"), is_ios ? Value() : Value("value"));
  EXPECT_TRUE(use<KeyStore>().get_group({}).is_nil());
  EXPECT_EQ(show(use<KeyStore>().get_group("unused")), is_ios ? "{}" : "null");
}

// A keychain cannot be read while the device is locked; a write then must not take the store for empty. On
// iOS the write waits for the next whole read; a host that writes one entry keeps its store.
TEST_P(KeyStoreTest, AWriteAfterAFailedReadKeepsTheOtherEntries) {
  KeyStore& store = use<KeyStore>();
  KeyValueStore& lost = unrecoverable_key_store(sdk());
  store.set("device", "d");
  lost.set("version", "1.0");
  store.set_group("device", "group", "d");
  restart();
  ASSERT_EQ(use<KeyStore>().get("device"), "d");
  ASSERT_EQ(unrecoverable_key_store(sdk()).get("version"), "1.0");
  use<KeyStore>().get_group("group");

  stores().fail_reads([] { return true; });
  use<KeyStore>().set("order", "o");
  use<KeyStore>().set("token", "t");
  use<KeyStore>().set_group("token", "group", "t");
  // Only the store's own read fails: the host reads the user defaults again to write their one entry.
  stores().fail_reads([reads = 0]() mutable { return reads++ == 0; });
  unrecoverable_key_store(sdk()).set("pre_order", "p");
  stores().fail_reads({});

  const bool is_ios = os() == Os::kIos;
  EXPECT_EQ(
      show(list({use<KeyStore>().get("device"), use<KeyStore>().get("order"), use<KeyStore>().get("token")})),
      is_ios ? R"(["d","o","t"])" : R"(["d",null,null])");
  EXPECT_EQ(unrecoverable_key_store(sdk()).get("version"), "1.0");
  EXPECT_EQ(unrecoverable_key_store(sdk()).get("pre_order"), is_ios ? Value("p") : Value());
  EXPECT_EQ(show(use<KeyStore>().get_group("group")), is_ios ? R"({"device":"d","token":"t"})" : "null");
}

// A change while the store cannot be read waits, and the first read that succeeds joins it and writes it; a
// removal so writes only over a table just read whole. A store that holds nothing still takes its first
// write.
TEST_P(KeyStoreTest, AChangeWhileTheStoreCannotBeReadWaitsForAWholeRead) {
  use<KeyStore>().set("device", "d");
  use<KeyStore>().set("pre_device", "p");
  unrecoverable_key_store(sdk()).set("version", "1.0");
  use<KeyStore>().set_group("device", "group", "d");
  restart();

  stores().fail_reads([] { return true; });
  use<KeyStore>().set("order", "o");
  use<KeyStore>().remove("pre_device");
  use<KeyStore>().set_group("token", "group", "t");
  stores().fail_reads([reads = 0]() mutable { return reads++ == 0; });
  unrecoverable_key_store(sdk()).set("pre_order", "p");
  stores().fail_reads({});
  const bool is_ios = os() == Os::kIos;
  // An answer that is no table tells of no empty store either.
  if (is_ios) {
    const Callback load = host().function("load_from_keychain");
    host().sync_function("load_from_keychain", [](std::string_view) { return Value("not a table"); });
    EXPECT_FALSE(use<KeyStore>().read("device"));
    use<KeyStore>().set("order", "o");
    host().define("load_from_keychain", load);
    EXPECT_EQ(show(list({stores().stored("pre_device"), stores().stored("order")})), R"(["p",null])")
        << "nothing is written while no read succeeds";
  }

  EXPECT_EQ(use<KeyStore>().get("device"), "d");
  EXPECT_EQ(unrecoverable_key_store(sdk()).get("version"), "1.0");
  if (is_ios) {
    EXPECT_EQ(
        show(list({stores().stored("order"), stores().stored("pre_device"), stores().stored("pre_order")})),
        R"(["o",null,"p"])")
        << "the reads that joined the changes wrote them";
  }
  EXPECT_EQ(show(use<KeyStore>().get_group("group")), is_ios ? R"({"device":"d","token":"t"})" : "null");

  stores().erase_keychain();
  stores().clear_app_data();
  restart();
  use<KeyStore>().set("device", "e");
  unrecoverable_key_store(sdk()).set("version", "2.0");
  EXPECT_EQ(use<KeyStore>().get("device"), "e");
  EXPECT_EQ(unrecoverable_key_store(sdk()).get("version"), "2.0");
}

}  // namespace
}  // namespace vuvodez::test
