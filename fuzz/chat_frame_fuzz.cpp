// Bytes from the chat server: the first byte of the rest chooses a header chunk, a plaintext line read where
// a frame length should be, or a frame's payload, which is enciphered here with the connection's receive key
// so that the reader's header split, inflate and JSON see the fuzzer's own bytes.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/chat/chat_data_pack.h"
#include "vuvodez/chat/chat_protocol.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/core/error.h"
#include "vuvodez/libs/crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  if (input.rest.empty()) return 0;
  const char mode = input.rest[0];
  const std::string_view bytes = input.rest.substr(1);
  Sdk& sdk = fuzz::device(input.os).sdk();
  switch (mode % 3) {
    case 0:
      // A header that cannot be read is an Error, which the frame reader turns into its refusal.
      try {
        chat_protocol::decode_header(bytes);
      } catch (const Error&) {
      }
      break;
    case 1:
      chat_protocol::plaintext_code(bytes);
      break;
    default: {
      constexpr std::string_view kKey = "fuzz-chat-key";
      sdk.use<ChatTokenUtil>().update_token_data(map(
          {{"chat_token", "t"}, {"chat_token_info", map({{"key", kKey}, {"expire_time", 4000000000LL}})}}));
      ChatDataPack& pack = sdk.use<ChatDataPack>();
      pack.reset();
      pack.init();
      const Crypt& crypt = sdk.use<Crypt>();
      const Value cipher = crypt.rc4_key(kKey);
      // Two frames on one stream, so that a deflate stream carries over from the first to the second.
      const size_t half = bytes.size() / 2;
      for (const std::string_view part : {bytes.substr(0, half), bytes.substr(half)}) {
        const auto sealed = crypt.rc4_run(cipher, part);
        if (sealed) pack.unpack_data(*sealed);
      }
      break;
    }
  }
  return 0;
}
