#include "sandbox/backend/resource_publisher.h"

#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

std::string md5_hex(std::string_view bytes) { return to_hex(md5_digest(bytes)); }

}  // namespace

std::string ResourcePublisher::folder(std::string_view version) const {
  return concat(namespace_, "/", res_key_, "/", version);
}

void ResourcePublisher::publish_entry(std::string_view version, const Value& origin) {
  entry_ = map({{"version", version},
                {"baseUrl", "https://cdn.example.com/files/res"},
                {"basePath", "files/res"},
                {"origin", origin},
                {"size", origin["size"]}});
  const Value config = map({{res_key_, entry_}});
  if (!address_list_.is_nil()) config.set("initConf", map({{"addressList", address_list_}}));
  backend_.service<ConfigCenterService>().publish(namespace_, config);
}

void ResourcePublisher::publish_origin(std::string_view version, const Files& files, bool with_index_md5) {
  DownloadService& downloads = backend_.service<DownloadService>();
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

void ResourcePublisher::publish_single(std::string_view version, std::string_view path,
                                       std::string_view bytes) {
  backend_.service<DownloadService>().publish(concat("res/", folder(version), "/", path), std::string(bytes));
  publish_entry(version, map({{"folder", folder(version)},
                              {"file", path},
                              {"file_md5", md5_hex(bytes)},
                              {"size", int64_t(bytes.size())}}));
}

void ResourcePublisher::publish_raw_index(std::string_view version, std::string_view index_text) {
  backend_.service<DownloadService>().publish(concat("res/", folder(version), "/index.json"),
                                              std::string(index_text));
  publish_entry(version, map({{"folder", folder(version)}, {"indexFile", "index.json"}, {"size", 10}}));
}

}  // namespace vuvodez::sandbox
