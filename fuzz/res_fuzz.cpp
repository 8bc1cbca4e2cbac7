// What resource updates read from the CDN, the configuration centre and the device's storage: a namespace
// resource's index file and the files it lists, its entry in the configuration centre, the records that the
// local store keeps, the file list cached beside a version, a download's resume record and digest file, a
// list download's digest cache, the code package's entry and the pre-download page's configuration. The byte
// after the OS chooses a case; the rest is the text that arrives.
#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/backend/config_center_service.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/res/code_package_init.h"
#include "vuvodez/res/code_package_update.h"
#include "vuvodez/res/model/http_download_model.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/multi_download_model.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/res/predownload/predownload_shell.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {
namespace {

constexpr std::string_view kNamespace = "fuzz_res", kKey = "maps";
constexpr std::string_view kBaseUrl = "https://cdn.example.com/files/res";
constexpr std::string_view kMd5OfA = "0cc175b9c0f1b6a831c399e269772661";

enum Case : size_t {
  kIndex,         // The index file, and each file that it lists.
  kEntry,         // The resource's entry in the configuration centre.
  kStoredRecord,  // One of the local store's record files; the next byte chooses which.
  kCachedList,    // The file list kept beside a version, or its backup.
  kRangeRecord,   // A download's resume record in the key store.
  kDigestFile,    // The digests of finished downloads beside their folder.
  kListDigests,   // A list download's digest cache.
  kCodePackage,   // The code package's namespace.
  kPredownload,   // The pre-download page's namespace.
  kShellStart,    // The same, read by an app that starts as the pre-download shell.
  kCases
};

// Each input publishes a version of its own, so that nothing cached from an earlier one answers for it.
std::string next_version() {
  static uint64_t count = 0;
  return "v" + std::to_string(++count);
}

sandbox::ConfigCenterService& config_center() {
  return fuzz::world().backend().service<sandbox::ConfigCenterService>();
}

Value entry_of(std::string_view version) {
  const std::string folder = concat(kNamespace, "/", kKey, "/", version);
  return map({{"version", version},
              {"baseUrl", kBaseUrl},
              {"basePath", "files/res"},
              {"origin", map({{"folder", folder}, {"indexFile", "index.json"}, {"size", 10}})},
              {"size", 10}});
}

Value options() { return map({{"res_save_base_path", "fuzz_maps"}}); }

void check_and_confirm(Sdk& sdk, const Value& version) {
  Resources& res = sdk.use<Resources>();
  res.check_namespace_res_update(kNamespace, kKey, map({{"using_res_info", map({{"version", "0"}})}}),
                                 options(), Callback([](Args) {}));
  fuzz::world().settle();
  res.confirm_update_namespace_res(kNamespace, kKey, version, map(), options(), Callback([](Args) {}), {},
                                   {});
  fuzz::world().settle();
  res.get_res_state(kNamespace, kKey, {});
}

// A download of a file by a model of its own, so that it reads its records anew: its resume record in the key
// store, or the digests of finished files beside it. "TASK" in the text stands for the download's task id.
void download(Sdk& sdk, std::string_view name, std::string_view text, bool is_resume) {
  const std::string url = concat(kBaseUrl, "/", kNamespace, "/", name);
  // An iOS app writes below one of its own folders.
  const Value folder_name = sdk.os() == Os::kIos ? "Documents/fuzz_downloads" : "fuzz_downloads";
  const Value file = map({{"name", name}, {"dest_path", folder_name}, {"md5", kMd5OfA}, {"size", 1}});
  const Value opts = map({{"storage_type", "internal_app_private"}, {"enable_download_range", true}});
  const MivoHttpDownloadModel::TaskId id = MivoHttpDownloadModel::static_get_task_id(sdk, url, file, opts);
  if (id.task_id.empty()) return;
  const std::string record = replace_all(text, "TASK", id.task_id);
  const std::string folder = id.file_dest_info["dest_file_dir"].text_or("");
  if (is_resume) {
    SPKeyStore(sdk, "download_range_info_cache", "fuzz_model").set(record);
    fuzz::serve({{"/files/res/", std::string(text)}});
  } else {
    fuzz::plant(concat(folder, "/_dl_finish_md5@", id.task_id.front(), ".json"), record);
    fuzz::plant(id.file_dest_info["dest_file_path"].text_or(""), "a");
  }
  const std::shared_ptr<MivoHttpDownloadModel> model = MivoHttpDownloadModel::create(sdk, "fuzz_model");
  model->check_file_state(url, file, opts, map());
  const MivoHttpDownloadModel::Creation created = model->create_task(url, file, opts, Callback([](Args) {}));
  if (created.task) created.task->start_download();
  fuzz::world().settle();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

void run(sandbox::Device& device, size_t index, std::string_view text) {
  Sdk& sdk = device.sdk();
  LocalResStore& store = sdk.use<LocalResStore>();
  const std::string root = store.static_get_app_ext_file_dir() + "/";
  const std::string version = next_version();
  switch (index) {
    case kIndex:
      config_center().publish(kNamespace, map({{kKey, entry_of(version)}}));
      fuzz::serve({{concat("/files/res/", kNamespace, "/"), std::string(text)}});
      check_and_confirm(sdk, version);
      return;
    case kEntry: {
      const Value entry = json::decode(text);
      config_center().publish(kNamespace, map({{kKey, entry}}));
      check_and_confirm(sdk, entry["version"].is_nil() ? Value(version) : entry["version"]);
      return;
    }
    case kStoredRecord: {
      if (text.empty()) return;
      const std::string records[] = {
          LocalResStore::static_get_namespace_arr_config_path(),
          LocalResStore::static_get_namespace_config_path(kNamespace),
          LocalResStore::static_get_using_res_config_path(kNamespace, kKey).first,
          LocalResStore::static_get_downloading_config_path(kNamespace, kKey).first,
      };
      fuzz::plant(root + LocalResStore::static_get_namespace_arr_config_path(), concat(kNamespace, "\n"));
      fuzz::plant(root + LocalResStore::static_get_namespace_config_path(kNamespace), concat(kKey, "\n"));
      fuzz::plant(root + records[static_cast<uint8_t>(text[0]) % std::size(records)], text.substr(1));
      store.static_load_all_local_namespace_res();
      sdk.use<Resources>().get_res_state(kNamespace, kKey, {});
      sdk.use<Resources>().get_all_cached_namespace_resources();
      check_and_confirm(sdk, version);
      return;
    }
    case kCachedList: {
      config_center().publish(kNamespace, map({{kKey, entry_of(version)}}));
      const std::optional<std::string> dir =
          MivoResSource::static_get_res_version_path(sdk, kNamespace, kKey, version, options());
      if (!dir) return;
      const std::string list = *dir + "/" + std::string(MivoResSource::FILE_NAME_LIST_JSON);
      const bool as_backup = !text.empty() && text[0] % 2 == 1;
      fuzz::plant(as_backup ? list + "_bak" : list, text);
      if (!as_backup)
        fuzz::plant(*dir + "/" + std::string(MivoResSource::FILE_LIST_DESC_JSON), R"({"type":"sdk"})");
      check_and_confirm(sdk, version);
      return;
    }
    case kRangeRecord:
    case kDigestFile:
      download(sdk, "a.bin", text, index == kRangeRecord);
      return;
    case kListDigests: {
      const std::shared_ptr<MVHttpMultiModel> model = MVHttpMultiModel::create(sdk, "fuzz_multi_model");
      sdk.use<FileSystem>().writefile("fuzz_list_md5", std::string(text));
      model->save_file_list_md5("fuzz_list_md5", json::decode(text));
      model->load_file_list_md5("fuzz_list_md5");
      const Value decoded = json::decode(text);
      fuzz::serve({{"/files/res/", std::string(text)}});
      // A list that is not one of files is the caller's Error.
      try {
        const MVHttpMultiModel::Creation created = model->create_task(
            decoded.is_list() ? decoded
                              : list({map({{"path", "a.bin"}, {"dest_path", root + "fuzz_downloads"}})}),
            map({{"tag", "fuzz_list_md5"}, {"base_url", kBaseUrl}}),
            map({{"storage_type", "external_other"}}), Callback([](Args) {}));
        if (created.task) created.task->start_download();
      } catch (const Error&) {
      }
      fuzz::world().settle();
      return;
    }
    case kCodePackage:
      config_center().publish(NAMESPACE::BZ_CUSTOM_RES,
                              map({{CodePackageUpdate::RES_KEY, json::decode(text)}}));
      sdk.use<CodePackageInit>().init(map(), Callback([](Args) {}));
      return;
    case kShellStart:
      // The shell configures and starts the SDK itself: it runs in an app of its own, which the next input
      // does not inherit.
      config_center().publish("predownload", json::decode(text));
      device.restart();
      device.sdk().use<PredownloadShell>().vm_init(map({{"game_product_id", "P1"}}), Callback([](Args) {}));
      fuzz::settle(device, fuzz::kReplyTime);
      device.sdk().use<PredownloadShell>().get_res_state();
      device.restart();
      return;
    default: {
      config_center().publish("predownload", json::decode(text));
      sdk.use<ConfigCenter>().get_configs_from_server({"predownload"}, Callback([](Args) {}));
      fuzz::world().settle();
      PredownloadShell& shell = sdk.use<PredownloadShell>();
      shell.merge_webview_options(json::decode(text), json::decode(text)["options"]);
      shell.open_webview(map());
      return;
    }
  }
}

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::optional<fuzz::Case> choice = fuzz::pick(data, size, kCases);
  if (!choice) return 0;
  sandbox::Device& device = fuzz::entered(choice->os);
  run(device, choice->index, choice->text);
  fuzz::settle(device, fuzz::kReplyTime);
  fuzz::stop_serving();
  // Versions and downloads go, so that the storage stays as small as one input makes it.
  const std::string root = device.sdk().use<LocalResStore>().static_get_app_ext_file_dir() + "/";
  std::error_code ignored;
  std::filesystem::remove_all(root + LocalResStore::static_get_res_path(kNamespace, kKey), ignored);
  std::filesystem::remove_all(root + "fuzz_maps", ignored);
  return 0;
}
