/*
 * Schedules local notifications through the push front, lets the sandbox's clock run and compares
 * what is pending on the device with what the front can still cancel. The front keeps a stored
 * record of scheduled ids, limited to ten, and remove_all_local_notification() works from that
 * record; several tests therefore count the removal calls it makes. Restarts and failing store
 * reads show how the record survives. The last tests cover handing the handlers to a push vendor
 * and the throttling of progress notifications.
 */
#include <optional>

#include "sandbox/host/key_store_service.h"
#include "tests/push/push_fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/push/progress_notifications.h"
#include "vuvodez/push/push.h"

namespace vuvodez::test {
namespace {

class LocalNotificationTest : public PushTest {
 protected:
  Push& front() { return use<Push>(); }
  // Gives the new notification's id, or nothing where the platform does not schedule. The slot
  // table comes back as the third argument of the handler.
  std::optional<int64_t> schedule(const Value& calendar, std::string_view title = "Energy") {
    return front().add_local_notification(title, "is full", calendar, map({{"slot", 2}}), {});
  }
};
VUVODEZ_ON_EVERY_OS(LocalNotificationTest);
class MobileLocalNotificationTest : public LocalNotificationTest {};
VUVODEZ_ON_MOBILE(MobileLocalNotificationTest);
// Only iOS tells a store that cannot be read from one that holds nothing.
class IosLocalNotificationTest : public PushTestOn<Os::kIos> {};

TEST_P(MobileLocalNotificationTest, TheRecordKeepsTheLastTenAndOutlivesARestart) {
  start();
  // Calendars that name only minutes: the other fields count as nothing.
  for (int minutes = 1; minutes <= 11; ++minutes) {
    const Value calendar = map({{"minute", minutes}});
    // Scheduling writes the mode into the caller's own calendar, which the next line reads back.
    ASSERT_TRUE(schedule(calendar, concat("in ", minutes)).has_value());
    EXPECT_EQ(calendar["mode"], "delay") << "the caller's calendar says how it is meant";
  }

  // After 90 seconds the notification of minute 1 has fired and that of minute 2, due at 120
  // seconds, has not.
  wait(90s);
  ASSERT_EQ(on_local_notification.count(), 1u);
  EXPECT_EQ(show(on_local_notification.only()), R"(["in 1","is full",{"slot":2}])");
  notifications().open(notifications().pending().begin()->second);
  settle();
  EXPECT_EQ(on_local_notification_open.count(), 1u);

  // 90 seconds and 4 minutes make 330 seconds: minute 5 is past at 300, minute 6 is still due at
  // 360.
  wait(4min);  // Those of 2 to 5 minutes fire too.
  restart_app();
  start();
  // Clears the host's calls so that only those made by the removal are counted.
  host().forget_calls();
  front().remove_all_local_notification();
  EXPECT_TRUE(notifications().pending().empty()) << "the first one due was the one left out of the record";
  // Eleven were scheduled and the record kept minutes 2 to 11. Four of those have fired, which
  // leaves 6 to 11.
  EXPECT_EQ(host().calls("REMOVE_LOCAL_NOTIFICATION").size(), 6u) << "the past ones were pruned at start";
}

// Ids scheduled or removed while the record cannot be read join the stored ones once it reads again, so that
// every notification still pending can be cancelled.
TEST_F(IosLocalNotificationTest, IdsChangedWhileTheRecordCannotBeReadJoinTheStoredOnes) {
  const auto schedule = [this](int hour) {
    return use<Push>().add_local_notification("Energy", "is full", map({{"hour", hour}}), map(), {});
  };
  start();
  for (const int hour : {1, 2, 3}) ASSERT_TRUE(schedule(hour).has_value());
  // Taken from the device before the restart, so the id belongs to the stored record that the next
  // run cannot read.
  const int64_t removed = notifications().pending().begin()->first;
  restart_app();
  KeyStoreService& stores = host().service<KeyStoreService>();
  // Set before start(), so the new run never gets to see the three stored ids before it changes
  // them.
  stores.fail_reads([] { return true; });
  start();
  ASSERT_TRUE(schedule(4).has_value());
  use<Push>().remove_local_notification(Value(removed));
  // Reads work again, and the removal that follows has to cover the stored ids as well as the one
  // scheduled meanwhile.
  stores.fail_reads({});
  use<Push>().remove_all_local_notification();
  EXPECT_TRUE(notifications().pending().empty());
}

// The record keeps its capacity once the ids held join it: the ones due soonest leave it, as if each had been
// added to it.
TEST_F(IosLocalNotificationTest, TheJoinedRecordKeepsItsCapacity) {
  const auto schedule = [this](int hour) {
    return use<Push>().add_local_notification("Energy", "is full", map({{"hour", hour}}), map(), {});
  };
  start();
  // Fills the record to its capacity before the restart.
  for (int hour = 1; hour <= 10; ++hour) ASSERT_TRUE(schedule(hour).has_value());
  restart_app();
  KeyStoreService& stores = host().service<KeyStoreService>();
  stores.fail_reads([] { return true; });
  start();
  // Ten stored and three held ids make 13, three more than the record can keep.
  for (const int hour : {11, 12, 13}) ASSERT_TRUE(schedule(hour).has_value());
  stores.fail_reads({});
  host().forget_calls();
  use<Push>().remove_all_local_notification();
  // Hours 4 to 13 are cancelled. Hours 1 to 3 were due soonest, dropped out of the record and so
  // stay pending.
  EXPECT_EQ(host().calls("REMOVE_LOCAL_NOTIFICATION").size(), 10u);
  EXPECT_EQ(notifications().pending().size(), 3u) << "those of the first three hours left the record";
}

TEST_P(LocalNotificationTest, AnIdAsNumberOrTextNamesOneEntry) {
  start();
  const std::optional<int64_t> first = schedule(map({{"hour", 1}}));
  const std::optional<int64_t> second = schedule(map({{"hour", 2}}));
  // Leaving here also keeps the empty optionals from being dereferenced below.
  if (os() == Os::kWindows) {
    EXPECT_FALSE(first.has_value()) << "a PC schedules nothing";
    return;
  }
  front().remove_local_notification(*first);
  // The same kind of id given as text must find its entry just as the number did.
  front().remove_local_notification(to_text(*second));
  EXPECT_TRUE(notifications().pending().empty());

  host().forget_calls();
  front().remove_all_local_notification();
  EXPECT_TRUE(host().calls("REMOVE_LOCAL_NOTIFICATION").empty()) << "both left the record";

  const Spy scheduled;
  // The id is handed over through the callback, so without one there would be no way to cancel the
  // notification by id.
  front().async_add_local_notification("Energy", "is full", map({{"second", 5}}), {}, {}, {});
  EXPECT_TRUE(notifications().pending().empty()) << "nothing without a callback";
  front().async_add_local_notification("Energy", "is full", map({{"second", 5}}), {}, {}, scheduled);
  EXPECT_TRUE(scheduled.only()[0].is_number());
}

TEST_P(LocalNotificationTest, TheFrontHandsTheHandlersToTheVendorThatAttachedLast) {
  const Spy early, late;
  call("push.vuvodez_push", "set_push_vendor", {map({{"set_handlers", early.callback()}})});
  EXPECT_TRUE(early.only()[0].is_nil()) << "before init there is no table yet";
  start();
  // One call came when the vendor attached, with nil, and one from the start, with the table of
  // handlers.
  ASSERT_EQ(early.count(), 2u);
  EXPECT_TRUE(early.last()[0]["on_local_notification"].is_callback());

  front().init(map());
  EXPECT_TRUE(variable("push.vuvodez_push", "inited").is_true());
  EXPECT_EQ(early.count(), 2u) << "a second init changes nothing";

  // The newcomer is called at once, and again by set_push_handlers(). The earlier vendor stays at
  // two calls, as it has been replaced.
  call("push.vuvodez_push", "set_push_vendor", {map({{"set_handlers", late.callback()}})});
  front().set_push_handlers(map());
  EXPECT_EQ(late.count(), 2u);
  EXPECT_EQ(early.count(), 2u);
}

TEST_P(LocalNotificationTest, TheProgressNotificationsAreAndroidsAndAreThrottled) {
  ProgressNotifications& progress = use<ProgressNotifications>();
  EXPECT_EQ(ProgressNotifications::get_noti_icon_with_task(2), "mpn_finish_download");
  const Value task = map({{"title", "Downloading"}, {"task_id", 1000}, {"progress", 10}});
  // The first call adds the notification; later calls for the task update it.
  progress.update_foreground_service_notification(task);
  wait(100ms);  // The first one set no time of a last update, so this one goes out.
  progress.update_foreground_service_notification(task);
  progress.update_foreground_service_notification(task);  // Too soon.
  if (os() != Os::kAndroid) {
    EXPECT_FALSE(progress.update_local_progress_notification(task));
    EXPECT_TRUE(notifications().progress().empty());
    return;
  }
  // Of the three calls, one added, one updated and one was dropped as too soon.
  EXPECT_EQ(host().calls("ADD_LOCAL_PROGRESS_NOTIFICATION").size(), 1u);
  EXPECT_EQ(host().calls("UPDATE_LOCAL_PROGRESS_NOTIFICATION").size(), 1u);
  progress.update_foreground_service_notification(task, {}, true);
  EXPECT_EQ(host().calls("UPDATE_LOCAL_PROGRESS_NOTIFICATION").size(), 2u) << "a forced one always goes";

  game().init();  // From now on the interval is 3 seconds.
  // 1.5 seconds after the forced update is within the interval, so the call is dropped; with the
  // further 2 seconds, 3.5 have passed and the next one goes out.
  wait(1500ms);
  progress.update_foreground_service_notification(task);
  EXPECT_EQ(host().calls("UPDATE_LOCAL_PROGRESS_NOTIFICATION").size(), 2u);
  wait(2s);
  progress.update_foreground_service_notification(task);
  EXPECT_EQ(host().calls("UPDATE_LOCAL_PROGRESS_NOTIFICATION").size(), 3u);
  progress.stop_notification_service_foreground();
  EXPECT_TRUE(notifications().progress().empty());
}

}  // namespace
}  // namespace vuvodez::test
