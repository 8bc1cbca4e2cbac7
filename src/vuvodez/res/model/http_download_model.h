// Owns single-file download tasks, their configuration, resume records and the MD5 cache of finished files.
// One model per name (see ResModelFactory); tasks of one destination are shared.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text_keys.h"
#include "vuvodez/core/value.h"
#include "vuvodez/res/model/http_download_task.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/res/model/model_base.h"

namespace vuvodez {

class MivoHttpDownloadModel : public MivoResModelBase,
                              public std::enable_shared_from_this<MivoHttpDownloadModel> {
 public:
  // Without a task, the code and the message say why.
  struct Creation {
    std::shared_ptr<MivoHttpDownloadTask> task;
    int code = 0;
    std::string message;
  };
  // A task id with its destination record, or a failure.
  struct TaskId {
    std::string task_id;
    Value file_dest_info;  // {dest_file_path, dest_file_dir, name}; nil on failure.
    int code = 0;
    std::string message;
  };
  struct CheckedFile {
    std::string check_state;  // A DOWNLOAD_CHECK_STATE value; empty on failure.
    Value state_info;
    std::string task_id;
    int code = 0;
    std::string message;
  };

  // Constructors do nothing; `create` reads the configuration centre and pushes the host's limits.
  MivoHttpDownloadModel(Sdk& sdk, std::string model_name);
  MivoHttpDownloadModel(const MivoHttpDownloadModel&) = delete;
  static std::shared_ptr<MivoHttpDownloadModel> create(Sdk& sdk, std::string model_name);

  std::string get_model_name() const override { return model_name_; }
  std::optional<std::string> get_module_log_prefix() const override { return "MivoHttpDownloadModel"; }
  std::optional<int> get_log_output_level() const override;
  // The live configuration, not a copy.
  const Value& get_global_config() const { return global_config_; }

  // `file_ext`: {name, dest_path, storage_type, md5, size, tag, backup_urls, ...}; state_listener(state,
  // record), progress_listener(progress record).
  Creation create_task(std::string_view url, const Value& file_ext, const Value& opts,
                       Callback state_listener, Callback progress_listener = {});
  // With an owner, the task tells it instead of the listeners (see HttpFileTask::Owner). What `found` holds
  // stands for the init params' fields of the same meaning.
  Creation create_task_with_init_params(std::string_view url, const Value& file_ext, const Value& opts,
                                        Callback state_listener, Callback progress_listener,
                                        const Value& init_check_params, HttpFileTask::Link link = {},
                                        std::shared_ptr<const HttpFileTask::Found> found = {});
  CheckedFile check_file_state(std::string_view url, const Value& file_ext, const Value& opts,
                               const Value& init_check_params);
  // What check_file_state finds, into `checked` and, when asked, `task_id`; false for a refused file.
  // `local`, when given, stands for the init params' local-info record.
  bool check_file(std::string_view url, const Value& file_ext, const Value& opts,
                  const Value& init_check_params, HttpFileTask::Checked& checked,
                  std::string* task_id = nullptr, const HttpFileTask::LocalInfo* local = nullptr);
  // The check state alone, as check_file_state finds it without init params; empty for a refused file.
  std::string check_file_state_only(const FileUrl& url, const Value& file_ext, const Value& opts);
  Value get_task_init_params(std::string_view url, const Value& file_ext, const Value& opts);
  // The fields of the init params that a list reads, into `out`, without their records; false for a refused
  // destination.
  bool list_file_paths(std::string_view url, const Value& file_ext, const Value& opts,
                       HttpFileTask::Paths& out);
  // What check_file finds of a list's file from those fields and what its batch queries found.
  HttpFileTask::Checked check_listed_file(std::string_view url, const Value& file_ext,
                                          const HttpFileTask::Paths& paths,
                                          const HttpFileTask::LocalInfo& local);
  Creation query_runtime_task_with_tag(std::string_view tag);
  Creation query_runtime_task(std::string_view url, const Value& dest_path, const Value& name,
                              const Value& storage_type);
  void update_download_config(const Value& config);
  // Room for this many more tasks, made before a list creates one for each of its files.
  void reserve_tasks(size_t count);
  void stop_download(std::string_view tag, Callback cb);
  void remove_download(std::string_view url, const Value& path, const Value& name, const Value& storage_type,
                       Callback cb);
  void remove_download_by_tag(std::string_view tag, Callback cb);
  // The state record, or nil when the destination is refused.
  Value get_download_state(std::string_view url, const Value& path, const Value& name,
                           const Value& storage_type);
  // The state record, or (nil, code, message).
  Values get_download_state_by_tag(std::string_view tag);

  // Class-level: the multi-file task calls these for every file of its list.
  static TaskId static_get_task_id(Sdk& sdk, std::string_view url, const Value& file_ext, const Value& opts);
  static TaskId find_task_id(Sdk& sdk, std::string_view url, const Value& dest_path, const Value& name,
                             const Value& storage_type);
  static Value get_file_dest_info(Sdk& sdk, std::string_view url, const Value& file_ext, const Value& opts);
  static Value static_get_global_download_config(Sdk& sdk);

  // What the tasks ask of their model.
  std::pair<std::string, std::string> _get_download_temp_file_path(std::string_view dest_file_dir,
                                                                   std::string_view name) const;
  Value _get_file_range_info_by_id(std::string_view task_id);
  void _update_file_range_info(std::string_view task_id, const Value& record);
  // The same, for an id held as a text: a record stored under it shares that text.
  void update_range_info_under(const Value& task_id, const Value& record);
  // The same digest as a text value, nil when there is none: what the checks compare without a copy.
  Value complete_file_md5_cached(std::string_view task_id, std::string_view dest_path);
  std::optional<std::string> _get_complete_file_md5_cache(std::string_view task_id,
                                                          std::string_view dest_path);
  void _update_complete_file_md5(std::string_view task_id, std::string_view dest_path, std::string_view md5);
  void _mark_file_incomplete(std::string_view task_id, std::string_view dest_path);
  // Whether the digests of finished files may be taken from their cache: the configuration's
  // use_cache_complete_file_md5, unless it is the boolean false.
  bool uses_digest_cache();

  // While it lives, the two switches that decide whether a check may take a finished file's digest from the
  // cache (the configuration's, and the host's MAKE_DIRS once it is on) are read at their first use and kept:
  // no step of a check can change them, and a list would ask them once for each of its files.
  class CheckLoop {
   public:
    explicit CheckLoop(MivoHttpDownloadModel& model) : model_(model) { ++model_.check_loops_; }
    ~CheckLoop() {
      if (--model_.check_loops_ == 0) model_.loop_switches_ = {};
    }
    CheckLoop(const CheckLoop&) = delete;
    CheckLoop& operator=(const CheckLoop&) = delete;

   private:
    MivoHttpDownloadModel& model_;
  };

 private:
  // Where a file goes, worked out once; `record` makes the destination record of it. Worked out again into
  // the same Destination, its texts keep their room, so a check of many files allocates none of them.
  struct Destination {
    std::string task_id;  // Empty when the name or folder is refused.
    std::string name;
    std::string folder;  // Relative to the root, as given or defaulted.
    std::string dir, path;
    std::string ios_path;  // Empty but on iOS with a root.
    // The task id as the host made it, and `dir` as a text once asked for, until the folder changes: the
    // files of a list share one.
    Value id_text, dir_text;
    // The storage root, which StorageRoots keeps; none for an external folder.
    const std::string* root = nullptr;
    // The folder as given and the root that `folder` and `dir` were last made of: the items of a list mostly
    // share one, which is then checked and joined once.
    std::optional<std::string> given_folder, given_root;
    Value record(std::string_view url) const;
    // The same with the texts that a caller holds already: the name as given, the path relative to the
    // root, the root and the path.
    Value record(std::string_view url, const Value& name_text, const Value& rela_text, const Value& root_text,
                 const Value& path_text) const;
  };
  struct Registered {
    std::shared_ptr<MivoHttpDownloadTask> task;
    std::string task_id;  // Empty when the tag is the id, as for every file of a list.
    Value url;            // A text, the task's own.
    Value name, path, storage_type;
  };
  struct Bucket {
    std::string file;
    Value digests;
  };

  // Refuses a name that is not a plain name, a folder that leaves its storage root, and a storage type that
  // names no storage: false, with an empty task id.
  static bool destination(Sdk& sdk, const FileUrl& url, const Value& folder, const Value& name,
                          const Value& storage_type, Destination& out);
  static Destination destination(Sdk& sdk, std::string_view url, const Value& folder, const Value& name,
                                 const Value& storage_type);
  // Works out the destination of a file into `found` and runs the initial check on its paths, without a
  // destination record; false for a refused destination.
  // Runs work(destination) in the kept Destination, or in one of its own for a call made from within another.
  template <class Work>
  auto in_kept_destination(Work&& work);
  // The root as a text value, made once for each root.
  const Value& root_text(const std::string& root);
  // The texts of init params for the destination worked out into `found`, and its root's; false for a refused
  // destination.
  bool init_paths(std::string_view url, const Value& file_ext, const Value& opts, Destination& found,
                  HttpFileTask::Paths& out, Value& root);
  bool checked_destination(const FileUrl& url, const Value& file_ext, const Value& opts,
                           const Value& init_check_params, Destination& found, HttpFileTask::Checked& checked,
                           const HttpFileTask::LocalInfo* local = nullptr);
  // The task downloading into that destination, a refusal, or nothing.
  std::variant<std::shared_ptr<MivoHttpDownloadTask>, Creation, std::monostate> running_task(
      const std::string& task_id, const std::string& tag, std::string_view url);
  // An unregistered task whose initial check reads the disk; none for a refused destination.
  std::shared_ptr<MivoHttpDownloadTask> offline_task(std::string_view url, const Value& path,
                                                     const Value& name, const Value& storage_type);
  // The same for a destination already worked out.
  std::shared_ptr<MivoHttpDownloadTask> offline_task(std::string_view url, const Value& path,
                                                     const Value& name, const Value& storage_type,
                                                     const TaskId& id);
  std::shared_ptr<MivoHttpDownloadTask> registered_task(std::string_view tag) const;
  // The tag last bound to the id while its record is still that id's; a tag given again to another
  // destination leaves the id unbound.
  std::optional<std::string_view> bound_tag(std::string_view task_id) const;
  void push_host_limits();
  void load_range_infos();
  Bucket& bucket_of(std::string_view task_id, std::string_view path);
  void write_bucket(const Bucket& bucket);

  std::string model_name_;
  Value global_config_;
  TextKeyMap<Registered> registry_;  // By tag; a list's files share their tasks' id texts.
  // The tag each id was last registered under; empty where the tag is the id, as for every file of a list.
  TextKeyMap<std::string> id_tags_;
  Value range_infos_;
  double last_range_save_ = 0;
  // Where the quick check of a list and the init params work out each file, so that its texts keep their
  // room.
  Destination checked_file_;
  bool checking_file_ = false;
  Value root_text_;
  std::string joined_text_;                             // Where the init params join their texts.
  std::map<std::string, Bucket, std::less<>> buckets_;  // Never erased, so a bucket stays where it is.
  std::string bucket_key_;  // Reused by every look-up, so that it allocates nothing.
  // The buckets of the folder looked up last, by the first character of the id: the files of a list lie
  // mostly in one folder.
  std::string last_bucket_folder_;
  std::array<Bucket*, 256> last_folder_buckets_{};
  double last_bucket_write_ = 0;
  // The switches as a CheckLoop keeps them, read at their first use inside it.
  struct LoopSwitches {
    std::optional<bool> digest_cache;
    bool host_digests = false;
  };
  int check_loops_ = 0;
  LoopSwitches loop_switches_;
};

// The name its first callers know it by.
using HttpResModel = MivoHttpDownloadModel;

}  // namespace vuvodez
