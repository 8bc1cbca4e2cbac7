/*
 * Registers the file functions that an app calls, under each system's names and with its forms of
 * argument and result, and answers them from real files. `install` makes the files folder, adds
 * the set of one system and then the batches from a shared table. Changes the app asks for go
 * through `operations()` or through `write` and `make_dirs` here, and these consult
 * `next_file_change`, so a test can have a change lost or cut short; reads go straight to the
 * disk. `limit_to` afterwards takes functions away to leave a smaller host.
 */
#include "sandbox/host/file_service.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "sandbox/host/disk.h"
#include "sandbox/host/file_operations.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {
namespace {

namespace fs = std::filesystem;
namespace feature = NATIVE_SUPPORT_FUNCTION_NAMES;

// One batch operation with its name on each system and the method behind it. `install_batches` and
// `limit_to` both walk the table, so a row added here is registered and removed alike.
struct BatchFunction {
  std::string_view android, ios, windows;
  Value (FileOperations::*run)(const Value&) const;

  std::string_view name_on(Os os) const {
    return os == Os::kAndroid ? android : os == Os::kIos ? ios : windows;
  }
};

constexpr std::array<BatchFunction, 5> kBatchFunctions{{
    {"FILE_BATCH_REMOVE", "batch_remove", "batch_remove", &FileOperations::batch_remove},
    {"FILE_BATCH_RENAME", "batch_rename", "batch_rename", &FileOperations::batch_rename},
    {"FILE_BATCH_COPY", "batch_copy", "batch_copy", &FileOperations::batch_copy},
    {"FILE_BATCH_MD5", "batch_md5", "batch_md5", &FileOperations::batch_md5},
    {"FILE_BATCH_INFO", "batch_file_info", "batch_info", &FileOperations::batch_info},
}};

// A path that cannot be resolved gives nil.
Value resolved_text(const fs::path& path) {
  const std::optional<fs::path> real = disk::resolved(path);
  return real ? Value(real->string()) : Value();
}

// Spreads a record into three positional values. After a success code and message are nil, as the
// record has neither.
Values as_results(const Value& outcome) { return {outcome["succ"], outcome["code"], outcome["msg"]}; }

Value size_record(const fs::path& path) {
  const std::optional<int64_t> size = disk::size(path);
  return map({{"succ", size.has_value()}, {"size", size}, {"msg", size ? "" : "file not exists"}});
}

Value read_range(const fs::path& path, int64_t offset, int64_t length) {
  // Cut to what the file still holds: of 10 bytes, offset 8 and length 5 give 2. An offset at or
  // past the end gives zero or less and so nil, as does a missing file, whose size counts as 0.
  const int64_t count = std::min(length, disk::size(path).value_or(0) - offset);
  if (offset < 0 || count <= 0) return {};
  std::string bytes(count, '\0');
  std::ifstream file(path, std::ios::binary);
  if (!file.seekg(offset).read(bytes.data(), count)) return {};
  return bytes;
}

// The full-width forms of the characters that give a path its shape, and what a best-fit conversion makes of
// them.
constexpr std::pair<std::string_view, char> kBestFit[] = {
    {"．", '.'}, {"／", '/'}, {"＼", '\\'}, {"：", ':'}};

std::string best_fit_ascii(std::string_view text) {
  std::string converted;
  while (!text.empty()) {
    const auto* fit = std::find_if(std::begin(kBestFit), std::end(kBestFit),
                                   [text](const auto& pair) { return text.starts_with(pair.first); });
    // Text that does not match is copied byte by byte, which leaves other multi-byte characters
    // whole. A match cannot begin inside a character, because UTF-8 lead bytes differ from the
    // bytes that follow them.
    converted += fit == std::end(kBestFit) ? text.front() : fit->second;
    text.remove_prefix(fit == std::end(kBestFit) ? 1 : fit->first.size());
  }
  return converted;
}

}  // namespace

FileOperations FileService::operations() const {
  // The function holds a reference to the host, so the host must outlive each copy of the result.
  return FileOperations(host_.device(), [&host = host_] { return host.next_file_change(); });
}

