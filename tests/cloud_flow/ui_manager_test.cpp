#include "vuvodez/runtime/ui_manager.h"

#include <string>
#include <vector>

#include "sandbox/host/dialog_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_native.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class UiManagerTest : public SdkTest {
 protected:
  DialogService& screen() { return host().service<DialogService>(); }
  UiManager& queue() { return use<UiManager>(); }

  // A dialog whose buttons and forced close are written down under its message.
  Value dialog(std::string_view name, std::string_view message = {}) {
    const std::string text(message.empty() ? name : message);
    return map(
        {{"name", name},
         {"ui_content",
          map({{"title", ""},
               {"msg", text},
               {"btn", list({"ok"})},
               {"modal", true},
               {"cb",
                Callback([this, text](int index) { answers.push_back(text + ":" + std::to_string(index)); })},
               {"force_close_cb", Callback([this, text] { answers.push_back(text + ":closed"); })}})}});
  }
  std::string shown() { return screen().dialogs().back().option["message"].text(); }
  void press(int button) {
    screen().press(button);
    settle();
  }

  std::vector<std::string> answers;
};
VUVODEZ_ON_EVERY_OS(UiManagerTest);

class PhoneUiManagerTest : public UiManagerTest {};
VUVODEZ_ON_MOBILE(PhoneUiManagerTest);

TEST_P(UiManagerTest, ShowsByPriorityThenByArrival) {
  queue().add_dialog(dialog("A"), UiManager::UI_PRIORITY::LOW);
  EXPECT_EQ(shown(), "A");
  EXPECT_TRUE(screen().dialogs().back().option["forceopen"].is_true());
  queue().add_dialog(dialog("B"), UiManager::UI_PRIORITY::LOW);
  queue().add_dialog(dialog("C"));
  queue().add_dialog(dialog("D"), UiManager::UI_PRIORITY::HIGH);
  queue().add_dialog(dialog("E"), UiManager::UI_PRIORITY::HIGH);
  queue().add_dialog(dialog("C2"));

  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    press(0);
    order.push_back(shown());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"D", "E", "C", "C2", "B"}));
  EXPECT_EQ(answers.front(), "A:0");
}

TEST_P(UiManagerTest, AWaitingDialogOfTheSameNameIsReplacedInItsPlace) {
  queue().add_dialog(dialog("A"));
  queue().add_dialog(dialog("B", "old B"));
  queue().add_dialog(dialog("C"));
  queue().add_dialog(dialog("B", "new B"));
  press(0);
  EXPECT_EQ(shown(), "new B");
  press(0);
  EXPECT_EQ(shown(), "C");
}

TEST_P(UiManagerTest, AClosedOrCancelledNameIsSkipped) {
  queue().add_dialog(dialog("A"));
  queue().add_dialog(dialog("B"));
  queue().add_dialog(dialog("C"));
  queue().close("B");
  press(0);
  EXPECT_EQ(shown(), "C");
  const Value current = queue().current_show_dialog();
  EXPECT_EQ(current["status"], UiManager::DIALOG_STATUS::SHOWING);
}

TEST_P(UiManagerTest, AFullQueueDropsTheNewDialog) {
  queue().add_dialog(dialog("showing"));
  for (int i = 0; i < 11; ++i) queue().add_dialog(dialog("W" + std::to_string(i)));
  for (int i = 0; i < 11; ++i) press(0);
  EXPECT_EQ(shown(), "W9");
  EXPECT_EQ(screen().dialogs().size(), 11u);
}

TEST_P(UiManagerTest, ARecordThatIsNoDialogIsRefusedInTheLog) {
  use<Log>().open_log(true);
  for (const char* operation : {"add_dialog", "show_dialog"}) {
    SCOPED_TRACE(operation);
    call("vuvodez_ui_manager", operation, {"not a dialog"});
    // Without contents the host would show a dialog that nothing can end, and the queue would wait for good.
    call("vuvodez_ui_manager", operation, {map({{"name", "A"}, {"ui_content", "not contents"}})});
    EXPECT_EQ(logged(std::string(operation) + " without a dialog"), 2);
  }
  EXPECT_TRUE(screen().dialogs().empty());
  EXPECT_TRUE(queue().current_show_dialog().is_nil());
}

