/*
 * Sends two playback device queries through the native chat module and compares, for each OS, what
 * the callbacks hear with which calls reach the voice engine's channel. The engine has one
 * speaker, so a PC counts 1 where a phone answers 0.
 */
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/voice_engine.h"
#include "tests/native/native_game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/vendors/agora/agora.h"

namespace vuvodez::test {
namespace {

// A PC's voice engine answers the device queries; phones keep the neutral values.
class NativeVoiceTest : public NativeGameTest {};
VUVODEZ_ON_EVERY_OS(NativeVoiceTest);

TEST_P(NativeVoiceTest, TheDeviceQueriesReachAPcsEngineWithTheirArguments) {
  const Value speakers = map({{"id", "d1"}, {"name", "Speakers"}});
  host().service<VoiceEngineSdk>().playback_devices = list({speakers});
  init();
  use<Agora>().init({}, [](bool) {});
  settle();
  Channel& engine = host().service<ChannelService>().channel("AGORA");
  // Starting the engine may leave calls of its own on the channel. They are dropped so that only
  // the queries are looked at below.
  engine.forget_calls();

  const bool pc = os() == Os::kWindows;
  call("native.modules.chat", "async_get_count", list({"playback", cb("count")}));
  EXPECT_EQ(show(last("count")), pc ? "[1]" : "[0]");
  call("native.modules.chat", "async_enumerate_playback_devices", list({cb("devices")}));
  // The outer list holds the callback's arguments and the inner one is the device list, so a
  // phone's "[[]]" is one argument: an empty list.
  EXPECT_EQ(show(last("devices")), pc ? show(list({list({speakers})})) : "[[]]");
  // No call off the PC shows that the 0 there is not the engine's answer.
  ASSERT_EQ(engine.calls("SYNC_GET_COUNT").size(), pc ? 1u : 0u);
  if (pc) {
    EXPECT_TRUE(contains_text(show(engine.calls("SYNC_GET_COUNT")[0].params), "playback"));
  }
}

}  // namespace
}  // namespace vuvodez::test
