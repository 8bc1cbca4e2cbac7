#include "vuvodez/res/windows_updater.h"

#include <algorithm>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "windows_updater";
constexpr std::string_view kBackupFolder = ".mivoold";
constexpr std::string_view kRestart = "restart_process";
constexpr std::string_view kNotWindows = "os is not support(not windows)";
// A backup name with more "_" than this has too many targets it could stand for, and is kept.
constexpr size_t kMaxReadings = 8;
// In the app's files: which target each backup holds the old file of, written whole before a target moves.
constexpr std::string_view kRecordName = "vuvodez_updater_backups.json";

std::string pc_join(std::string_view dir, std::string_view name) { return concat(dir, "\\", name); }

// Every backup lies flat in the backup directory: bin\core.dll is kept as bin_core.dll.
std::string backup_name(std::string_view target) {
  std::string name(target);
  std::replace(name.begin(), name.end(), '\\', '_');
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// The targets whose backup may bear this name: each "_" may have been a "\", and a number added to a name
// that two targets shared may follow. None when there are too many.
std::vector<std::string> targets_named_by(std::string_view backup) {
  std::vector<std::string> bases{std::string(backup)};
  const size_t dot = backup.find_last_of('.');
  if (dot != std::string_view::npos && dot + 1 < backup.size() &&
      backup.find_first_not_of("0123456789", dot + 1) == std::string_view::npos) {
    bases.emplace_back(backup.substr(0, dot));
  }
  std::vector<std::string> targets;
  for (const std::string& base : bases) {
    std::vector<size_t> seams;
    for (size_t at = base.find('_'); at != std::string::npos; at = base.find('_', at + 1))
      seams.push_back(at);
    if (seams.size() > kMaxReadings) return {};
    for (size_t mask = 0; mask < (size_t{1} << seams.size()); ++mask) {
      std::string target = base;
      for (size_t bit = 0; bit < seams.size(); ++bit) {
        if (mask & (size_t{1} << bit)) target[seams[bit]] = '\\';
      }
      targets.push_back(std::move(target));
    }
  }
  return targets;
}

Values failure(int code, std::string_view message) { return {false, code, message}; }

// A target names a file below the program directory: it ends in a plain name, so it is neither the program
// directory itself nor a folder.
bool is_file_target(const Value& target) {
  if (!target.is_text() || !Path::stays_inside(target.text())) return false;
  const std::string_view text = target.text();
  return Path::is_plain_name(text.substr(text.find_last_of("\\/") + 1));
}

}  // namespace

std::string WindowsUpdater::program_dir() {
  return Path::trim_end_separator(use<FileSystem>().get_sys_dirs()["program_dir"].text_or(""));
}

std::string WindowsUpdater::get_backup_dirs() { return pc_join(program_dir(), kBackupFolder); }

Values WindowsUpdater::refuse_other_os() const {
  return failure(WINDOWS_UPDATER::CODE_NOT_SUPPORT, kNotWindows);
}

Values WindowsUpdater::install_update(const Value& file_list) {
  if (!on_windows()) return refuse_other_os();
  require(file_list.is_table(), "file_list must be a table");
  const std::string root = program_dir();
  if (root.empty()) return failure(WINDOWS_UPDATER::CODE_NOT_SUPPORT, "program dir not found");
  File& files = use<File>();
  std::vector<Value::Entry> entries;
  for (const Value::Entry& entry : file_list.entries()) entries.push_back(entry);
  for (const auto& [source, target] : entries) {
    if (!source.is_text() || !files.exists_fullpath(source.text())) {
      return failure(WINDOWS_UPDATER::CODE_NOT_EXISTS, concat("update file not found: ", source));
    }
  }
  for (const auto& [source, target] : entries) {
    if (!is_file_target(target)) {
      return failure(WINDOWS_UPDATER::CODE_RENAME_FAIL, concat("invalid target: ", target));
    }
  }
  files.make_dirs(get_backup_dirs());
  BackupRecord record = read_record();
  std::vector<std::string> names;
  for (const auto& [source, target] : entries) names.push_back(plan_backup(record, target.text()));
  if (record.changed) write_record(record);
  for (size_t i = 0; i < entries.size(); ++i) {
    Values result = replace(root, entries[i].key.text(), entries[i].value.text(), names[i]);
    if (!result[0].truthy()) return result;
  }
  return {true};
}

