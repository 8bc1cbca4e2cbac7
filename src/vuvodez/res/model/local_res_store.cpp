#include "vuvodez/res/model/local_res_store.h"

#include <algorithm>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/download_tables.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/version_compare.h"

namespace vuvodez {

namespace {

constexpr std::string_view kRoot = "vuvodez_res/";
constexpr std::string_view kTag = "mivo_res_type_model";
constexpr std::string_view kSavePaths = "save_paths";
// Who tells the storage guard that the list of namespaces could not be read whole.
constexpr std::string_view kNamespaceListOwner = "res namespace list";
namespace INFO = INFO_TYPE_KEY;

// Splits at "\n", dropping empty pieces; a name listed twice counts once.
std::vector<std::string> lines_of(const std::optional<std::string>& text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  size_t start = 0;
  while (start <= text->size()) {
    const size_t end = std::min(text->find('\n', start), text->size());
    std::string line = text->substr(start, end - start);
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end())
      lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

Value object_of(const std::optional<std::string>& text) {
  if (!text) return {};
  const Value decoded = json::decode(*text);
  return decoded.is_map() || (decoded.is_table() && decoded.empty()) ? decoded : Value();
}

// A list is written whole, each name with its line break: one without the last break was cut short.
bool is_whole_list(const std::optional<std::string>& text) { return !text || text->ends_with('\n'); }

// The fields by which a record names folders: a version is a text or a number, a location a text. One of
// another kind tells no folder, though the record around it decodes.
bool names_folders_plainly(const Value& record) {
  if (record.is_table() && record.empty()) return true;
  if (!record.is_map()) return false;
  const Value version = record["version"], location = record["res_location"];
  return (version.is_nil() || version.is_text() || version.is_number()) &&
         (location.is_nil() || location.is_text());
}

// A record is a JSON object, or nothing ("" for no record in use), whose parts name their folders plainly.
bool is_whole_record(const std::optional<std::string>& text) {
  if (!text || text->empty()) return true;
  const Value record = object_of(text);
  if (record.is_nil() || !names_folders_plainly(record)) return false;
  for (const std::string_view part : {"downloading_info", "update_info", "progress_info"}) {
    if (!record[part].is_nil() && !names_folders_plainly(record[part])) return false;
  }
  return true;
}

std::string json_or_empty(const Value& value) { return json::encode(value).value_or(""); }

}  // namespace

bool LocalResStore::is_valid_res_name(std::string_view name) {
  return Path::is_plain_name(name) && name.find_first_of("\r\n") == std::string_view::npos;
}

bool LocalResStore::is_valid_value_name(const Value& name) {
  return (name.is_text() || name.is_number()) && is_valid_res_name(to_text(name));
}

bool LocalResStore::has_dotdot_segment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

std::vector<std::string> LocalResStore::folder_names(const Value& entries) {
  std::vector<std::string> names;
  for (const Value& entry : entries.items()) {
    if (!entry["is_dir"].is_true()) continue;
    // A host may name an entry by its path rather than by its name alone.
    std::string name = Path::trim_end_separator(entry["path"].text_or(""));
    name.erase(0, name.find_last_of("/\\") + 1);
    if (is_valid_res_name(name)) names.push_back(std::move(name));
  }
  return names;
}

std::string LocalResStore::static_get_app_ext_file_dir() {
  if (!ext_file_dir_ || ext_file_dir_->empty()) ext_file_dir_ = use<FileSystem>().get_ext_file_dir();
  return *ext_file_dir_;
}

FileStatus LocalResStore::static_is_file_exists(std::string_view rela_path) {
  return use<HttpResUtils>().is_file_exists(static_get_app_ext_file_dir() + "/" + std::string(rela_path));
}

std::string LocalResStore::static_get_res_path(std::string_view name_space, std::string_view res_key) {
  return concat(kRoot, name_space, "/", res_key, "/");
}

std::string LocalResStore::static_get_res_storage_rela_path(std::string_view name_space,
                                                            std::string_view res_key) {
  const std::string path = static_get_res_path(name_space, res_key);
  if (on_ios()) return "Documents/" + path;
  if (on_android()) return "files/" + path;
  return path;
}

std::pair<bool, std::string> LocalResStore::static_ensure_res_path(std::string_view name_space,
                                                                   std::string_view res_key) {
  const std::string full = static_get_app_ext_file_dir() + "/" + static_get_res_path(name_space, res_key);
  if (!use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS)) return {false, full};
  return {use<File>().make_dirs(full), full};
}

std::string LocalResStore::static_get_namespace_config_path(std::string_view name_space) {
  return concat(kRoot, name_space, "/config");
}

std::string LocalResStore::static_get_namespace_arr_config_path() {
  return concat(kRoot, "namespace_config");
}

std::pair<std::string, std::string> LocalResStore::static_get_using_res_config_path(
    std::string_view name_space, std::string_view res_key) {
  const std::string dir = static_get_res_path(name_space, res_key);
  return {dir + "config", dir};
}

std::pair<std::string, std::string> LocalResStore::static_get_downloading_config_path(
    std::string_view name_space, std::string_view res_key) {
  const std::string dir = static_get_res_path(name_space, res_key);
  return {dir + "dl_config", dir};
}

std::optional<std::string> LocalResStore::static_get_res_version_path(const Value& name_space,
                                                                      const Value& res_key,
                                                                      const Value& version) {
  const std::optional<std::string> rela = static_get_res_version_rela_path(name_space, res_key, version);
  if (!rela) return std::nullopt;
  return static_get_app_ext_file_dir() + "/" + *rela;
}

std::optional<std::string> LocalResStore::static_get_res_version_rela_path(const Value& name_space,
                                                                           const Value& res_key,
                                                                           const Value& version) {
  // A version such as ".." or "" would name the resource's parent or the resource itself.
  if (!is_valid_value_name(name_space) || !is_valid_value_name(res_key) || !is_valid_value_name(version)) {
    return std::nullopt;
  }
  return static_get_res_path(to_text(name_space), to_text(res_key)) + version_text(version);
}

std::optional<std::string> LocalResStore::read_list(std::string_view path) {
  std::optional<std::string> text = use<FileSystem>().readfile(path);
  if (!text && static_is_file_exists(path)) {
    report_corrupt(path);  // It stands but cannot be read: it may name anything.
    return std::nullopt;
  }
  if (is_whole_list(text)) {
    if (text) on_disk_[std::string(path)] = *text;
    return text;
  }
  report_corrupt(path);
  return text->substr(0, text->rfind('\n') + 1);  // The names before the cut are whole.
}

Value LocalResStore::read_record(std::string_view path) {
  const std::optional<std::string> text = use<FileSystem>().readfile(path);
  if (!is_whole_record(text) || (!text && static_is_file_exists(path))) {
    report_corrupt(path);
    return {};
  }
  if (text) {
    on_disk_[std::string(path)] = *text;
    read_whole_.insert(std::string(path));
  }
  return object_of(text);
}

void LocalResStore::report_corrupt(std::string_view path) {
  corrupt_.insert(std::string(path));
  use<ResLog>().warn(kTag, concat("record file is corrupt, read what the others hold instead: ", path));
}

Value LocalResStore::static_load_all_local_namespace_res() {
  corrupt_.clear();
  read_whole_.clear();
  listed_namespaces_.clear();
  on_disk_.clear();
  lists_written_.clear();
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& name_space : lines_of(read_list(static_get_namespace_arr_config_path()))) {
    if (!is_valid_res_name(name_space)) continue;
    listed_namespaces_.insert(name_space);
    const std::string list_path = static_get_namespace_config_path(name_space);
    if (!static_is_file_exists(list_path)) {
      use<ResLog>().warn(
          kTag, "static_load_all_local_namespace_res failed, namespace config file not exists:" + list_path);
      continue;
    }
    for (const std::string& res_key : lines_of(read_list(list_path))) {
      if (!is_valid_res_name(res_key)) continue;
      if (static_is_file_exists(static_get_using_res_config_path(name_space, res_key).first)) {
        pairs.emplace_back(name_space, res_key);
      }
    }
  }
  collection_ = map();
  for (const auto& [name_space, res_key] : pairs) {
    use<Log>().debug(kTag, "load namespace res:", name_space, ", res_key:", res_key);
    adopt(name_space, res_key);
  }
  // While the list of namespaces is torn, any folder of the resources may be a namespace's that it left out.
  StorageGuard& guard = use<StorageGuard>();
  if (namespaces_listed_whole()) {
    guard.records_read(kNamespaceListOwner);
  } else {
    guard.records_unread(kNamespaceListOwner, static_get_app_ext_file_dir() + "/" + std::string(kRoot));
  }
  return collection_;
}

