/*
 * Checks dialogs, toasts and the loading indicator against a fake screen that records what is
 * shown and lets a test press a button. A caller of open() hears the number of the pressed button,
 * or -1 if the dialog went away without a press; confirm() reduces this to true or false.
 */
#include "vuvodez/platform/dialogs.h"

#include "sandbox/host/dialog_service.h"
#include "tests/support/fixture.h"

namespace vuvodez::test {
namespace {

class DialogsTest : public SdkTest {
 protected:
  DialogService& screen() { return host().service<DialogService>(); }
  void press(int button) {
    screen().press(button);
    settle();
  }
};
VUVODEZ_ON_EVERY_OS(DialogsTest);

class PhoneDialogsTest : public DialogsTest {};
VUVODEZ_ON_MOBILE(PhoneDialogsTest);

TEST_P(DialogsTest, AnswersWithTheButtonOrWithNone) {
  const Spy displaced, pressed, alerted;
  use<Modal>().open("First", {}, displaced);
  // Opened with forceopen while the first dialog is still showing, which pushes that one out; its
  // callback must then hear -1, or its caller would wait for ever.
  use<Modal>().open("Second", parse(R"({"buttons":["a","b","c"],"forceopen":true})"), pressed);
  press(2);
  EXPECT_EQ(show(displaced.only()), "[-1]");
  EXPECT_EQ(show(pressed.only()), "[2]");

  use<Modal>().alert("Notice", 42, alerted);
  press(0);
  // The message stays a number on Android only and becomes text elsewhere. Windows gets no
  // buttons, and its alert passes the button number on, where the phones answer with no value.
  const std::map<Os, std::string> notices = {{Os::kAndroid, R"({"buttons":["确定"],"message":42})"},
                                             {Os::kIos, R"({"buttons":["确定"],"message":"42"})"},
                                             {Os::kWindows, R"({"message":"42"})"}};
  EXPECT_EQ(show(screen().dialogs().back().option), notices.at(os()));
  EXPECT_EQ(show(alerted.only()), os() == Os::kWindows ? "[0]" : "[]");
}

// A host shows no dialog whose title is no text, and never answers it; a table turned into text is no
// message.
TEST_P(DialogsTest, ATitleOrMessageThatIsNoTextIsRefused) {
  for (const Value& odd : {Value(map({{"a", 1}})), Value(list({1})), Value(true)}) {
    SCOPED_TRACE(show(odd));
    const std::string kind(odd.type_name());
    EXPECT_EQ(error_of([&] {
                call("vuvodez", "Modal.open", {odd, map(), Callback()});
              }),
              "Modal: title must be a string or a number, not a " + kind);
    EXPECT_EQ(error_of([&] {
                call("vuvodez", "Modal.alert", {"Notice", odd, Callback()});
              }),
              "Modal: message must be a string or a number, not a " + kind);
  }
  // Each error is raised inside the call, before the host is asked, so no dialog was opened by any
  // of them.
  EXPECT_TRUE(screen().dialogs().empty());
}

TEST_P(PhoneDialogsTest, OnlyTheConfirmButtonConfirms) {
  // Button 1 confirms; both button 0 and -1, which stands for no button, must give false.
  for (const int button : {-1, 0, 1}) {
    const Spy answer;
    use<Modal>().confirm("Pay", "Sure?", answer);
    press(button);
    EXPECT_EQ(answer.only()[0], button == 1) << button;
  }
}

TEST_P(PhoneDialogsTest, ClosesDialogsToastsAndTheIndicator) {
  const Spy closed, loading;
  use<Modal>().open("Title", {});
  use<Toast>().show("Saved");
  use<Loading>().show({}, loading);
  EXPECT_TRUE(screen().is_open() && screen().is_loading() && screen().toast() == "Saved");

  use<Modal>().close(closed);
  use<Toast>().hide();
  use<Loading>().dismiss();
  EXPECT_FALSE(screen().is_open() || screen().is_loading() || screen().toast() == "Saved");
  // Android answers a close inside the call and iOS at a later tick; after the settle each has
  // answered once.
  EXPECT_EQ(closed.count(), os() == Os::kAndroid ? 1u : 0u);
  settle();
  EXPECT_TRUE(closed.only().empty());
  EXPECT_EQ(loading.count(), os() == Os::kIos ? 1u : 0u);
}

class AndroidDialogsTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(AndroidDialogsTest, AnAnswerThatDoesNotDecodeIsADialogClosedWithoutAPress) {
  host().async_command("MODAL_OPEN", [](const Command&, Reply reply) { reply.values({"", ""}); });
  const Spy opened, confirmed;
  use<Modal>().open("Title", {}, opened);
  use<Modal>().confirm("Pay", "Sure?", confirmed);
  settle();
  EXPECT_EQ(show(opened.only()), "[-1]");
  EXPECT_EQ(show(confirmed.only()), "[false]");
}

}  // namespace
}  // namespace vuvodez::test
