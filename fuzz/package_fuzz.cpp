// The package's meta file as a broken or hostile build ships it: the input is the text of "sdkconfig.json",
// which the app reads at its start.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/core/error.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/package_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  sandbox::Device& device = fuzz::device(input.os);
  device.host().service<sandbox::SamplePackage>().set_file_text(std::string(input.rest));
  device.restart();
  // A package that cannot be read refuses the game's calls with an Error; nothing may throw inside `tick`.
  try {
    Sdk& sdk = device.sdk();
    sdk.use<PackageInfo>().get_pkg_info();
    Init& init = sdk.use<Init>();
    init.config({}, map());
    init.quarvel(map(), map());
    init.init();
  } catch (const Error&) {
  }
  fuzz::settle(device);
  return 0;
}