Value LocalResStore::adopt(std::string_view name_space, std::string_view res_key) {
  const Value using_info = read_record(static_get_using_res_config_path(name_space, res_key).first);
  const Value downloading = read_record(static_get_downloading_config_path(name_space, res_key).first);
  const Value record = map({{INFO::TYPE_USING_RES_INFO, using_info}});
  if (downloading.is_table()) {
    record.update(map({{INFO::TYPE_DOWNLOAD_PROGRESS_INFO, downloading["progress_info"]},
                       {INFO::TYPE_DOWNLOADING_INFO, downloading["downloading_info"]},
                       {INFO::TYPE_RES_UPDATE_STATE, downloading["update_info"]}}));
  } else {
    use<ResLog>().warn(kTag, "load dl_config failed, its nil");
  }
  const std::string ns(name_space);
  if (!collection_[ns].is_map()) collection_.set(ns, map());
  collection_[ns].set(res_key, record);
  keep_in_use(name_space, res_key, using_info, record[INFO::TYPE_DOWNLOADING_INFO]);
  return record;
}

Value LocalResStore::unlisted(std::string_view name_space, std::string_view res_key) {
  // Below a legacy key's folder a file of that name is no resource's record.
  if (!is_valid_res_name(name_space) || !is_valid_res_name(res_key) ||
      !static_is_file_exists(static_get_using_res_config_path(name_space, res_key).first) ||
      holds_legacy_record(name_space)) {
    return {};
  }
  use<ResLog>().warn(kTag, concat("records found outside the lists, read them: ", name_space, "/", res_key));
  return adopt(name_space, res_key);
}

