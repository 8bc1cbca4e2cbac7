// The package's meta file as a broken or hostile build ships it: the input is the text of "sdkconfig.json",
// which a new app reads, records and configures itself from. Its components are not registered nor the app
// started: they read what the configuration took from the file, not the file.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/core/error.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  sandbox::Device& device = fuzz::fresh(input.os);
  device.host().service<sandbox::SamplePackage>().set_file_text(std::string(input.rest));
  // A package that cannot be read refuses the game's calls with an Error; nothing may throw inside `tick`.
  try {
    Sdk& sdk = device.sdk();
    sdk.use<PackageInfo>().get_pkg_info();
    PackageMeta& meta = sdk.use<PackageMeta>();
    meta.get_channel();
    meta.get_display_sdk_infos();
    sdk.use<Init>().config({}, map());
  } catch (const Error&) {
  }
  fuzz::settle(device, fuzz::kReplyTime);
  return 0;
}
