// The host bridge's input from a native game: base64 MessagePack, or a call record as it stands.
#include "fuzz/support/fuzz_world.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/runtime/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  sandbox::Device& device = fuzz::device(input.os);
  Bridge& bridge = device.sdk().use<Bridge>();
  bridge.input(device.sdk().use<Crypt>().base64encode(input.rest));
  bridge.input(input.rest);
  if (const Value call = json::decode(input.rest); call.is_table()) bridge.input(call, /*is_plain=*/true);
  fuzz::settle(device);
  return 0;
}