Value LocalResStore::static_get_all_local_namespace_res() {
  if (collection_.is_nil()) {
    use<Log>().warn(kTag, "local namespace res not loaded yet, load it now");
    static_load_all_local_namespace_res();
  }
  return collection_;
}

Value LocalResStore::static_get_local_res_state(const Value& name_space, const Value& res_key) {
  // Named as the saves name it: a number counts as its text.
  const auto named = [](const Value& name) { return name.has_text() || name.is_number(); };
  if (!named(name_space) || !named(res_key)) {
    use<ResLog>().warn(kTag, "static_get_local_res_state failed, namespace or res_key is nil");
    return {};
  }
  const std::string ns = to_text(name_space), key = to_text(res_key);
  const Value record = static_get_all_local_namespace_res()[ns][key];
  // A list that was cut short or lost forgets a resource whose own records still stand.
  return record.is_nil() ? unlisted(ns, key) : record;
}

bool LocalResStore::records_read_whole(std::string_view name_space, std::string_view res_key) const {
  if (collection_.is_nil()) return false;
  const std::string records[] = {static_get_using_res_config_path(name_space, res_key).first,
                                 static_get_downloading_config_path(name_space, res_key).first};
  const std::string lists[] = {static_get_namespace_arr_config_path(),
                               static_get_namespace_config_path(name_space)};
  for (const std::string& path : lists) {
    if (corrupt_.contains(path)) return false;
  }
  for (const std::string& path : records) {
    if (corrupt_.contains(path) || !read_whole_.contains(path)) return false;
  }
  return true;
}

