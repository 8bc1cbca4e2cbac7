/*
 * Carries out the file operations that the OS dialects share, and exports them. load asks once
 * whether the host handles whole batches; the batch methods then either send a single request or
 * go through the entries with the process_* methods, mostly by way of StdFile. Both routes answer
 * in the same callback shapes, so callers need not know which one ran. Exported wrappers unpack
 * result structs into plain values.
 */
#include "vuvodez/platform/file_system.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/android/android_file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/ios/ios_file_system.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/platform/windows/windows_file_system.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// Marked noreturn, so that a function with a result, such as file_md5, can end in it without a
// return statement.
[[noreturn]] void fail_as_missing(std::string_view operation) {
  fail(concat("File.", operation, " is not available on this OS"));
}

// The paths as the host reads them, a list of texts: a list that holds nothing else goes as it stands,
// shared, so that a long one is not copied twice before it is written.
Value path_list(const Value& paths) {
  const bool texts_only = paths.is_list() && !paths.empty() &&
                          paths.all_entries([](const Value&, const Value& item) { return item.is_text(); });
  // An empty list, a mixed one or a value that is no list is rebuilt by texts_of, so the host
  // still receives a list of texts.
  return texts_only ? paths : Value(texts_of(paths));
}

}  // namespace

std::unique_ptr<FileSystem> FileSystem::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return std::make_unique<AndroidFileSystem>(sdk);
  if (sdk.os() == Os::kIos) return std::make_unique<IosFileSystem>(sdk);
  return std::make_unique<WindowsFileSystem>(sdk);
}

void FileSystem::load() {
  // Decides the route of the batch methods, so load has to run before the first batch.
  has_batches_ = use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::BATCH_FILE_OPERATION);
  use<Log>().plain(name_of(os()), " load with support batch:", has_batches_);
}

std::string_view FileSystem::sep() const { return on_windows() ? "\\" : "/"; }

std::string FileSystem::join(const std::vector<std::string>& parts) const {
  return vuvodez::join(parts, sep());
}

// Keeps the trailing separator: with "/" as separator "a/b.txt" gives "a/", and "a/b/" gives
// itself. A path without a separator comes back whole, so "b.txt" gives "b.txt" and not an empty
// text. On Windows only the backslash counts, so "a/b" is returned unchanged there.
std::string FileSystem::dirname(std::string_view path) const {
  const size_t last = path.rfind(sep());
  return std::string(last == std::string_view::npos ? path : path.substr(0, last + 1));
}

const std::string& FileSystem::get_ext_file_dir() {
  // Only a non-empty answer is kept; after an empty one the next call asks again.
  if (ext_file_dir_.empty()) ext_file_dir_ = ask_ext_file_dir();
  return ext_file_dir_;
}

Value FileSystem::get_sys_dirs() { return {}; }

std::optional<std::string> FileSystem::readfile_fullpath(std::string_view path) {
  return read_through(on_ios() ? "read_file" : "lread", path);
}

std::optional<std::string> FileSystem::read_through(std::string_view reader, std::string_view path) {
  // An empty path is not sent to the host and counts as unreadable. An empty text from the host is
  // a valid result, distinct from nullopt.
  const Value bytes = path.empty() ? Value() : use<HostCalls>().sync_call(reader, path);
  if (!bytes.is_text()) return std::nullopt;
  return bytes.text();
}

FileSystem::Resolved FileSystem::resolve_by_function(std::string_view path) {
  // A host without the function gives kUnsupported, while one that has it but finds no path gives
  // kFailed, so a caller can tell the two apart.
  if (!host().has(host_names::kResolvePath)) return {Resolved::Kind::kUnsupported, {}};
  const Value resolved = use<HostCalls>().sync_call(host_names::kResolvePath, path);
  if (!resolved.is_text() || resolved.text().empty()) return {Resolved::Kind::kFailed, {}};
  return {Resolved::Kind::kResolved, resolved.text()};
}

