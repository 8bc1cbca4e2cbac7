#include "vuvodez/platform/android/android_file_system.h"

#include <array>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

std::string AndroidFileSystem::ask_ext_file_dir() {
  return use<HostCalls>().sync_command("GET_EXT_STG_DIR")["path"].text();
}

Value AndroidFileSystem::get_sys_dirs() { return use<HostCalls>().sync_command("GET_SYS_PATHS"); }

std::optional<std::string> AndroidFileSystem::readfile(std::string_view name, bool) {
  const std::string& directory = get_ext_file_dir();
  if (!directory.empty()) return readfile_fullpath(concat(directory, '/', name));
  use<Log>().plain("readfile failed, external files dir is invalid,");
  return std::nullopt;
}

FileResult AndroidFileSystem::writefile(std::string_view name, const Value& data, bool append, bool is_b64) {
  const std::string& directory = get_ext_file_dir();
  if (directory.empty()) {
    use<Log>().plain("writefile failed, ext files dir is invalid,");
    return FileResult::failure();
  }
  const std::string path = concat(directory, '/', name);
  use<Log>().plain("writefile path = ", path);
  return writefile_fullpath(path, data, append, is_b64);
}

FileResult AndroidFileSystem::writefile_fullpath(std::string_view path, const Value& data, bool append,
                                                 bool is_b64) {
  if (!path.empty()) use<Log>().plain("writefile path = ", path);
  return use<StdFile>().write_file(path, data, append, is_b64);
}

bool AndroidFileSystem::is_support_handling_file_cache() {
  return use<HostCalls>().sync_command("IS_SUPPORT_HANDLING_FILE_CACHE")["value"].truthy();
}

FileDigest AndroidFileSystem::file_md5(std::string_view path) {
  return {.hex = use<HostCalls>().sync_command("GET_FILE_MD5", map({{"path", path}}))["value"].text()};
}

bool AndroidFileSystem::process_exists(std::string_view path) { return use<StdFile>().exists(path); }

FileResult AndroidFileSystem::process_is_directory(std::string_view path) {
  if (!has_batches()) return FileResult::failure();
  const Value reply = use<HostCalls>().sync_command("FILE_IS_DIRECTORY", map({{"path", path}}));
  return FileResult::of({reply["value"], reply["code"], reply["msg"]});
}

bool AndroidFileSystem::process_make_dirs(std::string_view path) {
  const bool made = use<HostCalls>().sync_command("MAKE_DIRS", map({{"path", path}}))["succ"].truthy();
  use<Log>().plain("make_dirs, path:", path, ", result:", made);
  return made;
}

FileResult AndroidFileSystem::process_remove(std::string_view path) {
  const Value removed = use<HostCalls>().sync_command("FILE_DELETE", map({{"path", path}}))["succ"];
  return removed.is_bool() ? FileResult::of({removed}) : confirm_removal(path);
}

FileResult AndroidFileSystem::process_copy(std::string_view src, std::string_view dst, const Value& opts) {
  if (!has_batches()) return use<StdFile>().copy(src, dst, overrides(opts));
  const Value reply = use<HostCalls>().sync_command(
      "FILE_COPY", map({{"src_path", src}, {"dst_path", dst}, {"need_override", overrides(opts)}}));
  return FileResult::of({reply["succ"], reply["code"], reply["msg"]});
}

FileDigest AndroidFileSystem::process_md5(std::string_view path) { return use<StdFile>().md5(path); }

FileSystem::Resolved AndroidFileSystem::process_resolve(std::string_view path) {
  const Value reply = use<HostCalls>().sync_command(host_names::RESOLVE_PATH, map({{"path", path}}));
  // Only a host that knows the command answers `succ`; what else answers is an older host's.
  if (!reply["succ"].is_true()) return {Resolved::Kind::kUnsupported, {}};
  const Value& resolved = reply["path"];
  if (!resolved.is_text() || resolved.text().empty()) return {Resolved::Kind::kFailed, {}};
  return {Resolved::Kind::kResolved, resolved.text()};
}

void AndroidFileSystem::send_batch(Batch batch, const Value& request, Callback cb) {
  constexpr std::array kCodes{"FILE_BATCH_REMOVE", "FILE_BATCH_RENAME", "FILE_BATCH_COPY", "FILE_BATCH_MD5",
                              "FILE_BATCH_INFO"};
  use<HostCalls>().async_command(kCodes[static_cast<size_t>(batch)], request, std::move(cb));
}

void AndroidFileSystem::report_statuses(const Value& reply, const Callback& cb) const {
  cb(table_or_empty(reply["result_ext"]));
}

void AndroidFileSystem::send_release(std::string_view src, std::string_view dst, Callback cb) {
  use<HostCalls>().async_command("RELASE_BUILTIN_RES", map({{"src", src}, {"dst", dst}}), std::move(cb));
}

void AndroidFileSystem::send_zip(std::string_view src, std::string_view file_name, std::string_view dst,
                                 Callback cb) {
  use<HostCalls>().async_command("ZIP_FILE", map({{"src", src}, {"file_name", file_name}, {"dst", dst}}),
                                 std::move(cb));
}

void AndroidFileSystem::send_unzip(std::string_view src, std::string_view dst, Callback cb) {
  use<HostCalls>().async_command("UNZIP", map({{"src", src}, {"dst", dst}}), std::move(cb));
}

void AndroidFileSystem::send_size(std::string_view path, Callback cb) {
  use<HostCalls>().async_command("get_file_size", map({{host_names::kFileSizePathKey, path}}), std::move(cb));
}

void AndroidFileSystem::send_list(bool in_bundle, std::string_view path, bool recursive, Callback cb) {
  use<HostCalls>().async_command(in_bundle ? "FILE_LIST_BUNDLE" : "FILE_LIST_DIRECTORY",
                                 map({{"path", path}, {"recur", recursive}}),
                                 [cb](const Value& reply) { cb(reply["value"]); });
}

void AndroidFileSystem::describe(Exports& exports) {
  MobileFileSystem::describe(exports);
  exports.function("_test_reset_exit_file_dir", [this] { forget_ext_file_dir(); });
}

}  // namespace vuvodez
