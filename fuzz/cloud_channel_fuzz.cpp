// What reaches cloud play from the other end: the first byte of the rest chooses a datagram of the UDP
// channel, a command line of a cloud PC, or a remote-call message text.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/cloud_game/cloud_message/channel_adapter.h"
#include "vuvodez/cloud_game/cloud_message/pack_utils.h"
#include "vuvodez/cloud_game/cloud_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, 3);
  if (!choice) return 0;
  const std::string_view text = choice->text;
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();

  switch (choice->index) {
    case 0:
      sdk.use<PackUtils>().parse_pack(text);
      break;
    case 1:
      parse_command_line_text(text);
      break;
    default: {
      CloudMsg msg(sdk);
      msg.receive_data(std::string(text));
      break;
    }
  }
  fuzz::settle(device);
  return 0;
}