// A host answer without a whole button index presses no button: the dialog counts as closed.
TEST_P(UiManagerTest, AnAnswerWithoutAButtonIndexPressesNoButton) {
  use<Log>().open_log(true);
  const Value answers_given[] = {Value(), "first", 1.5, map({{"index", 0}})};
  for (const Value& given : answers_given) {
    SCOPED_TRACE(to_text(given));
    answers.clear();
    queue().add_dialog(dialog("A"));
    queue().add_dialog(dialog("B"));
    screen().answer(given);
    settle();
    EXPECT_EQ(answers, (std::vector<std::string>{"A:closed"}));
    EXPECT_EQ(shown(), "B");
    press(0);
  }
  // Outside iOS the platform already reads a missing index as none.
  EXPECT_EQ(logged("a dialog answered without a button index"), os() == Os::kIos ? 4 : 3);
}

TEST_P(PhoneUiManagerTest, ARefreshShowsTheNewRecordAndTheOldAnswerLeavesItAlone) {
  queue().add_dialog(dialog("A", "first A"));
  queue().add_dialog(dialog("B"));
  queue().add_dialog(dialog("A", "second A"));
  settle();
  EXPECT_EQ(shown(), "second A");
  // The replaced record answered as closed, and the waiting B did not open over the new A.
  EXPECT_EQ(answers, (std::vector<std::string>{"first A:closed"}));
  press(0);
  EXPECT_EQ(shown(), "B");
  EXPECT_EQ(answers.back(), "second A:0");
}

// A caller that offers the very record that shows again refreshes it; the answer of its closed showing must
// not end the new one.
TEST_P(PhoneUiManagerTest, ARefreshWithTheSameRecordKeepsItShowing) {
  const Value a = dialog("A");
  queue().add_dialog(a);
  queue().add_dialog(dialog("B"));
  queue().add_dialog(a);
  settle();
  EXPECT_EQ(shown(), "A");
  EXPECT_EQ(queue().current_show_dialog(), a);
  press(0);
  EXPECT_EQ(shown(), "B");
  EXPECT_EQ(answers, (std::vector<std::string>{"A:closed", "A:0"}));
}

TEST_P(PhoneUiManagerTest, ARefreshClosedBeforeTheHostConfirmsNeverShows) {
  queue().add_dialog(dialog("A", "first A"));
  queue().add_dialog(dialog("B"));
  queue().add_dialog(dialog("A", "second A"));
  queue().close("A");
  settle();
  EXPECT_EQ(shown(), "B");
  EXPECT_EQ(queue().current_show_dialog()["name"], "B");
}

TEST_P(PhoneUiManagerTest, ClosingTheShowingDialogShowsTheNextAtOnce) {
  queue().add_dialog(dialog("A"));
  queue().add_dialog(dialog("B"));
  queue().close("A");
  EXPECT_EQ(shown(), "B");
  settle();
  EXPECT_EQ(queue().current_show_dialog()["name"], "B");
}

// The native cloud dialogs share the queue by name: an error after a finish in its error form replaces it,
// and the network error that was never remembered is not closed by the hide of the remembered one.
TEST_P(PhoneUiManagerTest, TheNativeCloudDialogsReplaceEachOtherByName) {
  CloudUiNative& ui = use<CloudUiNative>();
  const Spy relinked, retried;
  ui.show_download_finish(true, true);
  ui.show_network_error_retry(3, 7, retried);
  ui.hide_network_error();
  ui.show_cloud_error(2, 5003, false, relinked, {});
  settle();
  EXPECT_EQ(queue().current_show_dialog()["name"], "cloud_cg_error");
  EXPECT_EQ(shown(), os() == Os::kIos
                         ? use<UiStrings>().getString("cloud_mode_error_without_download_ios")
                         : "极速客户端连接失败，正在下载额外资源0.000M(已下载0%),下载完即可进行体验(2-5003)");
  press(os() == Os::kIos ? 0 : 1);
  EXPECT_EQ(relinked.count(), 1u);
  EXPECT_EQ(shown(), use<UiStrings>().getString("cloud_mode_net_error_tips") + "(3-7)");
  press(1);
  EXPECT_EQ(retried.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
