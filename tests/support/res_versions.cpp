#include "tests/support/res_versions.h"

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/crypto.h"
#include "sandbox/host/disk.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/model_base.h"

namespace vuvodez::test {

std::string md5_hex(std::string_view bytes) { return to_hex(sandbox::md5_digest(bytes)); }

std::string ResVersions::folder(std::string_view version) const {
  return concat(namespace_, "/", res_key_, "/", version);
}

void ResVersions::publish_entry(std::string_view version, const Value& origin) {
  entry_ = map({{"version", version},
                {"baseUrl", "https://cdn.example.com/files/res"},
                {"basePath", "files/res"},
                {"origin", origin},
                {"size", origin["size"]}});
  const Value config = map({{res_key_, entry_}});
  if (!address_list_.is_nil()) config.set("initConf", map({{"addressList", address_list_}}));
  backend_.service<sandbox::ConfigCenterService>().publish(namespace_, config);
}

void ResVersions::publish_origin(std::string_view version, const Files& files, bool with_index_md5) {
  sandbox::DownloadService& downloads = backend_.service<sandbox::DownloadService>();
  const Value index = list();
  int64_t total = 0;
  for (const auto& [from, bytes] : files) {
    downloads.publish(concat("res/", folder(version), "/", from), bytes);
    index.push(map({{"from", from}, {"md5", md5_hex(bytes)}, {"size", int64_t(bytes.size())}}));
    total += static_cast<int64_t>(bytes.size());
  }
  const std::string index_text = json::encode(index).value_or("[]");
  downloads.publish(concat("res/", folder(version), "/index.json"), index_text);
  const Value origin = map({{"folder", folder(version)}, {"indexFile", "index.json"}, {"size", total}});
  if (with_index_md5) origin.set("indexMd5", md5_hex(index_text));
  publish_entry(version, origin);
}

void ResVersions::publish_single(std::string_view version, std::string_view path, std::string_view bytes) {
  backend_.service<sandbox::DownloadService>().publish(concat("res/", folder(version), "/", path),
                                                       std::string(bytes));
  publish_entry(version, map({{"folder", folder(version)},
                              {"file", path},
                              {"file_md5", md5_hex(bytes)},
                              {"size", int64_t(bytes.size())}}));
}

void ResVersions::publish_raw_index(std::string_view version, std::string_view index_text) {
  backend_.service<sandbox::DownloadService>().publish(concat("res/", folder(version), "/index.json"),
                                                       std::string(index_text));
  publish_entry(version, map({{"folder", folder(version)}, {"indexFile", "index.json"}, {"size", 10}}));
}

std::string kept_folder_beside_internal_root(Sdk& sdk) {
  const std::string root =
      MivoResModelBase::static_get_storage_path_by_type(sdk, "internal_app_private").value_or("");
  const std::string outside = concat(root.substr(0, root.rfind('/')), "/outside_maps");
  if (!contains_text(outside, "vuvodez-") || !sandbox::disk::write(outside + "/kept.txt", "kept")) return {};
  return outside;
}

}  // namespace vuvodez::test
