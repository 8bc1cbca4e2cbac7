// The package's meta file as a broken or hostile build ships it: the input is the text of "sdkconfig.json",
// which a new app reads and configures itself from or builds its package record from. The app is bare: no
// loader, no facade, its components not registered nor the app started, since they read what the
// configuration took from the file, not the file.
#include <functional>
#include <memory>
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
  const std::unique_ptr<Sdk> app = fuzz::bare_app(device);
  Sdk& sdk = *app;
  PackageMeta& meta = sdk.use<PackageMeta>();
  PackageInfo& info = sdk.use<PackageInfo>();
  // Each input reads it for the configuration and the package's getters, or for the package record that
  // goes out with requests, as the first byte chooses beside the OS.
  const std::function<void()> configuration[] = {
      [&] { sdk.use<Init>().config({}, map()); },
      [&] {
        meta.get_game_id();
        meta.get_parent_pkg_id();
        meta.get_parent_pkg_record_id();
        meta.get_apk_build_seq();
        meta.get_ptid();
      },
      [&] { meta.get_channel(); },
      [&] {
        meta.get_cn_channel_version();
        meta.get_sdk_version_name("VUVODEZ");
        meta.get_display_sdk_infos();
      },
  };
  const std::function<void()> record[] = {
      [&] { info.get_pkg_info(); },
      [&] {
        info.get_trace_id();
        info.get_cloud_game_info();
      },
  };
  // A package that cannot be read refuses the game's calls with an Error; nothing may throw inside `tick`.
  const auto read_all = [](const auto& readers) {
    for (const std::function<void()>& read : readers) {
      try {
        read();
      } catch (const Error&) {
      }
    }
  };
  if (input.variant % 2 == 0) {
    read_all(configuration);
  } else {
    read_all(record);
  }
  fuzz::settle(device, sdk, fuzz::kReplyTime);
  return 0;
}