// A PC makes no archives: the zip fails as a host's refusal would, so the caller's upload ends.
void FileSystem::zip(std::string_view, std::optional<std::string_view>, std::string_view, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false, kZipFailed, "zip is not supported on this OS"});
}
// Unlike zip, this and the operations below raise an Error at the call and leave the callback
// alone.
void FileSystem::unzip(std::string_view, std::string_view, Callback) { fail_as_missing("unzip"); }
void FileSystem::unzip_full_path(std::string_view, std::string_view, Callback) {
  fail_as_missing("unzip_full_path");
}
void FileSystem::size(std::string_view, Callback) { fail_as_missing("size"); }
FileDigest FileSystem::file_md5(std::string_view) { fail_as_missing("file_md5"); }

FileResult FileSystem::removal_failure() {
  return FileResult::failure(MIVO_LIB_ERROR::FILE_REMOVE_FILE_FAILED, "remove file fail");
}

void FileSystem::process_batch_remove(const Value& paths, Callback cb) {
  // An empty list skips the host: the loop below has nothing to do, and report answers cb(true).
  if (has_batches_ && !paths.empty()) {
    return send_changes(Batch::kRemove, map({{"files", path_list(paths)}}), std::move(cb));
  }
  BatchFailures failures;
  for (const std::string& path : texts_of(paths)) {
    const FileResult result = process_remove(path);
    // The path's existence afterwards decides, not the result. Removing a path that was never
    // there counts as done, while a removal that claims success but leaves the file is a failure.
    // A result without a code is replaced, because BatchFailures::add would ignore a success.
    if (process_exists(path)) failures.add(path, result.code != 0 ? result : removal_failure());
  }
  failures.report(cb);
}

void FileSystem::process_batch_rename(const Value& files, Callback cb) {
  // A `files` that is no table is sent as an empty one.
  if (has_batches_) return send_pairs(Batch::kRename, map({{"files", table_or_empty(files)}}), std::move(cb));
  use<StdFile>().batch_src_dst_operation(
      files, [this](std::string_view src, std::string_view dst) { return process_rename(src, dst); }, cb);
}

void FileSystem::process_batch_copy(const Value& files, Callback cb, const Value& opts) {
  if (has_batches_) {
    // The host gets the override choice as one flag, not the caller's `opts`.
    const Value request = map({{"files", table_or_empty(files)}, {"need_override", overrides(opts)}});
    return send_pairs(Batch::kCopy, request, std::move(cb));
  }
  // `opts` is captured by reference, so the operation must be finished with this function before
  // process_batch_copy returns.
  use<StdFile>().batch_src_dst_operation(
      files, [&](std::string_view src, std::string_view dst) { return process_copy(src, dst, opts); }, cb);
}

// Checks the pairs before the host sees them, and a single bad one stops the whole batch. With
// {"a": "b", "c": 5} nothing is renamed or copied, and the answer names only "c". That answer
// comes at a later tick, so the callback does not run inside the call.
void FileSystem::send_pairs(Batch batch, const Value& request, Callback cb) {
  constexpr std::string_view kMisshapen = "files must map source paths to destination paths";
  const Value misshapen = map();
  for (const Value::Entry& file : request["files"].entries()) {
    if (!file.key.is_text() || !file.value.is_text())
      misshapen.put(file.key, map({{"code", MIVO_LIB_ERROR::PARAMETER_INVALID}, {"msg", kMisshapen}}));
  }
  if (misshapen.empty()) return send_changes(batch, request, std::move(cb));
  use<HostCalls>().answer_later(std::move(cb),
                                {false, MIVO_LIB_ERROR::PARAMETER_INVALID, kMisshapen, misshapen});
}

void FileSystem::send_changes(Batch batch, const Value& request, Callback cb) {
  // Turns the host's {succ, code, msg, result_ext} into the callback's arguments; result_ext takes
  // the place of the failures by path.
  send_batch(batch, request, [cb](const Value& reply) {
    if (reply["succ"].truthy()) {
      cb(true);
    } else {
      cb(false, reply["code"], reply["msg"], reply["result_ext"]);
    }
  });
}

void FileSystem::process_batch_md5(const Value& paths, Callback cb) {
  if (!has_batches_) {
    return use<StdFile>().batch_md5_op(paths, cb,
                                       [this](std::string_view path) { return process_md5(path); });
  }
  // The callback holds `this`, so the file system must outlive the request.
  send_batch(Batch::kMd5, map({{"files", path_list(paths)}}), [this, cb](const Value& reply) {
    // A PC puts succ_data and fail_data at the top level of the reply; the phones nest them in
    // result_ext.
    const Value results = on_windows() ? reply : reply["result_ext"];
    const Value digests = table_or_empty(results["succ_data"]);
    if (reply["succ"].truthy()) {
      cb(true, digests);
    } else {
      // Digests that did succeed are passed on with a failure too, so the caller can keep them.
      cb(false, reply["code"], reply["msg"], digests, results["fail_data"]);
    }
  });
}

