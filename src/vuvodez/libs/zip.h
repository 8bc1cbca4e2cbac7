// `zip`: the game's one place for compression. It exports the gzip and zlib functions of gzip.h, and extracts
// archives: through the host on Android and iOS, and by itself on Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/zip_archive.h"
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

class Zip final : public Module {
 public:
  using Module::Module;
  void load() override;

  bool is_support_zip();

  // Writes the gzip bytes of `data` to a full path, and makes its parent directory where the host can.
  FileResult gzip_file(std::string_view data, std::string_view path);

  // cb(ok, code, message); read the last two only after a failure. The paths are relative to the app's files
  // directory on Android and iOS, and full on Windows. There an entry that cannot be written, or that would
  // leave the destination, fails the result but not the other entries.
  void unzip(std::string_view archive_path, std::string_view destination, Callback cb);

  // Windows only. The flags are those of LIBZIP_OPEN_FLAGS.
  ZipArchive win_zip_open(std::string_view name, std::optional<int> flag1 = {},
                          std::optional<int> flag2 = {});

  void describe(Exports& exports) override;

 private:
  struct Target;

  FileResult extract(std::string_view archive_path, std::string_view destination);
  bool extract_entry(const ZipArchive& archive, int64_t index, const Target& directory);
  bool write_entry(const ZipArchive& archive, int64_t index, std::string_view raw_name, const Target& target);
  void describe_streams(Exports& exports);

  bool has_binding_ = false;
  Value flags_;
};

}  // namespace vuvodez