bool LocalResStore::names_namespace(std::string_view name) const {
  return listed_namespaces_.contains(name) || collection_[std::string(name)].is_map();
}

bool LocalResStore::namespaces_listed_whole() const {
  return !collection_.is_nil() && !corrupt_.contains(static_get_namespace_arr_config_path());
}

// Every flow saves through here: a namespace's list of keys never takes the place of a legacy key's record.
bool LocalResStore::holds_legacy_record(std::string_view name) {
  if (names_namespace(name)) return false;
  const std::optional<std::string> text = use<FileSystem>().readfile(static_get_namespace_config_path(name));
  return text && json::decode(*text).is_map();
}

std::optional<std::vector<std::string>> LocalResStore::save_paths(std::string_view name_space,
                                                                  std::string_view res_key) {
  const std::string path = static_get_res_path(name_space, res_key) + std::string(kSavePaths);
  if (!static_is_file_exists(path)) return std::vector<std::string>();
  const std::optional<std::string> text = use<FileSystem>().readfile(path);
  if (!text || !is_whole_list(text)) {
    use<ResLog>().warn(kTag, concat("save path list cannot be read whole: ", path));
    return std::nullopt;
  }
  return lines_of(text);
}

bool LocalResStore::add_save_path(std::string_view name_space, std::string_view res_key,
                                  const std::string& path) {
  std::optional<std::vector<std::string>> paths = save_paths(name_space, res_key);
  if (!paths || path.empty() || path.find_first_of("\r\n") != std::string::npos) return false;
  if (std::find(paths->begin(), paths->end(), path) != paths->end()) return true;
  std::string text;
  for (const std::string& known : *paths) text += known + "\n";
  return static_cast<bool>(use<File>().replace(
      static_get_res_path(name_space, res_key) + std::string(kSavePaths), text + path + "\n"));
}

std::string LocalResStore::guard_owner(std::string_view name_space, std::string_view res_key,
                                       std::string_view role) {
  return concat("res ", name_space, "/", res_key, " ", role);
}

void LocalResStore::keep_in_use(std::string_view name_space, std::string_view res_key,
                                const Value& using_info, const Value& downloading_info) {
  StorageGuard& guard = use<StorageGuard>();
  const std::string owner = guard_owner(name_space, res_key, "in use");
  guard.release_all(owner);
  const std::string in_use = version_text(using_info["version"]);
  if (downloading_info["state"] == PUBLIC_DOWNLOAD_STATE::COMPLETE &&
      downloading_info["res_location"].has_text() &&
      version_compare(version_text(downloading_info["version"]), in_use) == 0) {
    return guard.keep(owner, downloading_info["res_location"].text());
  }
  // The record of another version's download no longer says where the one in use was moved to.
  // A version that reads as none but is there (a table) leaves the record in doubt: its paths stay kept.
  if (in_use.empty() && !using_info["version"].is_table()) return;
  for (const std::string& path : save_paths(name_space, res_key).value_or(std::vector<std::string>()))
    guard.keep(owner, path);
}

Value LocalResStore::record_for_save(const Value& name_space, const Value& res_key) {
  if (!is_valid_value_name(name_space) || !is_valid_value_name(res_key)) {
    use<ResLog>().warn(kTag, "static_update_cached_res_info skip, namespace or res_key is nil");
    return {};
  }
  if (collection_.is_nil()) static_load_all_local_namespace_res();
  const std::string ns = to_text(name_space), key = to_text(res_key);
  if (holds_legacy_record(ns)) {
    use<ResLog>().warn(kTag, concat("namespace names a legacy resource, its records are not saved: ", ns));
    return {};
  }
  if (!collection_[ns][key].is_map()) unlisted(ns, key);
  if (!collection_[ns].is_map()) collection_.set(ns, map());
  if (!collection_[ns][key].is_map()) collection_[ns].set(key, map());
  return collection_[ns][key];
}

