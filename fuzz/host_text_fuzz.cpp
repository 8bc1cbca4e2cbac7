// JSON texts that host functions answer, as an iOS or a PC host gives them: the first byte after the OS
// chooses the function, the rest is its answer. A new bare app on that host asks the function through each
// of the SDK's readers of it, without the rest of a start.
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/sandbox_host.h"
#include "vuvodez/cloud_game/cloud_ui/local_pages.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

// Each function with the code that reads its answer.
struct Function {
  std::string_view name;
  std::function<void(Sdk&)> read;
};

const Function kFunctions[] = {
    {"sdkinfo", [](Sdk& sdk) { sdk.use<Zuvoze>().init("P1", map()); }},
    {"get_support_functions",
     [](Sdk& sdk) {
       HostCalls& calls = sdk.use<HostCalls>();
       calls.is_support_function("http_download_range");
       calls.is_support_function("batch_remove");
     }},
    {"get_last_openurl_data", [](Sdk& sdk) { sdk.use<AppEvents>().get_url_open_datas(); }},
    {"sysinfo_paths",
     [](Sdk& sdk) {
       sdk.use<StorageRoots>().internal_root();
       FileSystem& files = sdk.use<FileSystem>();
       files.get_ext_file_dir();
       files.writefile("fuzz/text", "text");
       files.readfile("fuzz/text");
       cloud_local_page(sdk, "index.html");
     }},
};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const std::optional<fuzz::Choice> choice = fuzz::choose(input.rest, std::size(kFunctions));
  if (!choice) return 0;
  const Function& function = kFunctions[choice->index];
  const std::string answer(choice->text);
  sandbox::Device& device = fuzz::fresh(input.os == Os::kWindows ? Os::kWindows : Os::kIos);
  device.host().sync_function(function.name, [answer] { return answer; });
  const std::unique_ptr<Sdk> app = fuzz::bare_app(device);
  function.read(*app);
  fuzz::settle(device, *app, fuzz::kReplyTime);
  return 0;
}
