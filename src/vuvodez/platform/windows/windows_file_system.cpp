#include "vuvodez/platform/windows/windows_file_system.h"

#include <array>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#win";
// The last argument of the host's `writefile`.
constexpr int kIsFullPath = 1;

FileResult invalid_data() {
  return FileResult::failure(MIVO_LIB_ERROR::PARAMETER_INVALID, "file data invalid");
}

// The host's `writefile` answers a count, a boolean or nothing.
bool has_written(const Value& answer) {
  return answer.is_number() ? *answer.number() > 0 : !answer.is_false();
}

}  // namespace

template <class Attempt, class... Paths>
auto WindowsFileSystem::with_ansi_retry(Attempt attempt, Paths... paths) {
  auto result = attempt(use<StdFile>(), paths...);
  if (result || !host().has("utf8_to_acp")) return result;
  return attempt(use<StdFile>(), use<StdFile>().ansi_path(paths).value_or(std::string(paths))...);
}

std::string WindowsFileSystem::ask_ext_file_dir() { return get_sys_dirs()["program_private_dir"].text(); }

Value WindowsFileSystem::get_sys_dirs() {
  if (host().has("get_paths")) return json::decode_if_text(host().call("get_paths").first());
  use<Log>().plain("get_sys_dirs get_paths not support");
  return {};
}

// The host resolves a relative name itself.
std::optional<std::string> WindowsFileSystem::readfile(std::string_view name, bool) {
  return readfile_fullpath(name);
}

FileResult WindowsFileSystem::writefile(std::string_view name, const Value& data, bool append, bool) {
  const std::optional<Value> answer = write_relative(name, data, append);
  return answer && !answer->is_false() ? FileResult::success() : FileResult::failure();
}

std::optional<Value> WindowsFileSystem::write_relative(std::string_view name, const Value& data,
                                                       bool append) {
  try {
    require(data.is_text() || data.is_number(), "invalid data");
    return call_writefile({name, data, append ? 1 : 0});
  } catch (const Error& error) {
    use<Log>().debug(kTag, "windows failed to writefile, error: ", error.what());
    return std::nullopt;
  }
}

Value WindowsFileSystem::call_writefile(Args args) {
  require(host().has("writefile"), "the host has no writefile");
  return host().function("writefile").apply(args).first();
}

FileResult WindowsFileSystem::writefile_fullpath(std::string_view path, const Value& data, bool append,
                                                 bool is_b64) {
  if (path.empty()) {
    use<Log>().plain("writefile failed, full_path is invalid,");
    return invalid_data();
  }
  if (std::optional<std::string> fault = use<StdFile>().windows_name_fault(path)) {
    return FileResult::failure(MIVO_LIB_ERROR::FILE_OPEN_FAILED, *fault);
  }
  if (use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::FILE_DIR_OPERATION)) {
    return write_through_host(path, data, append, is_b64);
  }
  return write_directly(path, data, append, is_b64);
}

FileResult WindowsFileSystem::write_through_host(std::string_view path, const Value& data, bool append,
                                                 bool is_b64) {
  const Value bytes = use<StdFile>().bytes_to_write(data, is_b64);
  if (bytes.is_nil()) return invalid_data();
  try {
    return {.ok = has_written(call_writefile({path, bytes, append ? 1 : 0, kIsFullPath}))};
  } catch (const Error& error) {
    use<Log>().debug(kTag, "windows failed to writefile new, error: ", error.what());
    return FileResult::failure();
  }
}

FileResult WindowsFileSystem::write_directly(std::string_view path, const Value& data, bool append,
                                             bool is_b64) {
  use<Log>().debug(kTag, "not support write full path");
  use<Path>().ensure_parent_dir(path);
  FileResult result = use<StdFile>().do_write_file(path, data, append, is_b64);
  const std::optional<std::string> ansi = result ? std::nullopt : use<StdFile>().ansi_path(path);
  if (!ansi) return result;
  result = use<StdFile>().do_write_file(*ansi, data, append, is_b64);
  use<Log>().plain("write_file acp begin:", *ansi, ", ret:", result.ok);
  return result;
}

bool WindowsFileSystem::is_support_handling_file_cache() { return true; }

// A PC has no package to release from; it says so at the next tick, as a phone's host answers.
void WindowsFileSystem::release_bundle_res(std::string_view, std::string_view, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false, "not support"});
}

bool WindowsFileSystem::process_exists(std::string_view path) {
  if (host().has("is_file_exists")) return host().call("is_file_exists", path)[0].truthy();
  return with_ansi_retry([](StdFile& files, std::string_view p) { return files.exists(p); }, path);
}

FileResult WindowsFileSystem::process_is_directory(std::string_view path) {
  return has_batches() ? FileResult::of(host().call("is_directory", path)) : FileResult::failure();
}

bool WindowsFileSystem::process_make_dirs(std::string_view path) {
  if (!host().has("make_dirs")) {
    use<Log>().plain("make_dirs");
    FileStream file = use<StdFile>().open(path);
    file.read(1);  // Where a directory opens, this is what fails.
    return static_cast<bool>(file);
  }
  const bool made = json::decode_if_text(host().call("make_dirs", path).first())["succ"].truthy();
  use<Log>().plain("make_dirs, path:", path, ", result:", made);
  return made;
}

// The host's own file functions open a name as the system reads it too, so a refused name never reaches them.
FileResult WindowsFileSystem::process_remove(std::string_view path) {
  if (std::optional<std::string> fault = use<StdFile>().windows_name_fault(path)) {
    return FileResult::failure(MIVO_LIB_ERROR::FILE_REMOVE_FILE_FAILED, *fault);
  }
  FileResult result = FileResult::of(host().call("removefile", path));
  if (result || has_batches()) return result;
  return with_ansi_retry([](StdFile& files, std::string_view p) { return files.remove(p); }, path);
}

