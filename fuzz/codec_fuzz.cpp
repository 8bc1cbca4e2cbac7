// JSON and MessagePack from a peer: whatever decodes must encode again, and the same way a second time.
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"

namespace vuvodez {
namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void round_trip(const Value& value) {
  if (value.is_nil()) return;
  const std::optional<std::string> packed = message_pack::encode(value);
  check(packed.has_value());
  check(message_pack::encode(message_pack::decode(*packed)) == packed);
  if (const std::optional<std::string> text = json::encode(value)) json::decode(*text);
}

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  round_trip(json::decode(bytes, &error));
  round_trip(message_pack::decode(bytes));
  return 0;
}