void FileSystem::process_batch_info(const Value& paths, Callback cb, const Value& opts) {
  if (!has_batches_) {
    // Like the copy above, this borrows `opts` by reference and relies on the operation ending
    // within the call.
    return use<StdFile>().batch_info_op(paths, cb,
                                        [&](std::string_view path) { return status_of(path, opts); });
  }
  send_batch(Batch::kInfo, map({{"files", path_list(paths)}, {"opts", opts}}),
             [this, cb](const Value& reply) { report_statuses(reply, cb); });
}

FileStatus FileSystem::status_of(std::string_view path, const Value& opts) {
  return use<StdFile>().exists_status(path, opts);
}

void FileSystem::describe(Exports& exports) {
  exports.constant("sep", sep());
  exports.function("join", &FileSystem::join);
  exports.function("dirname", &FileSystem::dirname);
  // An empty directory name is exported as nil, so a caller can test for its absence.
  exports.function("get_ext_file_dir",
                   [this] { return get_ext_file_dir().empty() ? Value() : Value(get_ext_file_dir()); });
  if (!on_ios()) exports.function("get_sys_dirs", &FileSystem::get_sys_dirs);

  exports.function("readfile", &FileSystem::readfile);
  exports.function("readfile_fullpath", [this](const Value& path) { return readfile_fullpath(path.text()); });
  exports.function("writefile_fullpath", [this](const Value& path, const Value& data, const Value& append,
                                                const Value& is_b64) {
    // values() spreads the result into (true), (true, path), (false) or (false, code, message).
    return writefile_fullpath(path.text(), data, StdFile::appends(append), is_b64.is_true()).values();
  });

  exports.function("is_support_handling_file_cache", &FileSystem::is_support_handling_file_cache);
  exports.function("release_bundle_res", [this](const Value& src, const Value& dst, Callback cb) {
    release_bundle_res(src.text(), dst.text(), cb);
  });
  exports.function("zip", [this](const Value& src, std::optional<std::string_view> name, const Value& dst,
                                 Callback cb) { zip(src.text(), name, dst.text(), cb); });
  describe_primitives(exports);
}

void FileSystem::describe_primitives(Exports& exports) {
  // Methods whose results need no unpacking are exported directly; those that return a FileResult
  // or FileDigest go through a lambda that calls values().
  exports.function("process_exists", &FileSystem::process_exists);
  exports.function("process_make_dirs", &FileSystem::process_make_dirs);
  exports.function("process_is_directory",
                   [this](std::string_view path) { return process_is_directory(path).values(); });
  exports.function("process_remove", [this](std::string_view path) { return process_remove(path).values(); });
  exports.function("process_md5", [this](std::string_view path) { return process_md5(path).values(); });
  exports.function("process_rename", [this](std::string_view src, std::string_view dst) {
    return process_rename(src, dst).values();
  });
  exports.function("process_copy", [this](std::string_view src, std::string_view dst, const Value& opts) {
    return process_copy(src, dst, opts).values();
  });
  exports.function("process_batch_remove", &FileSystem::process_batch_remove);
  exports.function("process_batch_rename", &FileSystem::process_batch_rename);
  exports.function("process_batch_copy", &FileSystem::process_batch_copy);
  exports.function("process_batch_md5", &FileSystem::process_batch_md5);
  exports.function("process_batch_info", &FileSystem::process_batch_info);
  // The answer comes through the callback, so there is no result to unpack here; the lambda only
  // takes the path's text.
  exports.function("process_list_directory", [this](const Value& path, bool recursive, Callback cb) {
    process_list_directory(path.text(), recursive, cb);
  });
  exports.function("process_list_bundle", [this](const Value& path, bool recursive, Callback cb) {
    process_list_bundle(path.text(), recursive, cb);
  });
}

}  // namespace vuvodez