FileResult WindowsFileSystem::process_rename(std::string_view src, std::string_view dst) {
  if (std::optional<std::string> fault = use<StdFile>().windows_name_fault({src, dst})) {
    return FileResult::failure(MIVO_LIB_ERROR::FILE_RENAME_FAILED, *fault);
  }
  if (host().has("renamefile")) return FileResult::of(host().call("renamefile", src, dst));
  return with_ansi_retry(
      [](StdFile& files, std::string_view from, std::string_view to) { return files.rename(from, to); }, src,
      dst);
}

FileResult WindowsFileSystem::process_copy(std::string_view src, std::string_view dst, const Value& opts) {
  if (std::optional<std::string> fault = use<StdFile>().windows_name_fault({src, dst})) {
    return FileResult::failure(MIVO_LIB_ERROR::FILE_OPEN_FAILED, *fault);
  }
  const bool replace = overrides(opts);
  if (host().has("copy_file")) return FileResult::of(host().call("copy_file", src, dst, replace));
  return with_ansi_retry([replace](StdFile& files, std::string_view from,
                                   std::string_view to) { return files.copy(from, to, replace); },
                         src, dst);
}

FileDigest WindowsFileSystem::process_md5(std::string_view path) {
  FileDigest result =
      host().has("readfile_offset_length") && host().has("file_length")
          ? md5_through_host(path)
          : with_ansi_retry([](StdFile& files, std::string_view p) { return files.md5(p); }, path);
  use<Log>().plain("read md5 return :", result ? result.hex : "nil");
  return result;
}

FileSystem::Resolved WindowsFileSystem::process_resolve(std::string_view path) {
  return resolve_by_function(path);
}

FileDigest WindowsFileSystem::md5_through_host(std::string_view path) {
  if (!process_exists(path)) {
    return FileDigest::failed(VUVODEZ_ERROR_CODES::RES_FILE_NOT_EXISTS, "file not exists");
  }
  const int64_t length = host().call("file_length", path)[0].integer_or(-1);
  if (length < 0) {
    use<Log>().plain("get file size failed for path:", path);
    return FileDigest::failed(MIVO_LIB_ERROR::FILE_SIZE_GET_FAILED, "file size error");
  }
  const std::optional<std::string> hex = use<StdFile>().digest(length, [&](int64_t offset, size_t count) {
    return std::string(host().call("readfile_offset_length", path, offset, count)[0].text());
  });
  if (hex) return {.hex = *hex};
  use<Log>().plain("md5 data is empty for path:", path);
  return FileDigest::failed(MIVO_LIB_ERROR::FILE_MD5_FINISH_FAILED, "md5 finish error");
}

FileStatus WindowsFileSystem::status_of(std::string_view path, const Value& opts) {
  const Value base = opts["base_path"];
  const std::string full = base.has_text() ? use<Path>().join(base.text(), path) : std::string(path);
  if (!process_exists(full)) return {};
  if (!opts["check_size"].truthy()) return {.exists = true};
  if (host().has("file_length"))
    return {.exists = true, .size = host().call("file_length", full)[0].integer()};

  FileStream file = with_ansi_retry([](StdFile& files, std::string_view p) { return files.open(p); }, full);
  if (!file) return {.exists = true};
  return {.exists = true, .size = file.size()};
}

void WindowsFileSystem::process_list_directory(std::string_view path, bool recursive, Callback cb) {
  if (path.empty()) {
    cb();
  } else if (has_batches()) {
    use<Log>().plain("list_dir_ex, dir:", path);
    const auto on_reply = [cb](const Value& reply) {
      reply["data"].truthy() ? cb(reply["data"]) : cb(Value(), reply["code"], reply["msg"]);
    };
    use<HostCalls>().async_call("list_dir_ex", on_reply, path, recursive);
  } else {
    if (recursive) {
      use<Log>().plain(
          "!!! process_list_directory in old version could not do recursive list, if need please update new "
          "version");
    }
    cb(list_one_level(path));
  }
}

Value WindowsFileSystem::list_one_level(std::string_view path) {
  const std::string pattern = concat(path, path.ends_with('/') || path.ends_with('\\') ? "*" : "\\*");
  Value entries = list();
  for (const Value& name : host().call("listdir", pattern).first().items()) {
    entries.push(map({{"path", Path::trim_begin_separator(name.text())}, {"is_dir", false}}));
  }
  return entries;
}

void WindowsFileSystem::process_list_bundle(std::string_view, bool, Callback cb) { cb(); }

void WindowsFileSystem::send_batch(Batch batch, const Value& request, Callback cb) {
  constexpr std::array kFunctions{"batch_remove", "batch_rename", "batch_copy", "batch_md5", "batch_info"};
  const std::string_view function = kFunctions[static_cast<size_t>(batch)];
  use<Log>().plain(function, ", count:", request["files"].size());
  use<HostCalls>().async_call(function, std::move(cb), json::encode(request));
}

void WindowsFileSystem::report_statuses(const Value& reply, const Callback& cb) const {
  if (reply["succ"].truthy()) {
    cb(table_or_empty(reply["succ_info"]));
  } else {
    cb(Value(), reply["code"], reply["msg"]);
  }
}

void WindowsFileSystem::describe(Exports& exports) {
  FileSystem::describe(exports);
  exports.function("writefile", [this](std::string_view name, const Value& data, const Value& append) {
    return write_relative(name, data, append.is_true());
  });
  exports.function("list", [] {});
}

}  // namespace vuvodez