void LocalResStore::write_lists(std::string_view name_space, std::string_view res_key) {
  // A list is built again only when its table may have changed since it was last written whole, through
  // this store or through the collection handed out; one whose write failed is built and tried again.
  const auto write_list = [this](const Value& table, const std::string& path, auto&& build) {
    TableStamp& stamp = lists_written_[path];
    if (stamp.unchanged(table)) return;
    const std::string text = build();
    if (write_stored(path, text)) {
      stamp.take(table);
    } else {
      lists_written_.erase(path);
    }
  };
  for (const auto& [ns, table] : collection_.entries()) {
    const Value& resources = table;
    write_list(resources, static_get_namespace_config_path(to_text(ns)), [&resources] {
      std::string keys;
      for (const auto& [key, _] : resources.entries()) keys += to_text(key) + "\n";
      return keys;
    });
  }
  write_list(collection_, static_get_namespace_arr_config_path(), [this] {
    std::string namespaces;
    for (const auto& [ns, _] : collection_.entries()) namespaces += to_text(ns) + "\n";
    return namespaces;
  });
  static_ensure_res_path(name_space, res_key);
}

bool LocalResStore::write_stored(const std::string& path, const std::string& text) {
  const auto known = on_disk_.find(path);
  if (known != on_disk_.end() && known->second == text) return true;
  if (use<File>().replace(path, text)) {
    on_disk_[path] = text;
    return true;
  }
  on_disk_.erase(path);
  return false;
}

void LocalResStore::write_using(std::string_view name_space, std::string_view res_key, const Value& record) {
  const Value using_info = record[INFO::TYPE_USING_RES_INFO];
  const std::string path = static_get_using_res_config_path(name_space, res_key).first;
  // A record that names no version would say that nothing is in use, and the next start would take every
  // version folder for unnamed: a torn one stays, and keeps its folders, until a version in use is named.
  const Value version = using_info["version"];
  if (corrupt_.contains(path) && !version.has_text() && !version.is_number()) return;
  use<Log>().debug(kTag, "write:", path);
  write_stored(path, using_info.is_nil() ? "" : json_or_empty(using_info));
}

void LocalResStore::write_downloading(std::string_view name_space, std::string_view res_key,
                                      const Value& record) {
  const Value body = map({{"progress_info", record[INFO::TYPE_DOWNLOAD_PROGRESS_INFO]},
                          {"downloading_info", record[INFO::TYPE_DOWNLOADING_INFO]},
                          {"update_info", record[INFO::TYPE_RES_UPDATE_STATE]}});
  const std::string path = static_get_downloading_config_path(name_space, res_key).first;
  use<Log>().debug(kTag, "write:", path);
  write_stored(path, json_or_empty(body));
}

void LocalResStore::static_update_cached_res_info(const Value& name_space, const Value& res_key,
                                                  const Value& using_info, const Value& downloading_info,
                                                  const Value& progress_info) {
  const Value record = record_for_save(name_space, res_key);
  if (record.is_nil()) return;
  record.set(INFO::TYPE_USING_RES_INFO, using_info);
  record.set(INFO::TYPE_DOWNLOADING_INFO, downloading_info);
  record.set(INFO::TYPE_DOWNLOAD_PROGRESS_INFO, progress_info);
  const std::string ns = to_text(name_space), key = to_text(res_key);
  write_lists(ns, key);
  write_using(ns, key, record);
  write_downloading(ns, key, record);
}

void LocalResStore::static_update_cached_res_info_by_type(const Value& name_space, const Value& res_key,
                                                          std::string_view info_type, const Value& info) {
  const Value record = record_for_save(name_space, res_key);
  if (record.is_nil()) return;
  if (info_type == INFO::TYPE_RES_UPDATE_STATE || info_type == INFO::TYPE_USING_RES_INFO ||
      info_type == INFO::TYPE_DOWNLOAD_PROGRESS_INFO || info_type == INFO::TYPE_DOWNLOADING_INFO) {
    record.set(info_type, info);
  }
  const std::string ns = to_text(name_space), key = to_text(res_key);
  write_lists(ns, key);
  if (info_type == INFO::TYPE_USING_RES_INFO) return write_using(ns, key, record);
  write_downloading(ns, key, record);
}

