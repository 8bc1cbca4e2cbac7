// The records of every namespace resource this device has checked or downloaded, in memory for the process
// and on disk under "vuvodez_res" in the app's external files directory, with the paths of a resource.
//
// The getters hand out the collection's own maps: a change made through one is written at the next save.
// Namespaces, keys and versions that are not plain names (or hold a line break) never become paths.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/changes.h"
#include "vuvodez/core/module.h"
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

class LocalResStore final : public Module {
 public:
  using Module::Module;

  // A plain path segment without "\r" or "\n".
  static bool is_valid_res_name(std::string_view name);
  static bool is_valid_value_name(const Value& name);
  // Whether a path has a ".." segment, set off by "/" or a backslash.
  static bool has_dotdot_segment(std::string_view path);
  // The names of the folders in a listing of one directory ({path, is_dir} entries) that pass
  // `is_valid_res_name`; a listing without folders, or with none told apart from files, gives none.
  static std::vector<std::string> folder_names(const Value& entries);

  std::string static_get_app_ext_file_dir();
  FileStatus static_is_file_exists(std::string_view rela_path);
  // "vuvodez_res/<namespace>/<res_key>/".
  static std::string static_get_res_path(std::string_view name_space, std::string_view res_key);
  std::string static_get_res_storage_rela_path(std::string_view name_space, std::string_view res_key);
  // (created, full path).
  std::pair<bool, std::string> static_ensure_res_path(std::string_view name_space, std::string_view res_key);
  static std::string static_get_namespace_config_path(std::string_view name_space);
  static std::string static_get_namespace_arr_config_path();
  // (resource directory + "config", resource directory).
  static std::pair<std::string, std::string> static_get_using_res_config_path(std::string_view name_space,
                                                                              std::string_view res_key);
  static std::pair<std::string, std::string> static_get_downloading_config_path(std::string_view name_space,
                                                                                std::string_view res_key);
  // None for an absent or unusable argument.
  std::optional<std::string> static_get_res_version_path(const Value& name_space, const Value& res_key,
                                                         const Value& version);
  static std::optional<std::string> static_get_res_version_rela_path(const Value& name_space,
                                                                     const Value& res_key,
                                                                     const Value& version);

  Value static_load_all_local_namespace_res();
  Value static_get_all_local_namespace_res();
  // The resource's record, or nil.
  Value static_get_local_res_state(const Value& name_space, const Value& res_key);
  void static_update_cached_res_info(const Value& name_space, const Value& res_key, const Value& using_info,
                                     const Value& downloading_info, const Value& progress_info);
  void static_update_cached_res_info_by_type(const Value& name_space, const Value& res_key,
                                             std::string_view info_type, const Value& info);
  void static_save_downloading_res_info(const Value& name_space, const Value& res_key,
                                        const Value& downloading_info, const Value& progress_info);

  // Whether every record of the resource, and every list that leads to them, was read whole at the last
  // load: none was torn, missing or unreadable. Only then may what the records leave unnamed be deleted.
  bool records_read_whole(std::string_view name_space, std::string_view res_key) const;
  // Whether a namespace of that name has records here: it is in the collection or was listed at the load.
  bool names_namespace(std::string_view name) const;
  // Whether the list of namespaces was read whole at the last load: a torn one may leave a namespace out.
  bool namespaces_listed_whole() const;
  // Whether a namespace with no records here has the name of a legacy key, whose record its list would
  // replace.
  bool holds_legacy_record(std::string_view name);
  // The save paths that versions were moved to, as added; none when the file that keeps them cannot be read
  // whole.
  std::optional<std::vector<std::string>> save_paths(std::string_view name_space, std::string_view res_key);
  // Adds a save path to them, before a version is moved there; false when it could not be written.
  bool add_save_path(std::string_view name_space, std::string_view res_key, const std::string& path);

  // The name under which a resource tells the storage guard what it keeps, or asks, in `role`.
  static std::string guard_owner(std::string_view name_space, std::string_view res_key,
                                 std::string_view role);
  // Tells the storage guard where the resource's version in use stands: a complete download of it, at its
  // location; while another version downloads, every save path a version was moved to. The load tells it of
  // every resource on record, so that another resource's move or removal keeps it before this one's model
  // runs.
  void keep_in_use(std::string_view name_space, std::string_view res_key, const Value& using_info,
                   const Value& downloading_info);

  void describe(Exports& exports) override;

 private:
  // The record to change, made where missing; nil, after a warning, for an unusable namespace or key.
  Value record_for_save(const Value& name_space, const Value& res_key);
  // Each reads a file written by this store; one that is torn, or stands but cannot be read, is reported, and
  // what is whole of it is used.
  std::optional<std::string> read_list(std::string_view path);
  Value read_record(std::string_view path);
  void report_corrupt(std::string_view path);
  // Reads the records of one resource into the collection, and gives them.
  Value adopt(std::string_view name_space, std::string_view res_key);
  // The records of a resource that the lists do not name, when its own files stand outside a legacy key's
  // folder; else nil.
  Value unlisted(std::string_view name_space, std::string_view res_key);
  void write_lists(std::string_view name_space, std::string_view res_key);
  // Replaces a file of this store whole, unless it holds the text already; false when the write failed.
  bool write_stored(const std::string& path, const std::string& text);
  void write_using(std::string_view name_space, std::string_view res_key, const Value& record);
  void write_downloading(std::string_view name_space, std::string_view res_key, const Value& record);

  Value collection_;
  std::set<std::string, std::less<>> corrupt_;               // The record files found torn at the last load.
  std::set<std::string, std::less<>> read_whole_;            // The record files read whole since the load.
  std::set<std::string, std::less<>> listed_namespaces_;     // The namespaces listed at the last load.
  std::map<std::string, std::string, std::less<>> on_disk_;  // The files as last read or written whole.
  // Each list file with the table it was last built from, as that table then stood.
  std::map<std::string, TableStamp, std::less<>> lists_written_;
  std::optional<std::string> ext_file_dir_;
};

}  // namespace vuvodez
