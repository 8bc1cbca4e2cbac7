// A device that streams with the public cloud and downloads the real game from a file list on the backend.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/backend/download_service.h"
#include "sandbox/crypto.h"
#include "sandbox/host/disk.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {

inline std::string md5_hex(std::string_view bytes) { return to_hex(md5_digest(bytes)); }

struct GameFile {
  std::string name;
  std::string bytes;
};

class CloudDownloadFixture : public Fixture {
 public:
  static constexpr std::string_view kBase = "https://res.cloud.example.com/files/game/";

  explicit CloudDownloadFixture(Os os) : Fixture(os) {}

  // Packages the cloud vendor with a download folder and lets the server config name the file list's base.
  void package(const Value& extra_meta = map()) {
    Value meta =
        map({{"game_product_id", "demo"}, {"cloud_game_id", 7}, {"game_res_save_path", "cloud_res"}});
    meta.update(extra_meta);
    package_cloud_vendor(*this, meta);
    backend().service<CloudService>().config_reply.set("resourceDownloadUrl", std::string(kBase));
  }

  // The file list and its files, under the base URL.
  Value publish_game(const std::vector<GameFile>& files) {
    const Value list = vuvodez::list();
    for (const GameFile& file : files) {
      list.push(map({{"file", file.name},
                     {"size", static_cast<int64_t>(file.bytes.size())},
                     {"md5", md5_hex(file.bytes)}}));
      backend().service<DownloadService>().publish("game/" + file.name, file.bytes);
    }
    publish_list(list);
    return list;
  }
  void publish_list(const Value& list) {
    backend().service<DownloadService>().publish("game/game_resource_files.json", *json::encode(list));
  }

  // The download folder; a test that writes before the folder is known fails instead of writing elsewhere.
  std::string folder() {
    const std::optional<std::string> folder = use<DownloadUtils>().download_folder();
    if (!folder) throw std::logic_error("the download folder is not set up yet");
    return *folder;
  }
  // The local file of a path inside the download folder.
  std::filesystem::path local(const std::string& name) { return disk::local_path(os(), folder() + name); }
  std::optional<std::string> read(const std::string& name) {
    std::ifstream in(local(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(local(name).parent_path());
    std::ofstream(local(name), std::ios::binary) << bytes;
  }
  size_t fetches(const std::string& name) { return backend().requests("/files/game/" + name).size(); }
};

class CloudDownloadTest : public ::testing::WithParamInterface<Os>, public CloudDownloadFixture {
 public:
  CloudDownloadTest() : CloudDownloadFixture(GetParam()) {}
};

template <Os kOs>
class CloudDownloadTestOn : public CloudDownloadFixture {
 public:
  CloudDownloadTestOn() : CloudDownloadFixture(kOs) {}
};

}  // namespace vuvodez::test
