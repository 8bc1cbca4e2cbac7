#include "vuvodez/platform/std_file.h"

#include <algorithm>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

using Mode = FileStream::Mode;

constexpr std::string_view kTag = "stdfile";

constexpr size_t kCopyBlock = 64 * 1024;
constexpr int64_t kDigestBlock = 200 * 1024;
constexpr std::string_view kDigestOfNothing = "d41d8cd98f00b204e9800998ecf8427e";

// Windows opens these as devices in any folder and with any extension, and ignores blanks before the dot.
constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
constexpr std::string_view kNumberedDevices[] = {"com", "lpt"};
constexpr std::string_view kDeviceNumbers[] = {"0", "1", "2", "3", "4", "5", "6",
                                               "7", "8", "9", "¹", "²", "³"};

bool names_a_device(std::string_view component) {
  std::string stem = to_lower(component.substr(0, component.find('.')));
  while (stem.ends_with(' ')) stem.pop_back();
  const auto is_in = [](const auto& names, std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  if (is_in(kDevices, stem)) return true;
  constexpr size_t kPrefix = 3;
  return stem.size() > kPrefix && is_in(kNumberedDevices, std::string_view(stem).substr(0, kPrefix)) &&
         is_in(kDeviceNumbers, std::string_view(stem).substr(kPrefix));
}

}  // namespace

// A PC host may be played on a system that knows only "/".
const std::string& StdFile::system_path(std::string_view path, size_t buffer) const {
  std::string& kept = kept_paths_[buffer];
#ifndef _WIN32
  if (on_windows()) return kept = replace_all(path, "\\", "/");
#endif
  return kept.assign(path);
}

FileStream StdFile::open(std::string_view path, Mode mode) const {
  if (std::optional<std::string> fault = windows_name_fault(path))
    return FileStream::refused(std::move(*fault));
  ++file_calls_;
  if (mode == Mode::kRead) return {system_path(path, 0), mode};
  switch (sdk().file_change()) {
    case FileChange::kWhole:
      return {system_path(path, 0), mode};
    case FileChange::kCut:
      return FileStream::cut_off(system_path(path, 0), mode, /*opens=*/true);
    case FileChange::kLost:
      break;
  }
  return FileStream::cut_off(system_path(path, 0), mode, /*opens=*/false);
}

std::optional<std::string> StdFile::ansi_path(std::string_view path) const {
  if (!on_windows() || !host().has("utf8_to_acp")) return std::nullopt;
  const Value converted = host().call("utf8_to_acp", path).first();
  if (!converted.has_text()) return std::nullopt;
  if (converted.text() == path) return converted.text();
  const Value back = host().has("acp_to_utf8") ? host().call("acp_to_utf8", converted).first() : Value();
  if (back.is_text() && back.text() == path) return converted.text();
  use<Log>().warn(kTag, "refused to open ", path, " by its code-page name ", converted,
                  ": the code page turns it into another name");
  return std::nullopt;
}

std::optional<std::string> StdFile::windows_name_fault(std::string_view path) const {
  if (!on_windows()) return std::nullopt;
  for (size_t start = 0; start < path.size();) {
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == "." || component == "..") continue;
    std::optional<std::string> fault;
    if (component.ends_with('.') || component.ends_with(' ')) {
      fault = concat("Windows drops the dot or space that ends \"", component, "\"");
    } else if (names_a_device(component)) {
      fault = concat("Windows opens \"", component, "\" as a device");
    }
    if (!fault) continue;
    use<Log>().warn(kTag, "refused to open ", path, ": ", *fault);
    return fault;
  }
  return std::nullopt;
}

std::optional<std::string> StdFile::windows_name_fault(std::initializer_list<std::string_view> paths) const {
  for (const std::string_view path : paths) {
    if (std::optional<std::string> fault = windows_name_fault(path)) return fault;
  }
  return std::nullopt;
}

