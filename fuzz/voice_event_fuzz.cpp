// Voice engine events as a host reports them: on Windows the raw JSON text of the host callback, on the
// phones the decoded {type, body} through the multi-SDK bridge. The engine is started and in a channel.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/channels/voice_engine.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/json.h"
#include "vuvodez/vendors/agora/agora.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();
  Voice& voice = sdk.use<Voice>();
  voice.init();
  sdk.use<Agora>().init({}, [](bool) {});
  voice.set_listener(map({{"on_user_joined", Callback([] {})}, {"on_volume_indication", Callback([] {})}}));
  sdk.use<Agora>().set_last_join_suc_channel("g1");
  if (input.os == Os::kWindows) {
    device.host().post("AGORA", {0, std::string(input.rest), ""});
  } else {
    const Value event = json::decode(input.rest);
    device.host().service<sandbox::VoiceEngineSdk>().report(event["type"].text_or(""), event["body"]);
  }
  fuzz::settle(device);
  return 0;
}
