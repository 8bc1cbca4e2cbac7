#include "vuvodez/libs/zip.h"

#include <memory>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

using namespace MIVO_LIB_ERROR;  // NOLINT: every code here is of this table.

constexpr std::string_view kTag = "zip";

Value pick(const Value& flags, std::initializer_list<std::string_view> names) {
  Value picked = map();
  for (const std::string_view name : names) picked.set(name, flags[name]);
  return picked;
}

ZlibStream::Flush flush_named(std::string_view name) {
  if (name == "finish") return ZlibStream::Flush::kFinish;
  if (name == "sync") return ZlibStream::Flush::kSync;
  if (name == "full") return ZlibStream::Flush::kFull;
  require(name == "none", "unknown flush mode");
  return ZlibStream::Flush::kNone;
}

// stream(input, flush mode) gives (output, whether the stream has ended).
Callback as_callback(ZlibStream stream) {
  return Callback::strict([stream = std::make_shared<ZlibStream>(std::move(stream))](
                              std::optional<std::string_view> input, std::optional<std::string_view> flush) {
    const std::optional<std::string> output =
        stream->feed(input.value_or(""), flush_named(flush.value_or("none")));
    return Values{output, stream->has_ended()};
  });
}

}  // namespace

// One path in both encodings: the host makes directories by the first, the C library writes by the second.
struct Zip::Target {
  std::string utf8;
  std::string ansi;
};

void Zip::load() {
  has_binding_ = host().has(host_names::kZipOpen);
  flags_ = host().call(host_names::kZipFlags).first();
}

bool Zip::is_support_zip() {
  return on_windows() ? has_binding_ : use<FileSystem>().is_support_handling_file_cache();
}

FileResult Zip::gzip_file(std::string_view data, std::string_view path) {
  StdFile& files = use<StdFile>();
  if (const std::optional<bool> made = files.make_dirs_if_supported(Path::parent_dir(path).parent)) {
    use<Log>().debug(kTag, "gzip_file result:", *made);
  }
  FileStream file = files.open(path, FileStream::Mode::kReplace);
  if (file.write(gzip_data(data)) && file.close()) return FileResult::success();
  return FileResult::failure(FILE_OPEN_FAILED, file.error());
}

ZipArchive Zip::win_zip_open(std::string_view name, std::optional<int> flag1, std::optional<int> flag2) {
  if (!has_binding_) return ZipArchive({Value(), "not support zip"});
  const Value flags =
      flag2 ? host().call(host_names::kZipOr, flag1.value_or(0), flag2).first() : flag1.value_or(0);
  ZipArchive archive(host().call(host_names::kZipOpen, name, flags));
  use<Log>().debug(kTag, "win_zip_open archive:", to_text(archive.handle()), ", error:", archive.error());
  return archive;
}

void Zip::unzip(std::string_view archive_path, std::string_view destination, Callback cb) {
  if (!is_support_zip()) {
    cb(false, ZIP_NOT_SUPPORT, "not support zip");
  } else if (on_windows()) {
    cb.apply(extract(archive_path, destination).values());
  } else {
    use<FileSystem>().unzip(archive_path, destination, [this, cb](const Value& reply) {
      use<Log>().warn(kTag, "unzip succ:", reply["succ"], ", msg:", reply["msg"]);
      cb(reply["succ"].or_if_nil(false), ZIP_FILE_UNZIP_FAILED, reply["msg"]);
    });
  }
}

FileResult Zip::extract(std::string_view archive_path, std::string_view destination) {
  if (!use<File>().is_file_exists(archive_path)) {
    use<Log>().warn(kTag, "origin file not exists:", archive_path);
    return FileResult::failure(ZIP_FILE_NOT_EXISTS, "origin file not exists");
  }
  if (destination.empty()) return FileResult::failure(PARAMETER_INVALID, "path is empty");
  use<File>().make_dirs(destination);
  const ZipArchive archive = win_zip_open(archive_path);
  if (!archive) {
    use<Log>().warn(kTag, "zip file open failed:", archive_path, ", msg:", archive.error());
    return FileResult::failure(ZIP_FILE_NOT_EXISTS, concat("zip file not exists:", archive_path));
  }

  const std::string utf8(destination);
  const Target directory{utf8, use<StdFile>().ansi_path(utf8).value_or(utf8)};
  const int64_t count = archive.entry_count();
  int64_t failed = 0;
  for (int64_t index = 1; index <= count; ++index) failed += extract_entry(archive, index, directory) ? 0 : 1;
  archive.close();
  if (failed == 0) return FileResult::success();
  return FileResult::failure(ZIP_FILE_UNZIP_FAILED,
                             concat("unzip failed for ", failed, " of ", count, " entries"));
}

