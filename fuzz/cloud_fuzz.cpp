// What cloud play reads from its servers and its download folder, on a package with the cloud vendor: the
// static configuration from the configuration centre (with the page texts it delivers), the cloud
// configuration and lock replies, and the resource file list, downloaded or kept from an earlier run, with
// the files it lists. The byte after the OS chooses a case; the rest is the text that arrives.
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_text_web.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/file_system.h"

namespace vuvodez {
namespace {

enum Case : size_t { kStaticConfig, kCloudConfig, kLock, kFileList, kKeptFileList, kCases };

constexpr std::string_view kRemoteUrl = "https://res.cloud.example.com/game/";
constexpr std::string_view kScenes[] = {"exit_confirm", "network_quality_low", "play_time_over", "fuzz"};

// The device of that OS, packaged with the cloud vendor from its first input on.
sandbox::Device& packaged(Os os) {
  static std::array<bool, 3> done{};
  sandbox::Device& device = fuzz::entered(os);
  if (std::exchange(done[static_cast<size_t>(os)], true)) return device;
  device.host()
      .service<sandbox::SamplePackage>()
      .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
      .set("meta", map({{"game_product_id", "demo"}, {"cloud_game_id", 7}}));
  device.restart();
  return fuzz::entered(os);
}

std::string download_folder(Sdk& sdk) { return sdk.use<FileSystem>().get_ext_file_dir() + "/fuzz_cloud/"; }

// Asks for the file list, then for what of it is on the disk, and downloads the rest.
void fetch_files(Sdk& sdk) {
  AssetDownloadDefault& assets = sdk.use<AssetDownloadDefault>();
  assets.get_file_list(Callback([&sdk](const Value& files, double total) {
                         AssetDownloadDefault& again = sdk.use<AssetDownloadDefault>();
                         again.get_downloading_size(deep_copy(files), Callback([](Args) {}));
                         again.download_assets(files, total, 0, Callback([](Args) {}), Callback([](Args) {}));
                       }),
                       Callback([](Args) {}));
}

void run(Sdk& sdk, size_t index, std::string_view text) {
  sdk.use<CloudConfig>().init_config({});
  switch (index) {
    case kStaticConfig: {
      fuzz::world().backend().service<sandbox::ConfigCenterService>().publish("mivo_cloud_game",
                                                                              json::decode(text));
      const std::unique_ptr<CloudApi> api = CloudApi::create(sdk);
      api->init(Callback([](Args) {}));
      fuzz::world().settle();
      api->get_cloud_static_config();
      CloudTextWeb& texts = sdk.use<CloudTextWeb>();
      for (const std::string_view scene : kScenes) texts.get_txt(scene);
      return;
    }
    case kCloudConfig:
    case kLock: {
      fuzz::serve({{index == kCloudConfig ? "/cloud.config.check" : ".resource.lock", std::string(text)}});
      const std::unique_ptr<CloudApi> api = CloudApi::create(sdk);
      if (index == kCloudConfig) {
        api->request_cloud_config(Callback([](Args) {}));
      } else {
        api->start_game(map(), Callback([](Args) {}), map());
      }
      fuzz::world().settle();
      api->get_game_res_info();
      return;
    }
    case kFileList:
    case kKeptFileList: {
      const std::string folder = download_folder(sdk);
      sdk.use<DownloadUtils>().init(folder);
      sdk.use<CloudConfig>().set_remote_urls(kRemoteUrl);
      if (index == kKeptFileList) {
        fuzz::plant(folder + std::string(DownloadUtils::RES_FILE_LIST), text);
        fuzz::plant(folder + DownloadUtils::get_backup_file_name(DownloadUtils::RES_FILE_LIST), text);
      }
      fuzz::serve({{"/game/", std::string(text)}});
      fetch_files(sdk);
      return;
    }
    default:
      return;
  }
}

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::optional<fuzz::Case> choice = fuzz::pick(data, size, kCases);
  if (!choice) return 0;
  sandbox::Device& device = packaged(choice->os);
  run(device.sdk(), choice->index, choice->text);
  fuzz::settle(device, fuzz::kReplyTime);
  fuzz::stop_serving();
  std::error_code ignored;
  std::filesystem::remove_all(download_folder(device.sdk()), ignored);
  return 0;
}
