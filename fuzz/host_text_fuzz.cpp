// JSON texts that host functions answer, as an iOS or a PC host gives them: the first byte after the OS
// chooses the function, the rest is its answer. The app starts over on that host and reads what it needs.
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/sandbox_host.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez {
namespace {

constexpr std::string_view kFunctions[] = {"sdkinfo", "get_support_functions", "get_last_openurl_data",
                                           "sysinfo_paths"};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, std::size(kFunctions));
  if (!choice) return 0;
  const std::string_view function = kFunctions[choice->index];
  const std::string answer(choice->text);
  sandbox::Device& device = fuzz::device(input.os == Os::kWindows ? Os::kWindows : Os::kIos);
  device.host().sync_function(function, [answer] { return answer; });
  device.restart();
  Sdk& sdk = device.sdk();
  Init& init = sdk.use<Init>();
  init.config("P1", map());
  init.quarvel(map(), map());
  init.init();
  sdk.use<HostCalls>().is_support_function("http_download_range");
  sdk.use<AppEvents>().get_last_openurl_data();
  fuzz::settle(device);
  return 0;
}
