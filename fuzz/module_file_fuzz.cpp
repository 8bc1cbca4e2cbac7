// Files that the app was packaged with and the SDK reads as records: a module file that is not compiled in,
// found by its dotted name, and the pack configuration of a reservation package. The byte after the OS
// chooses the name asked for; the rest is the text of both files.
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/package_service.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/res/predownload/predownload_res.h"
#include "vuvodez/runtime/loader.h"

namespace vuvodez {
namespace {

constexpr std::string_view kNames[] = {
    "vuvodez_vesk.fuzz.m",          "fuzz.m", "vuvodez_vesk/fuzz/m", "fuzz..m", "fuzz.m.", ".fuzz.m",
    "vuvodez_vesk.res.vuvodez_res", "fuzz"};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, std::size(kNames));
  if (!choice) return 0;
  const std::string_view name = kNames[choice->index];
  const std::string text(choice->text);
  sandbox::Device& device = fuzz::device(input.os);
  sandbox::PackageService& package = device.host().service<sandbox::PackageService>();
  for (const std::string_view path :
       {"vuvodez_res/fuzz/m.vesk", "fuzz/m.vesk", "vuvodez_res/fuzz.vesk", "zuvoze/mivo_pack_config.json"}) {
    package.put(path, text);
  }
  device.restart();
  Sdk& sdk = device.sdk();
  // A module that cannot be read is an Error for its caller; nothing else may escape.
  try {
    const ExportTable& module = sdk.use<Loader>().load_module(name);
    module.variable("version");
    module.has("init");
  } catch (const Error&) {
  }
  sdk.use<PredownloadRes>().get_res_state();
  fuzz::settle(device);
  for (const std::string_view path :
       {"vuvodez_res/fuzz/m.vesk", "fuzz/m.vesk", "vuvodez_res/fuzz.vesk", "zuvoze/mivo_pack_config.json"}) {
    package.remove(path);
  }
  return 0;
}
