// `asset_download_default`: fetches the game's resource files while the game streams, from the file list
// "game_resource_files.json" at the resource base URL. It drops local files whose md5 changed since the last
// list, maps list names to local names through the package's peel configuration, counts what is already on
// disk through the host's batch check, and downloads the rest with a fixed number of parallel jobs.
//
// Every name of a list must stay inside the download folder: a new list with one that does not is refused
// as "cfg file invalid", and such an entry of an old list is skipped. An old list that does not read whole
// drops nothing and is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class AssetDownloadDefault final : public Module {
 public:
  static constexpr std::string_view kOldFileList = "_cloud_game_files.json";
  static constexpr std::string_view kOldListPrefix = "assets/pkg/";
  static constexpr std::string_view kPeelConfig = "zuvoze/mivo_pack_config.json";
  static constexpr size_t kBatchSize = 7000;

  using Module::Module;

  void init();
  // ok_cb(file map: list name -> entry, total size) or fail_cb(code or text, message).
  void get_file_list(Callback ok_cb, Callback fail_cb);
  // cb(bytes of the listed files already complete on disk); those files leave `items`.
  void get_downloading_size(const Value& items, Callback cb);
  // ok_cb() once every file is there, or fail_cb(code, message) once after the last running file ended.
  void download_assets(const Value& need_down_files, double total_size, double cur_down_size, Callback ok_cb,
                       Callback fail_cb);
  // listener(downloaded bytes, total bytes).
  void register_download_progress_changed(Callback listener) { progress_listener_ = std::move(listener); }
  Value get_current_download_url() const { return download_url_ ? Value(*download_url_) : Value(); }
  void update_free_download_url(const Value& url);

  // The local name of a list name, or none when it would leave the download folder.
  std::optional<std::string> local_name(std::string_view list_name);

  void describe(Exports& exports) override;

 private:
  struct Run;

  void set_download_url(std::string_view url);
  void parse_file_list(Callback ok_cb, Callback fail_cb);
  // The file map and total, or none for a list that is missing, invalid, empty or leaves the folder.
  std::optional<std::pair<Value, double>> read_file_list();
  void remove_changed_files(const Value& file_map);
  const std::vector<std::pair<std::string, std::string>>& peel_map();
  std::string folder() const;
  void run_job(const std::shared_ptr<Run>& run);
  void end_job(const std::shared_ptr<Run>& run);

  std::optional<std::string> download_url_;
  std::optional<std::string> free_url_;
  std::optional<std::vector<std::pair<std::string, std::string>>> peel_;
  Callback progress_listener_;
};

}  // namespace vuvodez