// A look opens nothing, so a device is never opened by it.
bool StdFile::exists(std::string_view path) const {
  const std::string& system = system_path(path, 0);
  ++file_calls_;
  const FileStream::Kind kind = FileStream::look(system).kind;
  if (kind == FileStream::Kind::kUnknown) return static_cast<bool>(open(path));
  return kind != FileStream::Kind::kMissing;
}

FileStatus StdFile::size_status(std::string_view path) const {
  ++file_calls_;
  const FileStream::Look seen = FileStream::look(system_path(path, 0));
  if (seen.kind == FileStream::Kind::kRegular) return {.exists = true, .size = seen.size};
  if (seen.kind == FileStream::Kind::kMissing) return {};
  FileStream file = open(path);  // A folder's end position is what the system makes of it.
  if (!file) return {};
  return {.exists = true, .size = file.size()};
}

FileStatus StdFile::exists_status(std::string_view path, const Value& opts) {
  const Value base = opts["base_path"];
  FileStream file = base.has_text() ? open(use<Path>().join(base.text(), path)) : open(path);
  if (!file) return {};
  if (!opts["check_size"].truthy()) return {.exists = true};
  return {.exists = true, .size = file.size()};
}

// A destination's folder is looked for only when the rename fails: most renames land beside their source.
FileResult StdFile::rename(std::string_view src, std::string_view dst) {
  if (const std::optional<std::string> fault = windows_name_fault({src, dst})) {
    return FileResult::failure(MIVO_LIB_ERROR::FILE_RENAME_FAILED, *fault);
  }
  if (sdk().file_change() != FileChange::kWhole) {
    use<Path>().ensure_parent_dir(dst);
    return FileResult::success();
  }
  const auto attempt = [&] {
    ++file_calls_;
    return FileStream::rename(system_path(src, 0), system_path(dst, 1));
  };
  std::optional<std::string> error = attempt();
  if (error && use<Path>().ensure_parent_dir(dst)) error = attempt();
  return error ? FileResult::failure(MIVO_LIB_ERROR::FILE_RENAME_FAILED, *error) : FileResult::success();
}

FileResult StdFile::remove(std::string_view path) const {
  if (const std::optional<std::string> fault = windows_name_fault(path)) {
    return FileResult::failure(MIVO_LIB_ERROR::FILE_REMOVE_FILE_FAILED, *fault);
  }
  if (sdk().file_change() != FileChange::kWhole) return FileResult::success();
  ++file_calls_;
  const std::optional<std::string> error = FileStream::remove(system_path(path, 0));
  return error ? FileResult::failure(MIVO_LIB_ERROR::FILE_REMOVE_FILE_FAILED, *error) : FileResult::success();
}

FileResult StdFile::copy(std::string_view src, std::string_view dst, bool need_override) {
  using MIVO_LIB_ERROR::FILE_ALREADY_EXISTS, MIVO_LIB_ERROR::FILE_OPEN_FAILED;
  FileStream source = open(src);
  // A directory may open, but cannot be read: find out while the destination is still whole.
  std::string block = source.read(kCopyBlock);
  if (!source) return copy_failure(FILE_OPEN_FAILED, kOriginOpenFailed, src);
  if ((!need_override && exists(dst)) || FileStream::is_same_file(system_path(src, 0), system_path(dst, 1))) {
    return copy_failure(FILE_ALREADY_EXISTS, "dest already exists", dst);
  }

  use<Path>().ensure_parent_dir(dst);
  FileStream target = open(dst, Mode::kReplace);
  if (!target) return copy_failure(FILE_OPEN_FAILED, "target file open failed", dst);
  while (!block.empty() && target.write(block)) block = source.read(kCopyBlock);
  if (!target.close()) return copy_failure(FILE_OPEN_FAILED, target.error(), dst);
  if (!source) return copy_failure(FILE_OPEN_FAILED, source.error(), src);
  return FileResult::success();
}

