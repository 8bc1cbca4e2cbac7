#include "vuvodez/libs/file.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

using OptionalPath = std::optional<std::string_view>;

FileResult empty_path() { return FileResult::failure(MIVO_LIB_ERROR::PARAMETER_INVALID, "path is empty"); }
FileResult nil_path() { return FileResult::failure(MIVO_LIB_ERROR::PARAMETER_INVALID, "path is nil"); }

// Whether a path leads below where it starts, and not back to that directory or one above it, which a host
// would remove whole. Only the text is read: "a/.." names the start, "../b" a neighbour.
bool names_something(std::string_view path) {
  int64_t depth = 0;
  for (const std::string& part : split(replace_all(path, "\\", "/"), '/')) {
    if (part == "..") {
      depth = std::max<int64_t>(depth - 1, 0);
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return depth > 0;
}

// A missing path is answered with nil where any other "no" is false.
Values answer_about(OptionalPath path, const FileResult& result) {
  if (path && !path->empty()) return result.values();
  return {Value(), result.code, result.message};
}

// `results` is keyed by the values of `full_paths`; the copy is keyed by its keys.
Value by_given_path(const Value& results, const Value& full_paths) {
  Value rekeyed = map();
  for (const Value::Entry& path : full_paths.entries()) rekeyed.put(path.key, results.get(path.value));
  return rekeyed;
}

}  // namespace

std::string File::to_fullpath(std::string_view path) {
  const std::string& directory = use<FileSystem>().get_ext_file_dir();
  return directory.empty() ? "" : use<Path>().join(directory, path);
}

std::string File::resolve(std::string_view path, bool is_full_path) {
  return is_full_path ? std::string(path) : to_fullpath(path);
}

Value File::resolve_pairs(const Value& files, const Value& opts) {
  const bool is_full = opts["is_fullpath"].truthy();
  Value resolved = map();
  for (const Value::Entry& file : files.entries()) {
    // An empty path fails its entry, where any other stand-in for a missing destination might succeed.
    const std::string dst = file.value.has_text() ? resolve(file.value.text(), is_full) : "";
    resolved.set(resolve(to_text(file.key), is_full), dst);
  }
  return resolved;
}

FileResult File::replace(std::string_view path, std::string_view bytes, bool is_full_path) {
  if (path.empty()) return empty_path();
  const std::string full = resolve(path, is_full_path);
  // Without a full path there is nothing to rename by: the host resolves the name itself.
  if (full.empty()) return use<FileSystem>().writefile(path, bytes);
  const std::string draft = concat(full, kDraftSuffix);
  FileSystem& files = use<FileSystem>();
  // A name goes to the host's writer of names, which makes the folders that it needs where it can.
  const auto write_draft = [&] {
    return is_full_path ? files.writefile_fullpath(draft, bytes)
                        : files.writefile(concat(path, kDraftSuffix), bytes);
  };
  FileResult result = write_draft();
  if (!result && use<Path>().ensure_parent_dir(draft)) result = write_draft();
  // What stands in the way of a draft that cannot be written is no draft of ours: a folder of that name is
  // another owner's (a resource key or a page package may take the name), and stays.
  if (!result) return result;
  result = files.process_rename(draft, full);
  if (!result) use<StorageGuard>().remove(draft, "draft cleanup");
  return result;
}

FileResult File::rename(std::string_view src, std::string_view dst, const Value& opts) {
  const bool is_full = opts["is_fullpath"].truthy();
  return rename_fullpath(resolve(src, is_full), resolve(dst, is_full));
}

FileResult File::rename_fullpath(std::string_view src, std::string_view dst) {
  return use<FileSystem>().process_rename(src, dst);
}

FileResult File::copy(std::string_view src, std::string_view dst, const Value& opts) {
  const bool is_full = opts["is_fullpath"].truthy();
  return copy_fullpath(resolve(src, is_full), resolve(dst, is_full), opts);
}

FileResult File::copy_fullpath(std::string_view src, std::string_view dst, const Value& opts) {
  return use<FileSystem>().process_copy(src, dst, opts);
}

FileResult File::remove(std::string_view path) {
  return names_something(path) ? remove_fullpath(to_fullpath(path)) : empty_path();
}

FileResult File::remove_fullpath(std::string_view path) {
  return names_something(path) ? use<FileSystem>().process_remove(path) : empty_path();
}

void File::batch_rename(const Value& files, Callback cb, const Value& opts) {
  if (files.empty()) {
    cb(true);
    return;
  }
  use<FileSystem>().process_batch_rename(resolve_pairs(files, opts), std::move(cb));
}

void File::batch_copy(const Value& files, Callback cb, const Value& opts) {
  if (files.empty()) {
    cb(true);
    return;
  }
  use<FileSystem>().process_batch_copy(resolve_pairs(files, opts), std::move(cb), opts);
}

void File::batch_remove(const Value& paths, Callback cb, const Value& opts) {
  const Value accepted = list();
  BatchFailures refused;
  for (const Value& path : paths.items()) {
    const std::string full = resolve(path.text(), opts["is_fullpath"].truthy());
    if (names_something(path.text()) && !full.empty()) {
      accepted.push(full);
    } else {
      refused.add(full, empty_path());
    }
  }
  if (accepted.empty()) return refused.report(cb);
  if (refused.empty()) return use<FileSystem>().process_batch_remove(accepted, std::move(cb));

  use<FileSystem>().process_batch_remove(accepted, [cb, refused](Args results) {
    refused.by_path().update(results[3]);
    refused.report(cb);
  });
}

bool File::exists(std::string_view path, bool is_full_path) {
  return !path.empty() && exists_fullpath(resolve(path, is_full_path));
}

bool File::exists_fullpath(std::string_view path) { return use<FileSystem>().process_exists(path); }

FileStatus File::is_file_exists(std::string_view path) {
  StdFile& files = use<StdFile>();
  if (FileStatus status = files.size_status(path)) return status;
  if (const std::optional<std::string> ansi = files.ansi_path(path)) {
    if (FileStatus status = files.size_status(*ansi)) return status;
  }
  if (!on_windows() || !host().has("file_length") || !host().call("is_file_exists", path)[0].truthy())
    return {};
  return {.exists = true, .size = host().call("file_length", path)[0].integer()};
}

FileResult File::is_directory(std::string_view path, bool is_full_path) {
  return path.empty() ? nil_path() : is_directory_fullpath(resolve(path, is_full_path));
}

FileResult File::is_directory_fullpath(std::string_view path) {
  return path.empty() ? nil_path() : use<FileSystem>().process_is_directory(path);
}

bool File::make_dirs(std::string_view path) { return use<FileSystem>().process_make_dirs(path); }

FileDigest File::md5(std::string_view path, bool is_full_path) {
  return md5_fullpath(resolve(path, is_full_path));
}

FileDigest File::md5_fullpath(std::string_view path) { return use<FileSystem>().process_md5(path); }

void File::batch_md5(const Value& paths, Callback cb, bool is_full_path) {
  if (paths.empty()) {
    cb(true, map());
    return;
  }
  if (is_full_path) return use<FileSystem>().process_batch_md5(paths, std::move(cb));

  const Value full_paths = map();
  for (const Value& path : paths.items()) full_paths.set(to_text(path), to_fullpath(to_text(path)));
  use<FileSystem>().process_batch_md5(texts_of(full_paths), [cb, full_paths](bool ok, Args rest) {
    if (ok) {
      cb(true, by_given_path(rest[0], full_paths));
    } else {
      cb(false, rest[0], rest[1], by_given_path(rest[2], full_paths), by_given_path(rest[3], full_paths));
    }
  });
}

void File::batch_info(const Value& paths, Callback cb, const Value& opts) {
  if (paths.empty()) {
    cb(map());
    return;
  }
  const Value options = table_or_empty(opts);
  if (!options["is_full_path"].truthy() && !options["base_path"].has_text()) {
    options.set("base_path", use<FileSystem>().get_ext_file_dir());
  }
  use<FileSystem>().process_batch_info(
      paths, [cb](const Value& statuses) { cb(table_or_empty(statuses)); }, options);
}

FileResult File::list_directory(std::string_view dir, bool recursive, bool is_full_path, Callback cb) {
  if (dir.empty()) return nil_path();
  use<FileSystem>().process_list_directory(resolve(dir, is_full_path), recursive, std::move(cb));
  return FileResult::success();
}

void File::list_bundle(std::string_view dir, bool recursive, Callback cb) {
  use<FileSystem>().process_list_bundle(dir, recursive, std::move(cb));
}

void File::describe(Exports& exports) {
  describe_changes(exports);
  describe_queries(exports);
  exports.function("to_fullpath", &File::to_fullpath);
  exports.function("copy_fullpath", [this](std::string_view src, std::string_view dst, const Value& opts) {
    return copy_fullpath(src, dst, opts).values();
  });
}

void File::describe_for_facade(Exports& exports) {
  Exports family = exports.of(*this).group("File");
  describe_changes(family);
  describe_queries(family);
  family.function("copy_fullpath",
                  [this](std::string_view src, std::string_view dst, const Value& /*unused*/,
                         const Value& opts) { return copy_fullpath(src, dst, opts).values(); });
  exports.function("remove_full_path",
                   [this](OptionalPath path) { return remove_fullpath(path.value_or("")).values(); });
}

void File::describe_changes(Exports& exports) {
  exports.function("rename", [this](std::string_view src, std::string_view dst, const Value& opts) {
    return rename(src, dst, opts).values();
  });
  exports.function("rename_fullpath", [this](std::string_view src, std::string_view dst) {
    return rename_fullpath(src, dst).values();
  });
  exports.function("copy", [this](std::string_view src, std::string_view dst, const Value& opts) {
    return copy(src, dst, opts).values();
  });
  exports.function("remove", [this](OptionalPath path) { return remove(path.value_or("")).values(); });
  exports.function("remove_fullpath",
                   [this](OptionalPath path) { return remove_fullpath(path.value_or("")).values(); });
  exports.function("make_dirs", &File::make_dirs);
  exports.function("batch_rename", &File::batch_rename);
  exports.function("batch_copy", &File::batch_copy);
  exports.function("batch_remove", &File::batch_remove);
}

void File::describe_queries(Exports& exports) {
  exports.function("exists",
                   [this](OptionalPath path, bool is_full) { return exists(path.value_or(""), is_full); });
  exports.function("exists_fullpath", [this](OptionalPath path) { return exists(path.value_or(""), true); });
  exports.function("md5",
                   [this](std::string_view path, bool is_full) { return md5(path, is_full).values(); });
  exports.function("md5_fullpath", [this](std::string_view path) { return md5_fullpath(path).values(); });
  exports.function("is_directory", [this](OptionalPath path, bool is_full) {
    return answer_about(path, is_directory(path.value_or(""), is_full));
  });
  exports.function("is_directory_fullpath", [this](OptionalPath path) {
    return answer_about(path, is_directory_fullpath(path.value_or("")));
  });
  exports.function("batch_md5", &File::batch_md5);
  exports.function("batch_info", &File::batch_info);
  exports.function("list_directory", [this](OptionalPath dir, bool recursive, bool is_full, Callback cb) {
    const FileResult asked = list_directory(dir.value_or(""), recursive, is_full, cb);
    return asked ? Values() : answer_about(dir, asked);
  });
  exports.function("list_bundle", [this](OptionalPath dir, bool recursive, Callback cb) {
    list_bundle(dir.value_or(""), recursive, cb);
  });
}

}  // namespace vuvodez
