// `download_utils`: the lowest layer of cloud-play downloads on the device: one file over HTTP into the cloud
// download folder, the file list's configuration files, the pause flag, and the stored resource state.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace CLOUD_RES_STATE {
inline constexpr std::string_view FINISH = "finish";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view UPDATING = "updating";
inline constexpr std::string_view DISABLE = "disable";
}  // namespace CLOUD_RES_STATE

namespace CLOUD_STATE_KEY {
inline constexpr std::string_view STATE = "state";
inline constexpr std::string_view VERSION_NAME = "ver_name";
}  // namespace CLOUD_STATE_KEY

// The states and the record's keys as the modules of the download chain offer them, {FINISH = "finish", ...}
// and {STATE = "state", VERSION_NAME = "ver_name"}.
Value cloud_res_states_table();
Value cloud_state_keys_table();

class DownloadUtils final : public Module {
 public:
  static constexpr std::string_view RES_FILE_LIST = "game_resource_files.json";
  static constexpr std::string_view kFinishFlag = "__finish_down_asset_.flg";
  // The message with which a file named outside the download folder fails, as `PARAMETER_INVALID`.
  static constexpr std::string_view kLeavesFolder = "the file leaves the download folder";
  // The storage guard's name for the cloud downloads, which keep the file list in use and its backup.
  static constexpr std::string_view kStorageOwner = "cloud downloads";

  using Module::Module;

  void init(std::string_view download_folder);
  std::optional<std::string> download_folder() const { return download_folder_; }
  // ok_cb(file) or fail_cb(code, message) after the last of four attempts.
  void down_file(const Value& url, const Value& file, Callback ok_cb, Callback fail_cb,
                 const Value& file_size = {}, const Value& file_md5 = {}, Callback on_download_progress = {});
  // ok_cb(base URL, file name) or fail_cb(text).
  void down_file_by_urls(const Value& urls, Callback ok_cb, Callback fail_cb);
  // Up to and including the last "/", and the rest.
  static std::pair<std::string, std::string> split_url(std::string_view full_url);
  static std::string get_parent_folder(std::string_view path);
  // Whether the file exists and has exactly that size.
  bool check_file_valid(std::string_view path, const Value& file_size);
  // Names relative to the download folder; one that would leave it reads, writes and downloads nothing.
  // True when the file can be read; false without a folder.
  bool is_file_exist(std::string_view file);
  std::optional<std::string> read_file_content(std::string_view file);
  void create_empty_file(std::string_view file);
  // The decoded JSON value and the raw text; nothing for a missing, empty or invalid file.
  Values get_file_content(std::string_view file_path);
  void set_donwload_pause(bool is_pause);
  bool is_download_paused() const { return paused_; }
  void register_download_pause_listener(Callback listener) { pause_listener_ = std::move(listener); }
  void register_download_speed_changed(Callback listener) { speed_listener_ = std::move(listener); }
  // Stores {state "finish", ver_name}: the local game may start.
  void set_finish_down_assets();
  void set_not_finish_down_assets();
  // The start-up state of the file-list road, stored and remembered. While the store cannot be read it is
  // "downloading", nothing is stored, and the list is backed up and cleared so that a fresh one is fetched.
  void check_assets_down_state(Callback cb);
  Value current_assets_down_state() const { return table_or_empty(last_state_); }
  void check_pkg_install_state(Callback cb);
  // The on-demand-resource road: "finish" when every configured tag is there, or when all were downloaded
  // once before; else "downloading". Stores nothing; answers when the host has answered.
  void check_assets_down_state_odr(Callback cb);
  void save_odr_download_finish();
  bool check_odr_download_finish();
  // The file list read whole is the one in use: it stays until this layer removes it.
  void keep_game_res_config_file();
  void remove_game_res_config_files();
  Value check_game_res_config_files();
  void backup_clear_game_res_config_files();
  static std::string get_backup_file_name(std::string_view file_name) {
    return std::string(file_name) + ".bak";
  }
  std::string get_os();

  void describe(Exports& exports) override;

 private:
  struct Download;

  Value state_record(std::string_view state);
  // The full path of a name relative to the download folder, or none (logged) when it would leave it.
  std::optional<std::string> inside(std::string_view file);
  void attempt_when_unpaused(const std::shared_ptr<Download>& job);
  void attempt(const std::shared_ptr<Download>& job);
  void attempt_windows(const std::shared_ptr<Download>& job);
  void on_transfer_end(const std::shared_ptr<Download>& job, const Value& response);
  void on_attempt_failed(const std::shared_ptr<Download>& job, const Value& code, const Value& message);
  // The code and message of a temporary file that may not replace the destination; none when it may.
  std::optional<std::pair<int, std::string>> check_finished_file(const Download& job);
  void on_progress(Download& job, Args values);
  void measure_speed(const std::string& path, int64_t received, int64_t total);
  void try_urls(const Value& urls, size_t index, Callback ok_cb, Callback fail_cb);

  std::optional<std::string> download_folder_;
  std::optional<std::string> finish_flg_folder_;
  bool paused_ = false;
  Callback pause_listener_;
  Callback speed_listener_;
  Value last_state_;
  // The speed meter, shared by every running download.
  std::map<std::string, int64_t> received_;
  std::set<std::string> completed_;
  int64_t measured_bytes_ = 0;
  int64_t measured_at_ = 0;
  int64_t speed_ = 0;
  LazyKeyStore res_state_{sdk(), "CLOUD_GAME_RES_STATE_INFO", {.is_json = true, .permanent = false}};
  LazyKeyStore odr_state_{sdk(), "CLOUD_GAME_ODR_DOWNLOAD_STATE", {.is_json = true, .permanent = false}};
  SPKeyStore remote_url_{sdk(), "com.mivo.cloud_config", "remote_url"};
};

}  // namespace vuvodez