FileResult StdFile::copy_failure(int code, std::string_view message, std::string_view path) {
  use<Log>().plain("copy failed, ", message, ": ", path);
  return FileResult::failure(code, message);
}

FileDigest StdFile::md5(std::string_view path) {
  FileStream file = open(path);
  FileDigest result = md5_of(file);
  use<Log>().plain("md5 of ", path, ": ", result ? result.hex : result.failure.message);
  return result;
}

FileDigest StdFile::md5_of(FileStream& file) {
  if (!file) return FileDigest::failed(MIVO_LIB_ERROR::ZIP_FILE_NOT_EXISTS, "file not exists");
  const int64_t size = file.size();
  if (size < 0) return FileDigest::failed(MIVO_LIB_ERROR::FILE_SIZE_GET_FAILED, "file size get failed");
  const std::optional<std::string> hex =
      digest(size, [&](int64_t, size_t count) { return file.read(count); });
  if (!hex) return FileDigest::failed(MIVO_LIB_ERROR::FILE_MD5_CHECK_FAILED, "md5 check nil");
  return {.hex = *hex};
}

std::optional<std::string> StdFile::digest(int64_t size, const BlockReader& read) {
  if (size == 0) return std::string(kDigestOfNothing);
  IncrementalMd5 context = use<Md5>().new_inc_md5();
  for (int64_t offset = 0; offset < size;) {
    const std::string block = read(offset, static_cast<size_t>(std::min(kDigestBlock, size - offset)));
    if (block.empty()) return std::nullopt;
    context.update_md5(block);
    offset += static_cast<int64_t>(block.size());
  }
  const std::optional<std::string> bytes = context.finish_md5();
  if (!bytes) return std::nullopt;
  return to_hex(*bytes);
}

FileResult StdFile::write_file(std::string_view path, const Value& data, bool append, bool is_b64) {
  if (path.empty()) {
    use<Log>().plain("writefile failed, full_path is invalid,");
    return FileResult::failure();
  }
  make_dirs_if_supported(Path::parent_dir(path).parent);
  return do_write_file(path, data, append, is_b64);
}

std::optional<bool> StdFile::make_dirs_if_supported(std::string_view directory) {
  if (!use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS)) return std::nullopt;
  return use<File>().make_dirs(directory);
}

FileResult StdFile::do_write_file(std::string_view path, const Value& data, bool append, bool is_b64) {
  const Value bytes = bytes_to_write(data, is_b64);
  if (bytes.is_nil()) return FileResult::failure();
  FileStream file = open(path, append ? Mode::kAppend : Mode::kReplace);
  // A whole file is on the disk before it is answered, so that a rename may then put it in place.
  if (file.write(bytes.text()) && (append || file.sync()) && file.close()) return FileResult::written(path);
  use<Log>().plain("writefile error!!! path = ", path);
  return FileResult::failure();
}

Value StdFile::bytes_to_write(const Value& data, bool is_b64) {
  Value bytes = data.is_number() ? Value(to_text(data)) : data;
  if (is_b64 && bytes.is_text()) bytes = use<Crypt>().base64decode(bytes.text());
  if (bytes.is_text()) return bytes;
  use<Log>().plain("writefile error!!! invalid data");
  return {};
}

void StdFile::batch_src_dst_operation(const Value& files, const PairOperation& operation,
                                      const Callback& cb) {
  BatchFailures failures;
  for (const Value::Entry& file : files.entries()) {
    failures.add(file.key, operation(file.key.text(), file.value.text()));
  }
  if (!files.empty()) {
    use<Log>().plain("batch operation count:", files.size(), ", result:", failures.empty(),
                     ", code:", failures.last().code, ", msg:", failures.last().message);
  }
  failures.report(cb);
}