bool FileService::write(const fs::path& path, std::string_view bytes, bool append) const {
  // The outcome is asked for once per write.
  switch (host_.next_file_change()) {
    case FileChange::kWhole:
      return disk::write(path, bytes, append);
    case FileChange::kCut:
      // A cut write leaves a whole file empty, and an append leaves the file as it was.
      return append || disk::write(path, "");
    case FileChange::kLost:
      break;
  }
  // A lost write touches nothing and still answers true, as if it had been made.
  return true;
}

bool FileService::make_dirs(const fs::path& path) const {
  // Anything but a whole change makes no folder and answers true.
  return host_.next_file_change() != FileChange::kWhole || disk::make_dirs(path);
}

void FileService::install() {
  // Calls the disk directly, so that the host's own preparation does not count as a change by the
  // app.
  disk::make_dirs(files_dir());
  switch (host_.os()) {
    case Os::kAndroid:
      install_android();
      break;
    case Os::kIos:
      install_ios();
      break;
    case Os::kWindows:
      install_windows();
      break;
  }
  install_batches();
  // The features below are announced on Android and PC; `limit_to` makes the same distinction.
  if (host_.os() == Os::kIos) return;
  for (const auto name : {feature::BATCH_FILE_OPERATION, feature::FILE_DIR_OPERATION, feature::MAKE_DIRS}) {
    host_.set_feature(name, true);
  }
}

std::string FileService::files_dir() const {
  const Os os = host_.os();
  return folder(os == Os::kAndroid ? "external/files" : os == Os::kIos ? "container/Documents" : "private");
}

std::string FileService::folder(std::string_view name) const {
  // Made absolute, so that the app gets a full path even when `data_dir` is relative.
  return (fs::absolute(host_.options().data_dir) / name).string();
}

std::string FileService::program_dir() const {
  const std::string& package = host_.options().package_dir;
  // The package folder serves when one is given, except on a PC, which has a "program" folder
  // among the device's data.
  return package.empty() || host_.os() == Os::kWindows ? folder("program") : fs::absolute(package).string();
}

// Works by removal, so it belongs after `install`, which would register the names again. The steps
// add up: `kBatch` keeps everything, `kSingle` loses the batches and some directory functions, and
// what is left loses `make_dirs` and, on a PC, most single-file functions too.
void FileService::limit_to(Profile profile) {
  if (profile == Profile::kBatch) return;
  const Os os = host_.os();
  const auto take = [&](std::initializer_list<std::string_view> names) {
    // Android's functions are commands and have their own way of removal.
    for (const auto name : names) os == Os::kAndroid ? host_.remove_command(name) : host_.remove(name);
  };
  const auto unlist = [&](std::string_view name) {
    // Nothing was announced on iOS, so there is nothing to withdraw.
    if (os != Os::kIos) host_.set_feature(name, false);
  };

  unlist(feature::BATCH_FILE_OPERATION);
  for (const BatchFunction& batch : kBatchFunctions) take({batch.name_on(os)});
  if (os == Os::kAndroid) take({"FILE_IS_DIRECTORY", "FILE_COPY", "FILE_LIST_DIRECTORY"});
  if (os == Os::kIos) take({"file_exists", "is_directory", "copy_file", "list_directory"});
  if (os == Os::kWindows) take({"is_directory", "list_dir_ex"});
  if (profile == Profile::kSingle) return;

  unlist(feature::FILE_DIR_OPERATION);
  unlist(feature::MAKE_DIRS);
  take({os == Os::kAndroid ? "MAKE_DIRS" : "make_dirs"});
  if (os == Os::kWindows) {
    take(
        {"is_file_exists", "removefile", "copy_file", "renamefile", "file_length", "readfile_offset_length"});
  }
}

void FileService::install_batches() {
  const FileOperations files = operations();
  for (const BatchFunction& batch : kBatchFunctions) {
    // The closure holds its own copy of `files`, so it does not depend on this function's local.
    // `run` is called through the pointer from the table.
    const auto run = [files, method = batch.run](const Value& request) { return (files.*method)(request); };
    if (host_.os() == Os::kAndroid) {
      host_.async_command(batch.android,
                          [run](const Command& command, Reply reply) { reply.json(run(command.params)); });
    } else {
      // Here the request comes as JSON text and must be decoded first; an Android command brings
      // its parameters ready.
      host_.async_function(batch.name_on(host_.os()), [run](Reply reply, std::string_view text) {
        reply.json(run(json::decode(text)));
      });
    }
  }
}

