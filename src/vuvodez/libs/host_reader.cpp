#include "vuvodez/libs/host_reader.h"

#include "vuvodez/platform/host_calls.h"

namespace vuvodez {

Value read_through_host(Sdk& sdk, std::string_view path) {
  const Value bytes = sdk.use<HostCalls>().sync_call(sdk.os() == Os::kIos ? "read_file" : "lread", path);
  return bytes.is_text() ? bytes : Value();
}

}  // namespace vuvodez
