#include "vuvodez/platform/mobile_file_system.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/std_file.h"

namespace vuvodez {
namespace {

constexpr std::string_view kBadArguments = "参数错误";

// Answered at the next tick, as the host's own refusal would be.
void refuse(HostCalls& calls, Callback cb, std::string_view message) {
  calls.answer_later(std::move(cb), {map({{"succ", false}, {"msg", message}})});
}

Callback with_record(Callback cb) {
  return [cb](const Value& reply) { cb(table_or_empty(reply)); };
}

}  // namespace

std::optional<std::string> MobileFileSystem::base_for(bool has_arguments, const Callback& cb) {
  const std::string directory = has_arguments ? ask_ext_file_dir() : "";
  if (!directory.empty()) return directory + "/";
  refuse(use<HostCalls>(), cb, has_arguments ? "external files dir is invalid" : kBadArguments);
  return std::nullopt;
}

void MobileFileSystem::release_bundle_res(std::string_view src, std::string_view dst, Callback cb) {
  if (const auto base = base_for(!src.empty() && !dst.empty(), cb)) {
    send_release(src, concat(*base, dst), with_record(std::move(cb)));
  }
}

void MobileFileSystem::unzip(std::string_view src, std::string_view dst, Callback cb) {
  if (const auto base = base_for(!src.empty() && !dst.empty(), cb)) {
    unzip_full_path(concat(*base, src), concat(*base, dst), std::move(cb));
  }
}

void MobileFileSystem::unzip_full_path(std::string_view src, std::string_view dst, Callback cb) {
  if (src.empty() || dst.empty()) return refuse(use<HostCalls>(), std::move(cb), kBadArguments);
  send_unzip(src, dst, with_record(std::move(cb)));
}

void MobileFileSystem::size(std::string_view path, Callback cb) {
  if (const auto base = base_for(!path.empty(), cb))
    send_size(concat(*base, path), with_record(std::move(cb)));
}

void MobileFileSystem::zip(std::string_view src, std::optional<std::string_view> file_name,
                           std::string_view dst, Callback cb) {
  if (src.empty() || dst.empty()) {
    use<HostCalls>().answer_later(std::move(cb), {false, kZipFailed, kBadArguments});
    return;
  }
  const std::string name = file_name ? std::string(*file_name) : to_text(sdk().wall_time());
  send_zip(src, name, dst, [this, cb](const Value& reply) {
    const Value data = reply["data"].or_else("");
    if (on_android() ? reply["succ"] == 1 : reply["succ"].truthy()) {
      cb(true, data);
    } else {
      cb(false, kZipFailed, data);
    }
  });
}

FileResult MobileFileSystem::process_rename(std::string_view src, std::string_view dst) {
  return use<StdFile>().rename(src, dst);
}

FileResult MobileFileSystem::confirm_removal(std::string_view path) {
  return use<StdFile>().exists(path) ? removal_failure() : FileResult::success();
}

void MobileFileSystem::process_list_directory(std::string_view path, bool recursive, Callback cb) {
  list_entries(false, path, recursive, std::move(cb));
}

void MobileFileSystem::process_list_bundle(std::string_view path, bool recursive, Callback cb) {
  list_entries(true, path, recursive, std::move(cb));
}

void MobileFileSystem::list_entries(bool in_bundle, std::string_view path, bool recursive, Callback cb) {
  if (!has_batches()) {
    cb();
    return;
  }
  send_list(in_bundle, path, recursive, [cb](const Value& entries) { cb(entries.or_else(list())); });
}

void MobileFileSystem::describe(Exports& exports) {
  FileSystem::describe(exports);
  exports.function("writefile", [this](std::string_view name, const Value& data, const Value& append,
                                       const Value& is_b64) {
    return writefile(name, data, StdFile::appends(append), is_b64.is_true()).values();
  });
  exports.function("unzip", [this](const Value& src, const Value& dst, Callback cb) {
    unzip(src.text(), dst.text(), cb);
  });
  exports.function("unzip_full_path", [this](const Value& src, const Value& dst, Callback cb) {
    unzip_full_path(src.text(), dst.text(), cb);
  });
  exports.function("size", [this](const Value& path, Callback cb) { size(path.text(), cb); });
  exports.function("file_md5", [this](std::string_view path) { return file_md5(path).values(); });
}

}  // namespace vuvodez