// A name in the backup directory for the old file of `target`: its flat name, or a numbered one where that
// is taken. A name is free where nothing stands at it, or where it holds an older backup of this same target,
// whose file stands again. None when the target has no file to keep.
std::string WindowsUpdater::plan_backup(BackupRecord& record, const std::string& target) {
  File& files = use<File>();
  const std::string root = program_dir();
  // A target named earlier in the list will have a file by then.
  const bool named_before = !record.listed.insert(target).second;
  if (!named_before && !files.exists_fullpath(pc_join(root, target))) return {};
  const std::string flat = backup_name(target);
  std::string name = flat;
  for (int n = 1;; name = concat(flat, ".", n++)) {
    if (record.planned.contains(name)) continue;
    const auto held = record.targets.find(name);
    const bool standing = files.exists_fullpath(pc_join(get_backup_dirs(), name));
    if (!standing || (record.whole && held != record.targets.end() && held->second == target)) break;
  }
  record.planned.insert(name);
  if (record.targets[name] != target) {
    record.targets[name] = target;
    record.changed = true;
  }
  return name;
}

// Moves the target aside into the backup directory and the new file into its place. When the new file
// cannot be moved in, the old one goes back, so that the program never lacks it. While the backup is the
// only copy of the old file, the storage guard keeps it.
Values WindowsUpdater::replace(const std::string& root, const std::string& source, const std::string& target,
                               const std::string& name) {
  File& files = use<File>();
  StorageGuard& guard = use<StorageGuard>();
  const std::string destination = pc_join(root, target);
  const std::string backup = name.empty() ? std::string() : pc_join(get_backup_dirs(), name);
  if (!backup.empty()) {
    if (files.exists_fullpath(backup)) guard.remove(backup, kTag);
    const FileResult aside = guard.move_aside(destination, backup, kTag);
    if (!aside) return failure(WINDOWS_UPDATER::CODE_RENAME_FAIL, aside.message);
    guard.keep(kTag, backup);
  }
  const size_t last = destination.find_last_of('\\');
  if (last != std::string::npos) files.make_dirs(destination.substr(0, last));
  const FileResult moved = guard.rename_over(source, destination, kTag);
  if (moved || (!backup.empty() && guard.rename_over(backup, destination, kTag))) {
    if (!backup.empty()) guard.release(kTag, backup);
    if (moved) return {true};
  } else if (!backup.empty()) {
    use<Log>().error(kTag, "cannot restore ", destination, " from ", backup);
  }
  return failure(WINDOWS_UPDATER::CODE_RENAME_FAIL, moved.message);
}

void WindowsUpdater::restart() {
  if (!host().has(kRestart)) {
    use<Log>().plain("restart_process is nil");
    return;
  }
  host().call(kRestart);
}

Values WindowsUpdater::update(const Value& file_list) {
  Values result = install_update(file_list);
  if (result[0].truthy()) restart();
  return result;
}

Values WindowsUpdater::update_iterator(const Value& file_list, int batch) {
  if (!on_windows()) {
    use<Log>().error(kTag, kNotWindows);
    return {Callback([] {})};
  }
  if (!host().has(kRestart)) return failure(WINDOWS_UPDATER::CODE_NOT_SUPPORT, "windows sdk is lower");
  require(batch > 0, "batch must be a positive number");
  require(file_list.is_table(), "file_list must be a table");
  std::vector<Value::Entry> entries;
  for (const Value::Entry& entry : file_list.entries()) entries.push_back(entry);
  auto position = std::make_shared<size_t>(0);
  return {Callback([this, entries = std::move(entries), batch, position]() -> Values {
    const Value files = map();
    for (int count = 0; count < batch; ++count) {
      if (*position >= entries.size()) {
        Values result = install_update(files);
        if (!result[0].truthy()) return result;
        restart();
        return {true, count};
      }
      const Value::Entry& entry = entries[(*position)++];
      files.put(entry.key, entry.value);
    }
    Values result = install_update(files);
    if (!result[0].truthy()) return result;
    return {true, batch};
  })};
}

