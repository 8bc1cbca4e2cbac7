// The source of one resource of the resource-publishing service: turns its configuration-centre entry into
// update information, fetches the file list of a version into the version directory, works out which files
// are still to download (reusing what an earlier version left), and names and removes version directories.
//
// Every list, from the service, the game or the disk, must name destinations inside the version directory;
// a list that does not is refused as "file list invalid".
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/waiters.h"
#include "vuvodez/res/model/res_type_model.h"

namespace vuvodez {

// What the cloud sources implement with arguments of their own.
class ResSourceAdapter {
 public:
  virtual ~ResSourceAdapter() = default;
  virtual void check_update_file_list(const Value& last_downloading_info, const Value& address_list,
                                      const Value& update_info, Callback file_list_cb);
  virtual void check_res_update(Callback cb, const Value& server_update_info);
  virtual void mark_update_res_invalid(const Value& name_space, const Value& res_key, const Value& version,
                                       const Value& ext);
};

// The update information of a published entry: {update_body, version, file_list_type, total_size}. A patch
// with a size wins over an origin with one.
Value parse_res_update(const Value& entry);

class MivoResSource final : public ResSourceAdapter {
 public:
  static constexpr std::string_view FILE_NAME_LIST_JSON = "mivo_bz_resource_file_list.json";
  static constexpr std::string_view FILE_LIST_DESC_JSON = "mivo_bz_resource_file_list_desc.json";
  static constexpr int FILE_LIST_MAX_RETRY_TIME = 3;

  MivoResSource(Sdk& sdk, std::string model_name, std::string name_space, std::string res_key,
                const Value& opts);

  void update_config(const Value& config);
  // cb(true, update info); it never fails.
  void check_res_update(Callback cb, const Value& server_update_info) override;
  // cb(true, {file_list, file_ext: {total_size, base_url}}, downloading_size, total_size, finish_count,
  // total_count) or cb(false, code, message).
  void check_update_file_list(const Value& last_downloading_info, const Value& address_list,
                              const Value& update_info, Callback file_list_cb) override;
  // cb(true, origin list) or cb(false, code, message); answered from the cache for the cached version.
  void get_origin_file_list_info(const Value& update_version, const Value& update_info,
                                 const Value& address_list, Callback cb);
  // cb(true, list, previous list or nil, {folder, is_single_file_mode}) or cb(false, code, message).
  void load_origin_bz_file_list(const Value& update_info, const Value& address_list, Callback cb);
  // Drops the version's list file, so that its next fetch downloads the list again.
  void mark_update_res_invalid(const Value& name_space, const Value& res_key, const Value& version,
                               const Value& ext) override;
  static void static_mark_update_res_invalid(Sdk& sdk, const Value& name_space, const Value& res_key,
                                             const Value& version, const Value& ext);
  // Removes a version directory, or the resource directory for an absent version. A version that is not a
  // plain name removes nothing.
  static bool static_remove_downloading_version(Sdk& sdk, const Value& name_space, const Value& res_key,
                                                const Value& version, const Value& ext);
  // The same below the download root of the current options.
  bool remove_version(const Value& version) const;
  // cb(names) of the folders directly in the resource directory that can be version names. A host that
  // cannot list the directory, or tell folders from files, answers none.
  void list_version_folders(std::function<void(std::vector<std::string>)> cb) const;

  // None for a version that cannot be a directory name.
  std::optional<std::string> get_res_version_path(const Value& version) const;
  std::string get_res_path() const;
  static std::optional<std::string> static_get_res_version_path(Sdk& sdk, const Value& name_space,
                                                                const Value& res_key, const Value& version,
                                                                const Value& ext);
  static std::string static_get_res_path(Sdk& sdk, const Value& name_space, const Value& res_key,
                                         const Value& ext);
  bool is_res_exists(const Value& res_location) const;
  void write_to_res_version_file(const Value& version, std::string_view content_str,
                                 std::string_view file_name);
  static void static_write_to_res_version_file(Sdk& sdk, const Value& name_space, const Value& res_key,
                                               const Value& version, std::string_view content_str,
                                               std::string_view file_name, const Value& ext);
  // (list, description), or none.
  static std::optional<std::pair<Value, Value>> _load_local_file_list_content(
      Sdk& sdk, const Value& name_space, const Value& res_key, const Value& version, const Value& ext);
  // cb(pending entries, downloading_size, total_size, finish_count, total_count): what a list still needs
  // against the version directory and the download that came before.
  void _process_pending_download_file_list(const Value& index_file_list, const Value& bak_old_file_list,
                                           const Value& update_info, const Value& last_downloading_info,
                                           bool is_custom_file_list, const Value& custom_file_desc,
                                           Callback cb);
  // {file_list} of download items; no file_list for no entries.
  Value _to_model_download_list_format(const Value& version, const Value& pending_file_list,
                                       std::string_view folder, std::string_view base_path) const;

 private:
  // The backup list in a version directory while the files there have not been compared with the list that
  // replaced it; none when there is none that reads whole.
  static std::optional<Value> uncompared_backup_list(Sdk& sdk, const std::string& dir);
  void _load_bz_file_list_with_type(const Value& update_info, std::string_view type,
                                    const Value& address_list, Callback cb);
  void _load_index_file_content(const std::string& index_file_url, const Value& index_file_md5,
                                const Value& target_version, Callback file_list_cb);
  void fetch_index(const Value& index_file_md5, const Value& target_version, Callback file_list_cb,
                   const std::string& url);
  void load_with_retries(const std::vector<std::string>& urls, size_t attempt, const Value& md5,
                         const Value& version, Callback cb);
  void from_game(const Value& update_info, const Value& last, const Value& address_list, Callback cb);
  void new_version(const Value& list, const Value& update_info, const Value& last, int64_t total_size,
                   Callback cb);
  // An unfinished last version other than the update's is given up: its folder goes, with the partial
  // downloads in it. A complete one stays, as it may be in use.
  void give_up_unfinished(const Value& last, const Value& update_version);
  // After a removal of changed files that failed: the backup list becomes `list` with the digest of every
  // file still on disk unknown. False, and nothing written, when none stayed.
  bool keep_unremoved(const Value& list, const std::string& dir, const Value& deletions);
  void same_version(const Value& list, const Value& previous, const Value& update_info, int64_t total_size,
                    Callback cb);
  void finish(const Value& update_info, const Value& folder, Callback cb, Args counts);
  std::string download_root() const;
  static std::string download_root(Sdk& sdk, const Value& ext);

  Sdk& sdk_;
  std::string model_name_;
  std::string namespace_;
  std::string res_key_;
  Value opts_;
  Value bz_origin_list_cache_info_;
  // Fetches of one list file join the first.
  std::map<std::string, Waiters, std::less<>> list_fetches_;
};

// The tables of `mivo_res_source` and its operations that need no instance.
void describe_mivo_res_source(Sdk& sdk, Exports& exports);

// An empty resource model: it answers nothing.
class MivoResSysModel final : public MivoResTypeModel {
 public:
  static constexpr std::string_view IOS_CLOUD_GAME_RES = "IOS_CLOUD_GAME_RES";

  explicit MivoResSysModel(Sdk& sdk);
  std::string get_model_name() const override { return "MivoResSysModel"; }
  void check_res_update(Callback, const Value&) override {}
  void prepare_res_list_for_download(std::string_view, Callback) override {}
  void check_local_res_state(std::string_view, Callback) override {}
  Value get_res_location() override { return {}; }
  void register_res_state_listener(Callback) override {}
  void remove_res() override {}
  void start_download() override {}
};

}  // namespace vuvodez
