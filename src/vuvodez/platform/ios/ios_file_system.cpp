#include "vuvodez/platform/ios/ios_file_system.h"

#include <array>
#include <utility>

#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// As a reply id: no answer is awaited.
constexpr int kNoReply = -1;

}  // namespace

std::string IosFileSystem::ask_ext_file_dir() {
  return use<HostCalls>().sync_call("sysinfo_paths")["document_path"].text();
}

std::optional<std::string> IosFileSystem::readfile(std::string_view name, bool from_bundle) {
  if (from_bundle) return read_through("lread", name);
  const std::string directory = ask_ext_file_dir();
  if (directory.empty()) return std::nullopt;
  return readfile_fullpath(concat(directory, '/', name));
}

FileResult IosFileSystem::writefile(std::string_view name, const Value& data, bool append, bool is_b64) {
  const std::string directory = ask_ext_file_dir();
  if (directory.empty()) return FileResult::failure();
  const std::string path = concat(directory, '/', name);
  process_make_dirs(HttpResUtils::get_parent_folder(path));
  const Value bytes = use<StdFile>().bytes_to_write(data, is_b64);
  if (bytes.is_nil()) return FileResult::failure();

  FileStream file =
      use<StdFile>().open(path, append ? FileStream::Mode::kAppend : FileStream::Mode::kReplace);
  const bool has_opened = static_cast<bool>(file);
  if (file.write(bytes.text()) && (append || file.sync()) && file.close()) return FileResult::written(path);
  use<Log>().plain("writefile error!!! path = ", path, "error = ", file.error());
  return has_opened ? FileResult::failure() : writefile_fullpath(path, bytes, append, false);
}

FileResult IosFileSystem::writefile_fullpath(std::string_view path, const Value& data, bool append,
                                             bool is_b64) {
  const Value bytes = use<StdFile>().bytes_to_write(data, is_b64);
  if (bytes.is_nil() || !host().has("writefile")) return FileResult::failure();
  const Value written = use<HostCalls>().sync_call("writefile", path, bytes, append ? 1 : 0);
  return written.is_false() ? FileResult::failure() : FileResult::written(path);
}

bool IosFileSystem::is_support_handling_file_cache() {
  return host().has("unzip") && host().has("release_bundle_res") && host().has("remove_files");
}

FileDigest IosFileSystem::file_md5(std::string_view path) {
  const Value hex = use<HostCalls>().sync_call("file_md5", path);
  if (!hex.has_text()) return FileDigest::failed(MIVO_LIB_ERROR::FILE_MD5_FINISH_FAILED, "md5 failed");
  return {.hex = hex.text()};
}

bool IosFileSystem::process_exists(std::string_view path) {
  return has_batches() ? use<HostCalls>().sync_call("file_exists", path).truthy()
                       : use<StdFile>().exists(path);
}

FileResult IosFileSystem::process_is_directory(std::string_view path) {
  return has_batches() ? FileResult::of(host().call("is_directory", path)) : FileResult::failure();
}

bool IosFileSystem::process_make_dirs(std::string_view path) {
  return json::decode_if_text(use<HostCalls>().sync_call("make_dirs", path))["succ"].truthy();
}

FileResult IosFileSystem::process_remove(std::string_view path) {
  host().call("remove_files", kNoReply, path);
  return confirm_removal(path);
}

FileResult IosFileSystem::process_copy(std::string_view src, std::string_view dst, const Value& opts) {
  if (!has_batches()) return use<StdFile>().copy(src, dst, overrides(opts));
  return FileResult::of(host().call("copy_file", src, dst, overrides(opts)));
}

FileDigest IosFileSystem::process_md5(std::string_view path) { return file_md5(path); }

void IosFileSystem::send_batch(Batch batch, const Value& request, Callback cb) {
  constexpr std::array kFunctions{"batch_remove", "batch_rename", "batch_copy", "batch_md5",
                                  "batch_file_info"};
  use<HostCalls>().async_call(kFunctions[static_cast<size_t>(batch)], decoding(std::move(cb)),
                              json::encode(request));
}

FileSystem::Resolved IosFileSystem::process_resolve(std::string_view path) {
  return resolve_by_function(path);
}

void IosFileSystem::report_statuses(const Value& reply, const Callback& cb) const {
  cb(table_or_empty(reply["result_ext"]["succ_data"]));
}

void IosFileSystem::send_release(std::string_view src, std::string_view dst, Callback cb) {
  use<HostCalls>().async_call("release_bundle_res", decoding(std::move(cb)), src, dst);
}

void IosFileSystem::send_zip(std::string_view src, std::string_view file_name, std::string_view dst,
                             Callback cb) {
  use<HostCalls>().async_call("zip_file", decoding(std::move(cb)), src, file_name, dst);
}

void IosFileSystem::send_unzip(std::string_view src, std::string_view dst, Callback cb) {
  use<HostCalls>().async_call("unzip", decoding(std::move(cb)), src, dst);
}

void IosFileSystem::send_size(std::string_view path, Callback cb) {
  use<HostCalls>().async_call("get_file_size", decoding(std::move(cb)), path);
}

void IosFileSystem::send_list(bool in_bundle, std::string_view path, bool recursive, Callback cb) {
  use<HostCalls>().async_call(in_bundle ? "list_bundle" : "list_directory", decoding(std::move(cb)), path,
                              recursive);
}

}  // namespace vuvodez