Values WindowsUpdater::cleanup() {
  if (!on_windows()) return refuse_other_os();
  if (!host().has("listdir") || !host().has(kRestart)) {
    return failure(WINDOWS_UPDATER::CODE_NOT_SUPPORT, "windows sdk is lower, ignore");
  }
  const std::string backups = get_backup_dirs();
  const Value names = host().call("listdir", pc_join(backups, "*")).first();
  StorageGuard& guard = use<StorageGuard>();
  BackupRecord record = read_record();
  guard.release_all(kTag);  // Each backup is weighed afresh.
  if (!record.whole) guard.records_unread(kTag, backups);
  BackupRecord left{.whole = record.whole};
  for (const Value& name : names.items()) {
    if (!name.is_text() || !Path::is_plain_name(name.text())) continue;
    const std::string path = pc_join(backups, name.text());
    if (!holds_a_replaced_file(record, name.text())) {
      use<Log>().warn(kTag, "keep backup, the file it replaced may be missing: ", name.text());
      guard.keep(kTag, path);
    }
    if (guard.remove(path, kTag)) continue;
    if (const auto held = record.targets.find(name.text()); held != record.targets.end()) {
      left.targets.insert(*held);
    }
  }
  guard.records_read(kTag);
  if (record.whole && left.targets.size() != record.targets.size()) write_record(left);
  return {true};
}

// Whether the target whose old file the backup holds has a file again. A backup that the record does not
// name was made by an earlier version, whose flat names may stand for several targets: every one of them
// must have a file.
bool WindowsUpdater::holds_a_replaced_file(const BackupRecord& record, const std::string& backup) {
  const std::string root = program_dir();
  File& files = use<File>();
  const auto stands = [&](const std::string& target) { return files.exists_fullpath(pc_join(root, target)); };
  if (const auto held = record.targets.find(backup); held != record.targets.end())
    return stands(held->second);
  const std::vector<std::string> targets = targets_named_by(backup);
  return !targets.empty() && std::all_of(targets.begin(), targets.end(), stands);
}

std::string WindowsUpdater::record_path() { return use<File>().to_fullpath(kRecordName); }

WindowsUpdater::BackupRecord WindowsUpdater::read_record() {
  BackupRecord record;
  const std::string path = record_path();
  if (path.empty() || !use<File>().exists_fullpath(path)) return record;
  const std::optional<std::string> text = use<FileSystem>().readfile_fullpath(path);
  const Value targets = text ? json::decode(*text) : Value();
  record.whole = targets.is_map() || (targets.is_table() && targets.empty());
  if (!record.whole) return record;
  for (const auto& [name, target] : targets.entries()) {
    if (name.is_text() && target.is_text()) record.targets.emplace(name.text(), target.text());
  }
  return record;
}

void WindowsUpdater::write_record(const BackupRecord& record) {
  const std::string path = record_path();
  const Value targets = map();
  for (const auto& [name, target] : record.targets) targets.set(name, target);
  const std::optional<std::string> text = json::encode(targets, json::EmptyTables::kAsObjects);
  if (path.empty() || !text || !use<File>().replace(path, *text, /*is_full_path=*/true)) {
    use<Log>().warn(kTag,
                    "cannot record which target each backup holds; the cleanup keeps what it cannot tell");
  }
}

void WindowsUpdater::describe(Exports& exports) {
  exports.function("get_backup_dirs", &WindowsUpdater::get_backup_dirs);
  exports.function("install_update", &WindowsUpdater::install_update);
  exports.function("update", &WindowsUpdater::update);
  exports.function("update_iterator", &WindowsUpdater::update_iterator);
  exports.function("cleanup", &WindowsUpdater::cleanup);
}

}  // namespace vuvodez
