// Events from the native host: the first line names the event, the rest is the JSON list of its values.
#include "fuzz/support/fuzz_world.h"
#include "vuvodez/core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const size_t line_end = std::min(input.rest.find('\n'), input.rest.size());
  const std::string_view name = input.rest.substr(0, line_end);
  const std::string_view rest = input.rest.substr(std::min(line_end + 1, input.rest.size()));
  sandbox::Device& device = fuzz::device(input.os);
  const Value values = json::decode(rest);
  Values args;
  if (values.is_list()) {
    for (const Value& item : values.items()) args.push(item);
  } else {
    args.push(Value(std::string(rest)));
  }
  device.host().post(name, args);
  fuzz::settle(device);
  return 0;
}