void FileService::install_android() {
  const FileOperations files = operations();
  // The files folder was made by `install`; this second one is handed out by GET_SYS_PATHS.
  disk::make_dirs(folder("internal"));

  host_.sync_command("GET_EXT_STG_DIR", [this](const Command&) { return map({{"path", files_dir()}}); });
  host_.sync_command("GET_SYS_PATHS", [this](const Command&) {
    return map({{"internal_app_root_dir", folder("internal")}, {"external_app_files_dir", files_dir()}});
  });
  host_.sync_command("FILE_IS_DIRECTORY", [this](const Command& command) {
    return map({{"value", disk::is_directory(local(command.text("path")))}});
  });
  host_.sync_command(host_names::RESOLVE_PATH, [this](const Command& command) {
    // `succ` is true even for a path that cannot be resolved; the caller tells that by the missing
    // `path`.
    return map({{"succ", true}, {"path", resolved_text(local(command.text("path")))}});
  });
  host_.sync_command("MAKE_DIRS", [this](const Command& command) {
    // This is the member function, which may lose the change, not the one of `disk`.
    return map({{"succ", make_dirs(local(command.text("path")))}});
  });
  host_.sync_command("FILE_DELETE",
                     [files](const Command& command) { return files.remove(command.text("path")); });
  host_.sync_command("FILE_COPY", [files](const Command& command) {
    return files.copy(command.text("src_path"), command.text("dst_path"),
                      command.params["need_override"].truthy());
  });
  host_.sync_command("GET_FILE_MD5", [this](const Command& command) {
    return map({{"value", disk::md5(local(command.text("path")))}});
  });
  host_.async_command("FILE_LIST_DIRECTORY", [this](const Command& command, Reply reply) {
    const bool recursive = command.params["recur"].truthy();
    // A path that is no directory gives a nil value, an empty directory an empty list.
    reply.json(map({{"value", disk::listing(local(command.text("path")), recursive)}}));
  });
  host_.async_command("get_file_size", [this](const Command& command, Reply reply) {
    reply.json(size_record(local(command.text(host_names::kFileSizePathKey))));
  });
}

void FileService::install_ios() {
  const FileOperations files = operations();

  host_.sync_function("sysinfo_paths", [this] {
    return map({{"document_path", files_dir()}, {"bundle_path", program_dir()}});
  });
  host_.sync_function("file_exists", [this](std::string_view path) { return disk::exists(local(path)); });
  host_.sync_function("is_directory",
                      [this](std::string_view path) { return disk::is_directory(local(path)); });
  host_.sync_function(host_names::kResolvePath,
                      [this](std::string_view path) { return resolved_text(local(path)); });
  host_.sync_function("make_dirs", [this](std::string_view path) {
    return map({{"succ", make_dirs(local(path))}});
  });
  host_.sync_function("writefile", [this](std::string_view path, std::string_view data, int append) {
    return write(local(path), data, append > 0);
  });
  // The SDK passes the reply id -1: it awaits no answer.
  host_.sync_function("remove_files", [files](int64_t, std::string_view path) { files.remove(path); });
  host_.sync_function("copy_file", [files](std::string_view src, std::string_view dst, bool need_override) {
    // This dialect takes three values where Android takes the record.
    return as_results(files.copy(src, dst, need_override));
  });
  host_.sync_function("file_md5", [this](std::string_view path) { return disk::md5(local(path)); });
  host_.async_function("list_directory", [this](Reply reply, std::string_view path, bool recursive) {
    // A path that is no directory is answered with an empty list, so the caller cannot tell it
    // from an empty directory.
    reply.json(disk::listing(local(path), recursive).or_else(list()));
  });
  host_.async_function("get_file_size",
                       [this](Reply reply, std::string_view path) { reply.json(size_record(local(path))); });
}