void LocalResStore::static_save_downloading_res_info(const Value& name_space, const Value& res_key,
                                                     const Value& downloading_info,
                                                     const Value& progress_info) {
  if (!is_valid_value_name(name_space) || !is_valid_value_name(res_key)) return;
  const std::string ns = to_text(name_space), key = to_text(res_key);
  static_ensure_res_path(ns, key);
  write_stored(
      static_get_downloading_config_path(ns, key).first,
      json_or_empty(map({{"progress_info", progress_info}, {"downloading_info", downloading_info}})));
}

void LocalResStore::describe(Exports& exports) {
  describe_res_type_tables(sdk(), exports);
  const auto optional_text = [](const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
  };
  exports.function("static_get_app_ext_file_dir", [this] { return static_get_app_ext_file_dir(); });
  exports.function("static_is_file_exists", [this](std::string_view rela_path) {
    const FileStatus status = static_is_file_exists(rela_path);
    return Values{status.exists, status.size ? Value(*status.size) : Value()};
  });
  // A name that cannot be a folder makes none.
  exports.function("static_ensure_res_path", [this](const Value& name_space, const Value& res_key) {
    if (!is_valid_value_name(name_space) || !is_valid_value_name(res_key)) return Values{false};
    const auto [created, full] = static_ensure_res_path(to_text(name_space), to_text(res_key));
    return Values{created, full};
  });
  exports.function("static_get_res_path", [](std::string_view name_space, std::string_view res_key) {
    return static_get_res_path(name_space, res_key);
  });
  exports.function("static_get_res_storage_rela_path",
                   [this](std::string_view name_space, std::string_view res_key) {
                     return static_get_res_storage_rela_path(name_space, res_key);
                   });
  exports.function("static_get_namespace_config_path",
                   [](std::string_view name_space) { return static_get_namespace_config_path(name_space); });
  exports.function("static_get_namespace_arr_config_path",
                   [] { return static_get_namespace_arr_config_path(); });
  exports.function("static_get_using_res_config_path", [](std::string_view name_space,
                                                          std::string_view res_key) {
    const std::pair<std::string, std::string> paths = static_get_using_res_config_path(name_space, res_key);
    return Values{paths.first, paths.second};
  });
  exports.function("static_get_downloading_config_path", [](std::string_view name_space,
                                                            std::string_view res_key) {
    const std::pair<std::string, std::string> paths = static_get_downloading_config_path(name_space, res_key);
    return Values{paths.first, paths.second};
  });
  exports.function(
      "static_get_res_version_path",
      [this, optional_text](const Value& name_space, const Value& res_key, const Value& version) {
        return optional_text(static_get_res_version_path(name_space, res_key, version));
      });
  exports.function("static_get_res_version_rela_path",
                   [optional_text](const Value& name_space, const Value& res_key, const Value& version) {
                     return optional_text(static_get_res_version_rela_path(name_space, res_key, version));
                   });
  exports.function("static_load_all_local_namespace_res",
                   &LocalResStore::static_load_all_local_namespace_res);
  exports.function("static_get_all_local_namespace_res", &LocalResStore::static_get_all_local_namespace_res);
  exports.function("static_get_local_res_state", &LocalResStore::static_get_local_res_state);
  exports.function("static_update_cached_res_info", &LocalResStore::static_update_cached_res_info);
  exports.function(
      "static_update_cached_res_info_by_type",
      [this](const Value& name_space, const Value& res_key, const Value& info_type, const Value& info) {
        static_update_cached_res_info_by_type(name_space, res_key, to_text(info_type), info);
      });
  exports.function("static_save_downloading_res_info", &LocalResStore::static_save_downloading_res_info);
}

}  // namespace vuvodez
