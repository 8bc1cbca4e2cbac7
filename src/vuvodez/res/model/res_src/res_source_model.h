// One resource of the resource-publishing service, named by a configuration-centre namespace and a res_key:
// compares the published update with the version in use, downloads a version into its version directory,
// moves it to the game's save path, keeps four records in the local store and tells its listeners.
//
// State listeners get (namespace, res_key, state, state record copy); progress listeners (namespace, res_key,
// progress record).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/res/model/res_type_model.h"

namespace vuvodez {

class MVHttpMultiTask;
class MivoResSource;
class LocalResStore;
class Path;

class MivoResSourceModel final : public MivoResTypeModel,
                                 public std::enable_shared_from_this<MivoResSourceModel> {
 public:
  static constexpr std::string_view MODEL_NAME = "MivoResSourceModel";
  static constexpr std::string_view RES_UPDATE_MULTI_MODEL_NAME = "ResUpdate";
  static constexpr std::string_view RES_PATCH_FIX_MODEL_NAME = "ResUpdatePatchFix";
  static constexpr std::string_view BZ_ORIGIN_TEMP_FILES_DIR = "bz_origin_temp_files";
  static constexpr int DEFAULT_SUBMIT_ALL_COST_MS_PER_SEC = 100;

  // Constructors do nothing; `create` reads the configuration centre and builds the adapter.
  MivoResSourceModel(Sdk& sdk, std::string model_name, std::string name_space, std::string res_key,
                     Value options);
  static std::shared_ptr<MivoResSourceModel> create(Sdk& sdk, std::string model_name, std::string name_space,
                                                    std::string res_key, const Value& options);
  ~MivoResSourceModel() override;

  std::string get_model_name() const override { return model_name_; }
  std::optional<std::string> get_module_log_prefix() const override;
  const std::string& name_space() const { return namespace_; }
  const std::string& res_key() const { return res_key_; }

  void update_config(const Value& config);
  // cb(true, the live update record).
  void check_res_update(Callback cb, const Value& update_info, const Value& using_res_info,
                        const Value& namespace_ext);
  void check_res_update(Callback cb, const Value& update_info) override;
  // cb(state map).
  void check_local_res_state(Callback cb);
  void check_local_res_state(std::string_view res_tag_name, Callback cb) override;
  // A copy; info_flags.pending_file_list adds the pending list.
  Value get_res_state(const Value& info_flags = {}) override;
  void update_using_res_version(const Value& version, const Value& project_name, const Value& res_type);
  void update_using_res_version(const Value& res_version, const Value& ext) override;
  // An absent version removes the whole resource directory.
  void remove_res(const Value& version);
  void remove_res() override;
  std::string current_download_state() const;
  void register_res_state_listener(Callback listener) override;
  void unregister_res_state_listener(Callback listener) override;
  void register_progress_listener(Callback listener) override;
  void unregister_progress_listener(Callback listener) override;
  void update_cached_res_info();
  Value get_res_location() override { return {}; }
  // Never answers.
  void prepare_res_list_for_download(std::string_view res_tag_name, Callback cb) override {}

  // Starts or continues the download of the checked version.
  void start_download() override;
  // cb(true) or cb(false, code, message).
  void pause_download(Callback cb) override;
  // (moved, location).
  std::pair<bool, Value> move_res_to_path(const Value& origin_res_location, const Value& save_base_path,
                                          const Value& save_storage_type, bool update_location);
  std::optional<std::string> _get_target_res_save_full_path(const Value& save_base_path,
                                                            const Value& save_storage_type);
  static std::optional<std::string> static_get_target_res_save_full_path(Sdk& sdk,
                                                                         const Value& save_base_path,
                                                                         const Value& save_storage_type);
  // Whether a save directory of an app-private storage type, which names a folder below that storage's
  // root, climbs out of it instead.
  static bool leaves_storage_root(const Value& save_base_path, const Value& save_storage_type);
  // A move sets the game's copy aside before the new version takes its place. When the app ended between
  // the two, this puts the copy back; beside a version that did arrive, it drops the copy.
  static void restore_set_aside(Sdk& sdk, const Value& save_base_path, const Value& save_storage_type);
  // Whether a move of this resource recorded the save path that `save_base_path` names.
  bool is_recorded_save_path(const Value& save_base_path) const;
  // state_listener(state, state record, extra) or (failed, failure record); progress_listener(progress).
  void download_res_files(const Value& file_path_list, const Value& opts, Callback state_listener,
                          Callback progress_listener);

 private:
  // The answer of the completion step: true, or false with a code and message.
  struct Completion {
    bool ok = true;
    int code = 0;
    std::string message;
  };

  // The versions and folders that a record names, in memory or stored, or that a download is filling, and
  // whether every stored record was read whole: what a torn or lost record named is not known.
  struct NamedFolders {
    std::vector<std::string> versions;
    std::vector<std::string> paths;
    bool whole = true;
    void add(const NamedFolders& more);
    bool names_version(std::string_view version) const;
  };
  NamedFolders named_folders() const;
  // A kill can leave a version folder that no record came to name (a download begun before its record was
  // written) or that none names any more; such folders go, those named before or after the check stay.
  // Nothing goes while any record of the resource could not be read whole. What the records name is kept
  // by the storage guard while the sweep runs.
  // Runs at a model's first check only: a run without kills leaves no such folder, and one made since (a
  // file download of a version that a later check passed by) belongs to something that runs.
  void remove_unnamed_versions(const NamedFolders& named_before);
  // False when a save path among the version folders could not be kept with the records.
  bool remember_save_path(const std::string& target);
  // Whether a save path is, or lies inside, a folder of the resources' root (another resource's, a
  // namespace's, a legacy key's), or lies inside a folder among this resource's version folders.
  bool in_removable_folder(const std::string& target) const;
  // Tells the storage guard where the version in use stands: a complete download of it, at its location.
  void keep_in_use();
  // The name under which this resource tells the storage guard what it keeps, and what its sweep keeps.
  std::string guard_owner(std::string_view role) const;

  void _do_check_local_res_state();
  void _on_update_using_res_info(const Value& record);
  void _reset_downloading_info();
  void _on_notify_res_state_changed(std::string_view state, const Value& state_obj);
  void _on_update_download_progress(int64_t downloading_size, int64_t total_size, const Value& progress_info);
  void _on_download_progress_changed();
  Completion _on_process_res_download_complete();
  void _do_start_download();
  void on_version_state(const Value& state, const Value& state_obj, int64_t total, int64_t count);
  void on_version_progress(const Value& progress, int64_t done, int64_t total, int64_t finished,
                           int64_t count);
  Value base_state_record() const;
  LocalResStore& use_store() const;
  Value base_progress_record() const;

  std::string model_name_;
  std::string namespace_;
  std::string res_key_;
  bool has_checked_local_res_ = false;
  Value using_res_state_info_;
  Value pending_file_list_info_;
  std::vector<Callback> state_listeners_;
  std::vector<Callback> progress_listeners_;
  Value local_res_downloading_info_;
  Value res_update_info_;
  Value current_down_progress_info_;
  Value download_address_list_;
  std::string multi_download_model_name_;
  std::shared_ptr<MVHttpMultiTask> download_task_;
  Value custom_res_save_base_path_;
  std::string custom_res_save_storage_type_;
  Value foreground_notification_enabled_;
  std::unique_ptr<MivoResSource> res_src_instance_;
  Value opts_;
  int64_t submit_all_task_cost_per_sec_ = DEFAULT_SUBMIT_ALL_COST_MS_PER_SEC;
  // A run's callbacks find themselves stale once a later run has begun.
  Generation runs_;
  // The version of the run that waits for its file list, which no record names yet.
  Value fetching_version_;
  // Whether a check has looked for the version folders that a kill left.
  bool swept_ = false;
  std::string model_name_patch_fix_;
};

}  // namespace vuvodez