void FileService::install_windows() {
  const FileOperations files = operations();
  // On a PC this folder lies among the device's data, so it may not exist yet.
  disk::make_dirs(program_dir());
  install_windows_reads();

  host_.sync_function("get_paths", [this] {
    // Records go out as JSON text here, where the iOS functions hand back the record itself.
    return json::encode(map({{"program_private_dir", files_dir()}, {"program_dir", program_dir()}}));
  });
  host_.sync_function("make_dirs", [this](std::string_view path) {
    return json::encode(map({{"succ", make_dirs(local(path))}, {"msg", ""}}));
  });
  host_.sync_function("removefile",
                      [files](std::string_view path) { return as_results(files.remove(path)); });
  host_.sync_function("renamefile", [files](std::string_view src, std::string_view dst) {
    return as_results(files.rename(src, dst));
  });
  host_.sync_function("copy_file", [files](std::string_view src, std::string_view dst, const Value& replace) {
    // Just an explicit false protects an existing destination; nil counts as consent.
    return as_results(files.copy(src, dst, !replace.is_false()));
  });

  // A failed write raises, which is no complaint: so it happens outside the checked function.
  host_.sync_function("writefile", [this](std::string_view path, std::string_view data, int append,
                                          std::optional<int> is_full_path) {
    // Unless the flag is 1, the path is taken below the files folder: "log/a.txt" becomes
    // files_dir/log/a.txt. A missing flag counts as not full.
    return write(local(is_full_path == 1 ? std::string(path) : concat(files_dir(), '/', path)), data,
                 append > 0);
  });
  // Wraps the function registered just above under the same name. The capture fetches that one
  // before `define` replaces it, so the order of the two registrations matters.
  host_.define("writefile", [write = host_.function("writefile")](Args args) {
    require(write.apply(args)[0].truthy(), concat("cannot write ", args[0]));
    return true;
  });

  // This system has no ANSI code page. The conversion stands in for one with a best-fit mapping, as Windows
  // has: the full-width dot, colon and separators become ASCII ("．．＼" becomes "..\"), and everything else
  // is left as it is. Turning back leaves every byte, so a best-fit change shows as a name that does not come
  // back.
  host_.sync_function("utf8_to_acp", [](const std::string& text) { return best_fit_ascii(text); });
  host_.sync_function("acp_to_utf8", [](const std::string& text) { return text; });
}

void FileService::install_windows_reads() {
  host_.sync_function("is_file_exists", [this](std::string_view path) { return disk::exists(local(path)); });
  host_.sync_function("is_directory",
                      [this](std::string_view path) { return disk::is_directory(local(path)); });
  host_.sync_function(host_names::kResolvePath,
                      [this](std::string_view path) { return resolved_text(local(path)); });
  host_.sync_function("file_length",
                      [this](std::string_view path) { return disk::size(local(path)).value_or(-1); });
  host_.sync_function("readfile_offset_length",
                      [this](std::string_view path, int64_t offset, int64_t length) {
                        return read_range(local(path), offset, length);
                      });
  host_.sync_function("listdir", [this](std::string_view pattern) -> Value {
    // For "C:\Games\*" the last part must be "*", and its parent, the Games folder, is what gets
    // listed.
    require(local(pattern).filename() == "*", "the pattern must end in a separator and *");
    const Value entries = disk::listing(local(pattern).parent_path(), false);
    if (entries.is_nil()) return {};
    Value names = list();
    // Without recursion each entry's path is a bare name, so this gives the names alone, in sorted
    // order.
    for (const Value& entry : entries.items()) names.push(entry["path"]);
    return names;
  });
  host_.async_function("list_dir_ex", [this](Reply reply, std::string_view path, bool recursive) {
    // The listing uses "/", so each path is rewritten for the PC: "a/b.txt" becomes "a\b.txt".
    const Value entries = disk::listing(local(path), recursive);
    for (const Value& entry : entries.items())
      entry.set("path", replace_all(entry["path"].text(), "/", "\\"));
    // The caller tells the two answers apart by their keys: `code` and `msg` for a failure, `data`
    // for a listing, even an empty one.
    reply.json(entries.is_nil()
                   ? map({{"code", MIVO_LIB_ERROR::FILE_OPEN_FAILED}, {"msg", "not a directory"}})
                   : map({{"data", entries}}));
  });
}

}  // namespace vuvodez::sandbox