void StdFile::batch_md5_op(const Value& paths, const Callback& cb,
                           const std::function<FileDigest(std::string_view)>& digest_of) {
  const Value digests = map();
  BatchFailures failures;
  for (const Value& path : paths.items()) {
    if (const FileDigest result = digest_of(path.text())) {
      digests.set(path.text(), result.hex);
    } else {
      failures.add(path, result.failure);
    }
  }
  if (failures.empty()) {
    cb(true, digests);
  } else {
    cb(false, failures.last().code, failures.last().message, digests, failures.by_path());
  }
}

void StdFile::batch_info_op(const Value& paths, const Callback& cb,
                            const std::function<FileStatus(std::string_view)>& status_of) {
  use<Log>().plain("batch info count:", paths.size());
  const Value statuses = map();
  for (const Value& path : paths.items()) {
    if (path.is_text()) statuses.set(path.text(), status_of(path.text()).to_value());
  }
  cb(statuses);
}

void StdFile::batch_rename(const Value& files, const Callback& cb) {
  batch_src_dst_operation(
      files, [this](std::string_view src, std::string_view dst) { return rename(src, dst); }, cb);
}

void StdFile::batch_copy(const Value& files, const Callback& cb, bool need_override) {
  batch_src_dst_operation(
      files, [&](std::string_view src, std::string_view dst) { return copy(src, dst, need_override); }, cb);
}

void StdFile::batch_md5(const Value& paths, const Callback& cb) {
  batch_md5_op(paths, cb, [this](std::string_view path) { return md5(path); });
}

void StdFile::batch_info(const Value& paths, const Callback& cb, const Value& opts) {
  batch_info_op(paths, cb, [&](std::string_view path) { return exists_status(path, opts); });
}

void StdFile::describe(Exports& exports) {
  exports.function("rename",
                   [this](std::string_view src, std::string_view dst) { return rename(src, dst).values(); });
  exports.function("copy", [this](std::string_view src, std::string_view dst, std::optional<bool> replace) {
    return copy(src, dst, replace.value_or(true)).values();
  });
  exports.function("remove", [this](std::string_view path) { return remove(path).values(); });
  exports.function("md5", [this](std::string_view path) { return md5(path).values(); });
  exports.function("exists", &StdFile::exists);
  exports.function("exists_status", [this](std::string_view path, const Value& opts) {
    const FileStatus status = exists_status(path, opts);
    return Values{status.exists, status.size};
  });
  exports.function("_do_write_file", [this](std::string_view path, const Value& data, const Value& append,
                                            const Value& is_b64) {
    return do_write_file(path, data, append.is_true(), is_b64.is_true()).values();
  });
  exports.function("write_file",
                   [this](const Value& path, const Value& data, const Value& append, const Value& is_b64) {
                     return write_file(path.text(), data, appends(append), is_b64.is_true()).values();
                   });
  describe_batches(exports);
}

void StdFile::describe_batches(Exports& exports) {
  exports.function("batch_rename", &StdFile::batch_rename);
  exports.function("batch_md5", &StdFile::batch_md5);
  exports.function("batch_info", &StdFile::batch_info);
  exports.function("batch_copy", [this](const Value& files, Callback cb, std::optional<bool> replace) {
    batch_copy(files, cb, replace.value_or(true));
  });
  exports.function("batch_src_dst_operation", [this](const Value& files, Callback handler, Callback cb,
                                                     const Value& ext) {
    batch_src_dst_operation(
        files,
        [&](std::string_view src, std::string_view dst) { return FileResult::of(handler(src, dst, ext)); },
        cb);
  });
  exports.function(
      "batch_info_op", [this](const Value& paths, Callback cb, const Value& opts, Callback handler) {
        batch_info_op(paths, cb, [&](std::string_view path) {
          const Values status = handler(path, opts);
          return status[0].truthy() ? FileStatus{.exists = true, .size = status[1].integer()} : FileStatus();
        });
      });
}

}  // namespace vuvodez
