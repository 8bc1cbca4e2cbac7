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

// A value that JSON gave, JSON carries back: it encodes, and its text decodes to a value that encodes too.
void round_trip(const Value& value, bool from_json) {
  if (value.is_nil()) return;
  const std::optional<std::string> packed = message_pack::encode(value);
  check(packed.has_value());
  check(message_pack::encode(message_pack::decode(*packed)) == packed);
  const std::optional<std::string> text = json::encode(value);
  if (from_json) {
    check(text.has_value());
    // Numbers are written to 14 digits, so the text settles at its second writing.
    const std::optional<std::string> again = json::encode(json::decode(*text));
    check(again && json::encode(json::decode(*again)) == again);
  } else if (text) {
    json::decode(*text);
  }
}

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  round_trip(json::decode(bytes, &error), true);
  round_trip(message_pack::decode(bytes), false);
  return 0;
}