bool Zip::extract_entry(const ZipArchive& archive, int64_t index, const Target& directory) {
  const std::string raw_name = archive.get_name(index, ZIP_FL_ENC_RAW);
  const std::string name = host().call("acp_to_utf8", raw_name)[0].text_or(raw_name);
  if (!Path::stays_inside(raw_name) || !Path::stays_inside(name)) {
    use<Log>().warn(kTag, "unzip failed for entry:", raw_name, ", it leaves the destination");
    return false;
  }
  const Target target{concat(directory.utf8, '/', name), concat(directory.ansi, '/', raw_name)};
  if (raw_name.ends_with('/'))
    return use<File>().make_dirs(target.utf8) || use<File>().exists_fullpath(target.utf8);
  use<Path>().ensure_parent_dir(target.utf8);
  return write_entry(archive, index, raw_name, target);
}

bool Zip::write_entry(const ZipArchive& archive, int64_t index, std::string_view raw_name,
                      const Target& target) {
  const auto as_stored = static_cast<int>(flags_["FL_UNCHANGED"].integer_or(0));
  const auto read_failed = [&] {
    use<Log>().warn(kTag, "unzip failed for entry:", raw_name, ", read failed");
    return false;
  };
  const Value entry = archive.open(index, as_stored);
  if (entry.is_nil()) return read_failed();

  FileStream file = use<StdFile>().open(target.ansi, FileStream::Mode::kReplace);
  const std::optional<int64_t> size =
      ZipArchive::read(entry, [&](std::string_view block) { return file.write(block); });
  if (!file.close()) {
    use<Log>().warn(kTag, "unzip file failed, target file open failed:", target.utf8, ", msg:", file.error());
    return false;
  }
  return (size && *size >= archive.size(index, as_stored).value_or(0)) || read_failed();
}

void Zip::describe(Exports& exports) {
  describe_streams(exports);
  exports.constant("LIBZIP_OPEN_FLAGS", pick(flags_, {"CREATE", "EXCL", "CHECKCONS"}));
  exports.constant("LIBZIP_ENTRY_OPEN_FLAG",
                   pick(flags_, {"FL_COMPRESSED", "FL_UNCHANGED", "FL_NOCASE", "FL_NODIR"}));
  exports.constant("LIBZIP_ENTRY_ENCODING_FLAG",
                   map({VUVODEZ_NAMED(ZIP_FL_ENC_RAW), VUVODEZ_NAMED(ZIP_FL_ENC_GUESS)}));
  exports.function("is_support_zip", &Zip::is_support_zip);
  exports.function("unzip", [this](const Value& archive, const Value& destination, Callback cb) {
    unzip(archive.text(), destination.text(), cb);
  });
  exports.function(
      "win_zip_open", [this](std::string_view name, std::optional<int> flag1, std::optional<int> flag2) {
        const ZipArchive archive = win_zip_open(name, flag1, flag2);
        return Values{archive.handle(), ZIP_FILE_OPEN_FAILED, archive ? Value() : archive.error()};
      });
  exports.function("win_zip_flag_OR", [this] { return Value(host().function(host_names::kZipOr)); });
}

void Zip::describe_streams(Exports& exports) {
  exports.constant("MAXIMUM_WINDOWBITS", MAXIMUM_WINDOWBITS);
  exports.constant("GZIP_WINDOWBITS", GZIP_WINDOWBITS);
  // zlib is linked in, whatever the host.
  exports.function("is_support_zlib", [] { return true; });
  exports.function("is_support_gzip", [] { return true; });
  exports.function("deflate", [](std::optional<int> level, std::optional<int> window_bits) {
    return as_callback(ZlibStream::deflate(level, window_bits));
  });
  exports.function("inflate", [](std::optional<int> window_bits) {
    return as_callback(ZlibStream::inflate(window_bits));
  });
  exports.function("create_gzip_stream",
                   [] { return as_callback(ZlibStream::deflate({}, MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS)); });
  exports.function("gzip_data", &gzip_data);
  exports.function("un_gzip_data", &un_gzip_data);
  exports.function("gzip_file", [this](std::string_view data, std::string_view path) {
    return gzip_file(data, path).values();
  });
}

}  // namespace vuvodez
