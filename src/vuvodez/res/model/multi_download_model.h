// Owns multi-file download tasks, their configuration and the MD5 history of their lists.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/value.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/multi_download_task.h"

namespace vuvodez {

class MivoHttpDownloadModel;

class MVHttpMultiModel : public MivoResModelBase, public std::enable_shared_from_this<MVHttpMultiModel> {
 public:
  struct Creation {
    std::shared_ptr<MVHttpMultiTask> task;
    int code = 0;
    std::string message;
  };

  // Constructors do nothing; `create` takes the shared single-file model and reads the configuration centre
  // once. Nothing reaches the host before the first configuration update.
  MVHttpMultiModel(Sdk& sdk, std::string model_name);
  static std::shared_ptr<MVHttpMultiModel> create(Sdk& sdk, std::string model_name);

  std::string get_model_name() const override { return model_name_; }
  std::optional<std::string> get_module_log_prefix() const override { return "MVHttpMultiModel"; }
  std::optional<int> get_log_output_level() const override;
  const Value& get_global_config() const { return global_config_; }

  // file_list: items {path, dest_path, size, md5, name}; file_ext: {tag, base_url, backup_urls, total_size}.
  // The task is not started. state_listener(state, record), progress_listener(progress record).
  Creation create_task(const Value& file_list, const Value& file_ext, const Value& opts,
                       Callback state_listener, Callback progress_listener = {});
  Creation query_runtime_task_with_tag(std::string_view tag);
  Creation query_runtime_task(std::string_view task_id);
  void update_download_config(const Value& config);
  void stop_download(std::string_view tag, Callback cb);
  void remove_download_by_tag(std::string_view tag, Callback cb);
  // The task's state record, or (nil, code, message).
  Values get_download_state_by_tag(std::string_view tag);
  void save_file_list_md5(std::string_view tag, const Value& task_id_md5_map);
  Value load_file_list_md5(std::string_view tag);

 private:
  // The cache file of a tag, which the game gives: none, with a warning, unless it names one plain file.
  std::optional<std::string> md5_cache_file_name(std::string_view tag) const;
  std::string model_name_;
  Value global_config_;
  Value download_server_config_;
  std::string cache_md5_file_name_;
  MivoHttpDownloadModel* single_model_ = nullptr;
  std::map<std::string, std::shared_ptr<MVHttpMultiTask>, std::less<>> tasks_;
  std::map<std::string, std::string, std::less<>> tag_task_ids_;
};

}  // namespace vuvodez
